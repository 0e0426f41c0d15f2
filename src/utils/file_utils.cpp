/*
 * Resolves the application's folders and files and reads and writes them. Data folders use
 * BASE_DIR/data when it exists and otherwise fall back to a per-user application-data folder;
 * exports always live under BASE_DIR, and the getters create the folder they return. Text and JSON
 * saves create their target folder and write through WholeFileWriter, raising any failure reason
 * as a runtime_error with a Bulgarian message. Backups copy a file with its times and permissions
 * under a timestamped name, and ensure_current_db_symlink keeps a link, or failing that a copy, of
 * the database.
 */
#include "utils/file_utils.h"

#include "base/console.h"
#include "base/error_text.h"
#include "base/file_error.h"
#include "utils/whole_file_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace tarvik {

namespace fs = std::filesystem;

namespace {

QString env_value(const char* name) {
    return qEnvironmentVariable(name);
}

fs::path home_folder() {
    return qstring_to_path(QDir::homePath());
}

fs::path with_subfolder(const fs::path& folder, const QString& subfolder) {
    // An empty subfolder returns the folder itself, so an empty name gives the data or exports
    // root.
    return subfolder.isEmpty() ? folder : folder / qstring_to_path(subfolder);
}

[[noreturn]] void throw_write_error(const fs::path& target, const QString& reason) {
    throw std::runtime_error(QStringLiteral("Не може да се запише %1: %2")
                                 .arg(path_to_qstring(target), reason)
                                 .toStdString());
}

void write_whole_file(const fs::path& target, const QByteArray& bytes, QIODevice::OpenMode mode) {
    // A returned reason is raised as a write error; an empty optional lets the call return
    // normally.
    if (const std::optional<QString> reason = WholeFileWriter::write(target, bytes, mode)) {
        throw_write_error(target, *reason);
    }
}

fs::path target_in(const fs::path& folder, const QString& filename) {
    FileUtils::ensure_dir(folder);
    return folder / qstring_to_path(filename);
}

// Content, permission bits, access and modification times.
void copy_with_times(const fs::path& source, const fs::path& target) {
    fs::copy_file(source, target, fs::copy_options::overwrite_existing);
    const QFileInfo source_info(path_to_qstring(source));
    QFile copy(path_to_qstring(target));
    // The access time is set through an open QFile. If the copy cannot be opened, only that step
    // is skipped, and the modification time and permissions are still copied.
    if (copy.open(QIODevice::ReadOnly)) {
        copy.setFileTime(source_info.lastRead(), QFileDevice::FileAccessTime);
        copy.close();
    }
    fs::last_write_time(target, fs::last_write_time(source));
    fs::permissions(target, fs::status(source).permissions(), fs::perm_options::replace);
}

bool is_dangling_link(const fs::path& link) {
    std::error_code error;
    // A link that exists itself but whose target does not is dangling; an error while reading the
    // link itself gives false.
    return fs::is_symlink(fs::symlink_status(link, error)) && !fs::exists(link, error);
}

} // namespace

fs::path FileUtils::get_base_path(const Config& config) {
    return config.BASE_DIR;
}

fs::path FileUtils::get_app_data_dir() {
#if defined(Q_OS_WIN)
    const QString appdata = env_value("APPDATA");
    if (!appdata.isEmpty()) {
        return qstring_to_path(appdata) / "Tarvik";
    }
    return home_folder() / "AppData" / "Roaming" / "Tarvik";
#elif defined(Q_OS_MACOS)
    return home_folder() / "Library" / "Application Support" / "Tarvik";
#else
    // XDG_CONFIG_HOME is used when it is set, with a lower-case folder name; otherwise the folder
    // is ~/.config/tarvik.
    const QString config_home = env_value("XDG_CONFIG_HOME");
    if (!config_home.isEmpty()) {
        return qstring_to_path(config_home) / "tarvik";
    }
    return home_folder() / ".config" / "tarvik";
#endif
}

fs::path FileUtils::get_data_path(const Config& config, const QString& subfolder) {
    const fs::path base_data = config.BASE_DIR / "data";
    // The choice is made again on every call, so once BASE_DIR/data exists it wins over the
    // per-user folder.
    const fs::path data = fs::exists(base_data) ? base_data : get_app_data_dir() / "data";
    const fs::path folder = with_subfolder(data, subfolder);
    ensure_dir(folder);
    return folder;
}

fs::path FileUtils::get_exports_path(const Config& config, const QString& subfolder) {
    const fs::path folder = with_subfolder(config.BASE_DIR / "exports", subfolder);
    ensure_dir(folder);
    return folder;
}

fs::path FileUtils::get_config_path(const Config& config) {
    return config.BASE_DIR / "config.cpp";
}

void FileUtils::ensure_dir(const fs::path& directory) {
    fs::create_directories(directory);
    // Any path that is not a folder after creation raises a not_a_directory filesystem_error, so
    // callers never receive a file where a folder is expected.
    if (!fs::is_directory(directory)) {
        throw fs::filesystem_error("not a folder", directory,
                                   std::make_error_code(std::errc::not_a_directory));
    }
}

QString FileUtils::get_timestamp(const Clock& clock) {
    // The stamp is digits only, the date then the time joined by an underscore, so as text it
    // sorts in time order.
    return clock.now().toLocalTime().toString(QStringLiteral("yyyyMMdd_HHmmss"));
}

QString FileUtils::get_formatted_date(const Clock& clock) {
    return clock.now().toLocalTime().toString(QStringLiteral("dd.MM.yyyy"));
}

QString FileUtils::get_formatted_datetime(const Clock& clock) {
    return clock.now().toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

fs::path FileUtils::save_text_file(const Config& config, const QString& content,
                                   const QString& filename, const std::optional<path>& directory) {
    const fs::path target = target_in(directory.value_or(config.TXT_EXPORTS_DIR), filename);
    write_whole_file(target, content.toUtf8(), QIODevice::Text);
    return target;
}

fs::path FileUtils::save_json_file(const Config& config, const nlohmann::ordered_json& data,
                                   const QString& filename, const std::optional<path>& directory) {
    const fs::path target = target_in(directory.value_or(config.USER_LISTS_DIR), filename);
    // Indented by two spaces, with ensure_ascii false so that non-ASCII text stays as raw UTF-8.
    const std::string text = data.dump(2, ' ', false);
    write_whole_file(target, QByteArray::fromStdString(text), QIODevice::NotOpen);
    return target;
}

nlohmann::ordered_json FileUtils::load_json_file(const fs::path& filepath) {
    QFile file(path_to_qstring(filepath));
    // errno is cleared before opening so that the error text reflects this open and not an earlier
    // call.
    errno = 0;
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error(
            QStringLiteral("Не може да се прочете %1: %2")
                .arg(path_to_qstring(filepath), file_read_error_text(errno, file.errorString()))
                .toStdString());
    }
    const QByteArray bytes = file.readAll();
    try {
        // A parse failure is rethrown as a runtime_error naming the file, so callers catch one
        // exception type for both reading and parsing.
        return nlohmann::ordered_json::parse(bytes.constData(), bytes.constData() + bytes.size());
    } catch (const nlohmann::json::exception& error) {
        throw std::runtime_error(QStringLiteral("Невалиден JSON в %1: %2")
                                     .arg(path_to_qstring(filepath), error_text(error))
                                     .toStdString());
    }
}

fs::path FileUtils::backup_file(const Config& config, const path& filepath,
                                const std::optional<path>& backup_dir, const Clock& clock) {
    const fs::path folder =
        backup_dir ? *backup_dir : get_data_path(config, QStringLiteral("backups"));
    ensure_dir(folder);
    fs::path name = filepath.stem();
    // For example, "data.db" becomes "data_<stamp>.db", so backups taken in different seconds do
    // not overwrite each other.
    name += qstring_to_path(u'_' + get_timestamp(clock));
    name += filepath.extension();
    const fs::path target = folder / name;
    copy_with_times(filepath, target);
    return target;
}

std::vector<fs::path> FileUtils::list_files(const path& directory, const QString& pattern) {
#ifdef Q_OS_WIN
    // On Windows names match case-insensitively; elsewhere they must match exactly.
    const auto options = QRegularExpression::CaseInsensitiveOption;
#else
    const auto options = QRegularExpression::NoPatternOption;
#endif
    const QRegularExpression matcher(QRegularExpression::wildcardToRegularExpression(pattern),
                                     options);
    std::vector<fs::path> found;
    std::error_code error;
    // Not recursive. The loop stops at the first iteration error and returns what it found so far,
    // so a missing directory gives an empty list.
    for (fs::directory_iterator it(directory, error), end; !error && it != end;
         it.increment(error)) {
        if (matcher.match(path_to_qstring(it->path().filename())).hasMatch()) {
            found.push_back(it->path());
        }
    }
    return found;
}

bool FileUtils::delete_file(const path& filepath) {
    std::error_code error;
    // symlink_status looks at the link itself, so a symlink is removed rather than its target, and
    // a dangling link still counts as present.
    const fs::file_status status = fs::symlink_status(filepath, error);
    if (error || !fs::exists(status) || fs::is_directory(status)) {
        return false;
    }
    return fs::remove(filepath, error) && !error;
}

void FileUtils::ensure_current_db_symlink(const Config& config) {
    const fs::path& link = config.CURRENT_DB_SYMLINK;
    const fs::path& database = config.DATABASE_PATH;
    std::error_code error;
    // A link whose target is gone counts as missing; it is replaced rather than written through.
    const bool dangling = is_dangling_link(link);
    // Nothing happens when a working link already exists or when there is no database to point at.
    if ((fs::exists(fs::symlink_status(link, error)) && !dangling) ||
        !fs::exists(database, error)) {
        return;
    }
    try {
        if (dangling) {
            fs::remove(link);
        }
        // create_symlink reports through error instead of throwing; where a link cannot be made, a
        // copy of the database with its times takes the link's place.
        fs::create_symlink(database, link, error);
        if (error) {
            copy_with_times(database, link);
        }
        Console::print(QStringLiteral("✅ Създаден е symlink/копие за текущата база данни"));
    } catch (const std::exception& failure) {
        Console::print(
            QStringLiteral(
                "⚠️ Не може да се създаде symlink за базата "
                "данни: "
                "%1")
                .arg(error_text(failure)));
    }
}

void FileUtils::ensure_all_directories(const Config& config) {
    // Each subfolder goes through get_data_path, so it lands under whichever data root is current.
    for (const char* subfolder : {"backups", "database", "database/archives", "user_profiles"}) {
        get_data_path(config, QString::fromUtf8(subfolder));
    }
    for (const char* subfolder : {"user_lists", "pdf", "txt"}) {
        get_exports_path(config, QString::fromUtf8(subfolder));
    }
    Console::print(QStringLiteral("✅ Всички директории са създадени/проверени"));
}

void FileUtils::check_folders_at_load(const Config& config) {
    // Folder errors at load are printed, not thrown, so loading carries on.
    try {
        ensure_all_directories(config);
    } catch (const std::exception& error) {
        Console::print(
            QStringLiteral(
                "⚠️ Грешка при създаване на директории: %1")
                .arg(error_text(error)));
    }
}

} // namespace tarvik
