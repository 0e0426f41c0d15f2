#pragma once

#include <QString>
#include <filesystem>
#include <system_error>

namespace tarvik {

// A path as the operator's system writes it.
QString native_path(const std::filesystem::path& path);

// Why a folder could not be made, in the operator's words where the cause is a common one.
QString folder_problem(const std::error_code& code);

// Why nothing can be kept in the folder, or no error when it can: a folder is made and removed
// there (read-only disk, missing rights) and a few bytes written (a full disk, which an empty
// file or a folder does not meet).
std::error_code write_check(const std::filesystem::path& folder);

// The reason of a failed write_check in the operator's words.
QString write_problem(const std::error_code& code);

} // namespace tarvik
