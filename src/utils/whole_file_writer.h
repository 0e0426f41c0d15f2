#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <filesystem>
#include <functional>
#include <optional>

namespace tarvik {

// Writes a file whole or not at all: the content goes to a temporary file beside the target,
// which takes the target's place only once every byte is on disk. An earlier file of the name
// stays as it was after any failure, and no temporary file is left behind. The folder must
// exist; callers decide whether to make it.
class WholeFileWriter {
public:
    // Writes the content into the open device. Returns the reason when it cannot go on (the
    // writer then drops the temporary file); nothing when all of it is written.
    using Fill = std::function<std::optional<QString>(QIODevice& device)>;

    // Returns the reason (the system's error text) when the file was not written; nothing on
    // success. `mode` adds open flags such as QIODevice::Text (platform line ends).
    [[nodiscard]] static std::optional<QString> write(const std::filesystem::path& target,
                                                      const QByteArray& bytes,
                                                      QIODevice::OpenMode mode = {});
    // The same for content that a writer streams into the device itself (a PDF writer).
    [[nodiscard]] static std::optional<QString>
    write(const std::filesystem::path& target, const Fill& fill, QIODevice::OpenMode mode = {});
};

} // namespace tarvik
