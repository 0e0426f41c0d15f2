#pragma once

#include "support/file_size_limit.h"
#include "support/small_tmpfs.h"

#include <QFile>
#include <filesystem>
#include <optional>

namespace tarvik::test {

// A folder that becomes full on demand. Where this process may mount one (as root), the folder
// is a small tmpfs of its own, filled up by a file; elsewhere no file of the process may grow
// any more while it is full (FileSizeLimit), which the store meets as on a full disk too.
class FullDisk {
public:
    explicit FullDisk(std::filesystem::path folder)
        : folder_(std::move(folder)), tmpfs_(folder_, 4 * 1024 * 1024) {}
    ~FullDisk() { make_room(); }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    bool mounted() const { return tmpfs_.mounted(); }

    void fill() {
        if (!mounted()) {
            limit_.emplace(4096);
            return;
        }
        QFile filler(QString::fromStdString((folder_ / "filler").string()));
        if (!filler.open(QIODevice::WriteOnly)) {
            return;
        }
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }
    void make_room() {
        limit_.reset();
        std::filesystem::remove(folder_ / "filler");
    }

private:
    std::filesystem::path folder_;
    SmallTmpfs tmpfs_;
    std::optional<FileSizeLimit> limit_;
};

} // namespace tarvik::test
