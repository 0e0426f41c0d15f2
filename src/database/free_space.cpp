/*
 * Decides whether a failed copy should be reported as a full disk. It compares the source file's
 * size with the free bytes a reader reports for the target folder. The reader is passed in, so
 * another measure can stand in for system_free_space.
 */
#include "database/free_space.h"

#include "config.h"

#include <QDir>

namespace tarvik {

namespace fs = std::filesystem;

std::optional<std::uintmax_t> system_free_space(const fs::path& folder) {
    std::error_code error;
    const fs::space_info space = fs::space(folder, error);
    if (error) {
        return std::nullopt;
    }
    return space.available;
}

std::optional<QString> full_disk_text(const fs::path& source, const fs::path& target_folder,
                                      const FreeSpaceReader& free_space) {
    std::error_code error;
    const std::uintmax_t needed = fs::file_size(source, error);
    // An empty reader function is treated like a size that cannot be read.
    if (error || !free_space) {
        return std::nullopt;
    }
    const std::optional<std::uintmax_t> available = free_space(target_folder);
    // If the free space exactly equals the file size, that still counts as enough room.
    if (!available || *available >= needed) {
        return std::nullopt;
    }
    return QStringLiteral("няма достатъчно място на диска: %1")
        .arg(QDir::toNativeSeparators(path_to_qstring(target_folder)));
}

} // namespace tarvik
