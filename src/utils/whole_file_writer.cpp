#include "utils/whole_file_writer.h"

#include "config.h"

#include <QSaveFile>

namespace tarvik {

std::optional<QString> WholeFileWriter::write(const std::filesystem::path& target,
                                              const QByteArray& bytes, QIODevice::OpenMode mode) {
    return write(
        target,
        [&bytes](QIODevice& device) -> std::optional<QString> {
            if (device.write(bytes) != bytes.size()) {
                return device.errorString();
            }
            return std::nullopt;
        },
        mode);
}

std::optional<QString> WholeFileWriter::write(const std::filesystem::path& target, const Fill& fill,
                                              QIODevice::OpenMode mode) {
    QSaveFile file(path_to_qstring(target));
    if (!file.open(QIODevice::WriteOnly | mode)) {
        return file.errorString();
    }
    if (const std::optional<QString> reason = fill(file)) {
        file.cancelWriting();
        return reason;
    }
    // A write the disk cut short shows only when the buffer is flushed; a commit without the
    // flush would put the cut file in place of the earlier one.
    if (!file.flush()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
    if (!file.commit()) {
        return file.errorString();
    }
    return std::nullopt;
}

} // namespace tarvik
