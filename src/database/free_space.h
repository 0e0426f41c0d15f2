#pragma once

#include <QString>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

namespace tarvik {

// How many bytes the file system holding a folder can still take, or nothing when that cannot
// be read.
using FreeSpaceReader =
    std::function<std::optional<std::uintmax_t>(const std::filesystem::path& folder)>;

// The machine's own file systems.
std::optional<std::uintmax_t> system_free_space(const std::filesystem::path& folder);

// Why a copy of `source` into `target_folder` failed when the folder's file system has less room
// left than the source's size: "няма достатъчно място на диска: {folder}". Nothing otherwise, or
// when either size cannot be read: the copy's own error then says what went wrong.
std::optional<QString> full_disk_text(const std::filesystem::path& source,
                                      const std::filesystem::path& target_folder,
                                      const FreeSpaceReader& free_space);

} // namespace tarvik
