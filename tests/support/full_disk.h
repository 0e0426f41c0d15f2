#pragma once

#include "support/file_size_limit.h"
#include "support/small_tmpfs.h"

#include <QFile>
#include <filesystem>
#include <optional>

namespace tarvik::test {

// Fills the file system of the folder with a file "filler" in it, until it takes no more; a
// child process of a test does it on the disk its parent mounted.
inline void fill_up(const std::filesystem::path& folder) {
    QFile filler(QString::fromStdString((folder / "filler").string()));
    if (!filler.open(QIODevice::WriteOnly)) {
        return;
    }
    const QByteArray block(4096, 'x');
    while (filler.write(block) == block.size() && filler.flush()) {
    }
}

// The room fill_up() took, given back.
inline void remove_filler(const std::filesystem::path& folder) {
    std::filesystem::remove(folder / "filler");
}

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
        fill_up(folder_);
    }
    void make_room() {
        limit_.reset();
        remove_filler(folder_);
    }

private:
    std::filesystem::path folder_;
    SmallTmpfs tmpfs_;
    std::optional<FileSizeLimit> limit_;
};

} // namespace tarvik::test
