#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <filesystem>
#include <functional>
#include <optional>

class QFileDevice;

namespace tarvik {

// Writes a file whole or not at all: the content goes to a temporary file beside the target,
// which takes the target's place only once every byte is flushed and synced to the disk. An
// earlier file of the name stays as it was after any failure, and no temporary file is left
// behind. The folder must exist; callers decide whether to make it.
class WholeFileWriter {
public:
    // Writes the content into the open device. Returns the reason when it cannot go on (the
    // writer then drops the temporary file); nothing when all of it is written.
    using Fill = std::function<std::optional<QString>(QIODevice& device)>;
    // Puts what was written to the open file on the disk; false (errno set) when the system
    // refuses. The writer's own is sync_to_disk(); tests give one that fails or stops there.
    using Sync = std::function<bool(QFileDevice& file)>;

    // Returns the reason when the file was not written (in Bulgarian for the common failures,
    // the system's text after it in brackets); nothing on success. `mode` adds open flags such
    // as QIODevice::Text (platform line ends).
    [[nodiscard]] static std::optional<QString> write(const std::filesystem::path& target,
                                                      const QByteArray& bytes,
                                                      QIODevice::OpenMode mode = {},
                                                      const Sync& sync = {});
    // The same for content that a writer streams into the device itself (a PDF writer).
    [[nodiscard]] static std::optional<QString> write(const std::filesystem::path& target,
                                                      const Fill& fill,
                                                      QIODevice::OpenMode mode = {},
                                                      const Sync& sync = {});

    // Puts what was written to the open file on the disk; false (errno set) when the system
    // refuses. A power cut must not take what the program already counts as kept. The toolkit's
    // own sync in QSaveFile::commit() ignores its errors, so the writer syncs before it.
    static bool sync_to_disk(QFileDevice& file);
};

} // namespace tarvik
