#include "utils/whole_file_writer.h"

#include "base/file_error.h"
#include "config.h"

#include <QSaveFile>
#include <cerrno>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace tarvik {

namespace {

// The reason of a failed step, read at once: errno is the system's word on that step only.
QString refused(const QFileDevice& file, int error_number) {
    return file_error_text(error_number, file.errorString());
}

} // namespace

bool WholeFileWriter::sync_to_disk(QFileDevice& file) {
#ifdef _WIN32
    return _commit(file.handle()) == 0;
#else
    return ::fsync(file.handle()) == 0;
#endif
}

std::optional<QString> WholeFileWriter::write(const std::filesystem::path& target,
                                              const QByteArray& bytes, QIODevice::OpenMode mode,
                                              const Sync& sync) {
    return write(
        target,
        [&bytes](QIODevice& device) -> std::optional<QString> {
            errno = 0;
            if (device.write(bytes) != bytes.size()) {
                return file_error_text(errno, device.errorString());
            }
            return std::nullopt;
        },
        mode, sync);
}

std::optional<QString> WholeFileWriter::write(const std::filesystem::path& target, const Fill& fill,
                                              QIODevice::OpenMode mode, const Sync& sync) {
    QSaveFile file(path_to_qstring(target));
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | mode)) {
        return refused(file, errno);
    }
    if (const std::optional<QString> reason = fill(file)) {
        file.cancelWriting();
        return reason;
    }
    // A write the disk cut short shows only when the buffer is flushed, and commit() trusts a
    // content that fitted its buffer: without the flush and the sync checked here, a full disk
    // would put an empty or cut file in place of the earlier one and call it written.
    errno = 0;
    if (!file.flush()) {
        const QString reason = refused(file, errno);
        file.cancelWriting();
        return reason;
    }
    errno = 0;
    if (!(sync ? sync(file) : sync_to_disk(file))) {
        const int error_number = errno;
        file.cancelWriting();
        return file_error_text(error_number, {});
    }
    errno = 0;
    if (!file.commit()) {
        return refused(file, errno);
    }
    return std::nullopt;
}

} // namespace tarvik
