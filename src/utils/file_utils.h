#pragma once

#include "base/clock.h"
#include "config.h"

#include <QString>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

namespace tarvik {

// The program's folder rules, the date texts of file names and report headers, and small file
// operations. Folder and save operations throw (std::filesystem::filesystem_error or
// std::runtime_error with the reason) and never leave a half-written file behind.
//
// The date texts come from the computer's own clock and zone, unlike TimeUtils, whose times are
// always UTC+2.
class FileUtils {
public:
    using path = std::filesystem::path;

    // The base folder (Config's BASE_DIR: the executable's folder in the program).
    static path get_base_path(const Config& config);
    // The per-user fallback for the data folder; not created here. It is not the folder of the
    // table-size preferences and the error log, which follows a rule of its own.
    static path get_app_data_dir();
    // "data" in the base folder, or in the application-data folder when the base has none; with
    // the subfolder appended. The folder is created.
    static path get_data_path(const Config& config, const QString& subfolder = {});
    static path get_exports_path(const Config& config, const QString& subfolder = {});
    // The source file of the configuration constants in the base folder; nothing reads it.
    static path get_config_path(const Config& config);
    static void ensure_dir(const path& directory);

    static QString get_timestamp(const Clock& clock = system_clock());
    static QString get_formatted_date(const Clock& clock = system_clock());
    static QString get_formatted_datetime(const Clock& clock = system_clock());

    // Writes UTF-8 text (line feeds become the platform's line ends) to the folder, by default
    // the TXT exports folder; returns the file's path.
    static path save_text_file(const Config& config, const QString& content,
                               const QString& filename,
                               const std::optional<path>& directory = std::nullopt);
    // Writes JSON indented by 2 spaces, keys in their order, Cyrillic as itself; by default into
    // the participant-list folder.
    static path save_json_file(const Config& config, const nlohmann::ordered_json& data,
                               const QString& filename,
                               const std::optional<path>& directory = std::nullopt);
    static nlohmann::ordered_json load_json_file(const path& filepath);

    // Copies the file, with its times and permission bits, to <name>_<stamp><last extension> in
    // the folder (by default data/backups); returns the copy's path.
    static path backup_file(const Config& config, const path& filepath,
                            const std::optional<path>& backup_dir = std::nullopt,
                            const Clock& clock = system_clock());
    // The entries directly in the folder whose names match the shell wildcard pattern, hidden
    // ones included; empty when the folder does not exist.
    static std::vector<path> list_files(const path& directory,
                                        const QString& pattern = QStringLiteral("*"));
    // Deletes a file (never a folder); false when nothing was deleted. Never throws.
    static bool delete_file(const path& filepath);

    // Makes current.db a link to the database (a copy where links cannot be made) when the
    // database exists and current.db does not. Prints its outcome; never throws.
    static void ensure_current_db_symlink(const Config& config);
    static void ensure_all_directories(const Config& config);
    // The check made once when the program loads: the subfolders are made and a failure is only
    // printed, so the program still starts.
    static void check_folders_at_load(const Config& config);
};

// The module's free operations: each calls the FileUtils operation of the same name with the
// same arguments and defaults.
inline FileUtils::path get_base_path(const Config& config) {
    return FileUtils::get_base_path(config);
}
inline FileUtils::path get_app_data_dir() {
    return FileUtils::get_app_data_dir();
}
inline FileUtils::path get_data_path(const Config& config, const QString& subfolder = {}) {
    return FileUtils::get_data_path(config, subfolder);
}
inline FileUtils::path get_exports_path(const Config& config, const QString& subfolder = {}) {
    return FileUtils::get_exports_path(config, subfolder);
}
inline void ensure_dir(const FileUtils::path& directory) {
    FileUtils::ensure_dir(directory);
}
inline QString get_timestamp(const Clock& clock = system_clock()) {
    return FileUtils::get_timestamp(clock);
}
inline FileUtils::path
save_text_file(const Config& config, const QString& content, const QString& filename,
               const std::optional<FileUtils::path>& directory = std::nullopt) {
    return FileUtils::save_text_file(config, content, filename, directory);
}
inline FileUtils::path
save_json_file(const Config& config, const nlohmann::ordered_json& data, const QString& filename,
               const std::optional<FileUtils::path>& directory = std::nullopt) {
    return FileUtils::save_json_file(config, data, filename, directory);
}
inline FileUtils::path backup_file(const Config& config, const FileUtils::path& filepath,
                                   const std::optional<FileUtils::path>& backup_dir = std::nullopt,
                                   const Clock& clock = system_clock()) {
    return FileUtils::backup_file(config, filepath, backup_dir, clock);
}

} // namespace tarvik
