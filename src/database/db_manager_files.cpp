// Whole-database operations: archive copies, row counts, restore and the saved-list load.

#include "base/console.h"
#include "base/error_text.h"
#include "base/file_error.h"
#include "database/db_manager.h"
#include "database/db_schema.h"
#include "database/store_error.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <cerrno>
#include <fstream>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace tarvik {

namespace fs = std::filesystem;

namespace {

// Contents, modification time and permission bits; an existing target is replaced.
void copy_keeping_times(const fs::path& from, const fs::path& to) {
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    fs::last_write_time(to, fs::last_write_time(from));
    fs::permissions(to, fs::status(from).permissions());
}

// An archive while it is being written, and the database's replacement while a restore copies
// it; whatever of them a killed copy left behind is removed at the next start.
constexpr const char* kPartialArchiveSuffix = ".part";
constexpr const char* kPartialRestoreSuffix = ".restore";

// A database file and the rollback journal SQLite may keep beside it.
void remove_database_file(const fs::path& file) {
    std::error_code ignored;
    fs::remove(file, ignored);
    fs::path journal = file;
    journal += "-journal";
    fs::remove(journal, ignored);
}

// Why the chosen file is no SQLite database, or nothing when it begins as one: a file that
// cannot be read says why, not that it is no database.
std::optional<QString> sqlite_header_problem(const fs::path& file) {
    static constexpr char kHeader[] = "SQLite format 3";
    char bytes[sizeof kHeader] = {};
    errno = 0;
    std::ifstream in(file, std::ios::binary);
    if (!in.is_open()) {
        return QStringLiteral("файлът не може да бъде прочетен: %1")
            .arg(file_read_error_text(errno, QString()));
    }
    in.read(bytes, sizeof bytes);
    if (in.gcount() == static_cast<std::streamsize>(sizeof bytes) &&
        std::equal(std::begin(bytes), std::end(bytes), std::begin(kHeader))) {
        return std::nullopt;
    }
    return QStringLiteral("файлът не е база данни на SQLite");
}

// Copies every page of `from` into `into` in one step, so that `into` holds either its old state
// or the whole of `from`: SQLite's result code, SQLITE_DONE when copied. The copy takes SQLite's
// locks on both files and waits out the connections' busy time-outs as any write does.
int copy_pages(SQLite::Database& into, SQLite::Database& from) {
    sqlite3_backup* backup =
        sqlite3_backup_init(into.getHandle(), "main", from.getHandle(), "main");
    if (backup == nullptr) {
        return sqlite3_extended_errcode(into.getHandle());
    }
    const int step = sqlite3_backup_step(backup, -1);
    const int finish = sqlite3_backup_finish(backup);
    return step == SQLITE_DONE && finish != SQLITE_OK ? finish : step;
}

QString library_text_of(int result_code) {
    return QString::fromUtf8(sqlite3_errstr(result_code));
}

bool is_damage(int result_code) {
    return (result_code & 0xff) == SQLITE_NOTADB || (result_code & 0xff) == SQLITE_CORRUPT;
}

bool is_lack_of_room(int result_code) {
    return (result_code & 0xff) == SQLITE_FULL || (result_code & 0xff) == SQLITE_IOERR;
}

// The rows of a check pragma (integrity_check or quick_check, with their limit of findings),
// one a line: "ok" when the file is whole.
QString check_verdict(SQLite::Database& db, const char* pragma) {
    SQLite::Statement check(db, pragma);
    QStringList rows;
    try {
        while (check.executeStep()) {
            rows.append(QString::fromUtf8(check.getColumn(0).getText()));
        }
    } catch (const SQLite::Exception& error) {
        // The check can meet damage it cannot step over: what it found so far still counts.
        if (rows.isEmpty()) {
            throw;
        }
        rows.append(error_text(error));
    }
    return rows.join(QLatin1Char('\n'));
}

QString integrity_verdict(SQLite::Database& db) {
    return check_verdict(db, "PRAGMA integrity_check(4)");
}

// The program makes only plain tables and indexes: a program table that is a view (or a virtual
// table), or any trigger or view at all, would change what the program's own statements do.
std::optional<QString> foreign_schema_part(SQLite::Database& db) {
    // Names compare as SQLite compares them: "USERS" in the file is what "users" reaches.
    SQLite::Statement kinds(
        db, "SELECT type, coalesce(sql, '') FROM sqlite_master WHERE name = ? COLLATE NOCASE");
    for (const TableSchema& table : DbSchema::tables()) {
        kinds.reset();
        kinds.bind(1, table.name.toStdString());
        if (!kinds.executeStep()) {
            continue; // missing tables are named by missing_schema_part
        }
        const QString type = QString::fromUtf8(kinds.getColumn(0).getText());
        const QString sql = QString::fromUtf8(kinds.getColumn(1).getText());
        if (type != QLatin1String("table") ||
            sql.startsWith(QLatin1String("CREATE VIRTUAL"), Qt::CaseInsensitive)) {
            return QStringLiteral("%1 във файла не е таблица").arg(table.name);
        }
    }
    SQLite::Statement extras(db, "SELECT type, name FROM sqlite_master "
                                 "WHERE type IN ('trigger', 'view') ORDER BY type, name");
    if (extras.executeStep()) {
        const QString name = QString::fromUtf8(extras.getColumn(1).getText());
        return QString::fromUtf8(extras.getColumn(0).getText()) == QLatin1String("trigger")
                   ? QStringLiteral("файлът съдържа тригер %1").arg(name)
                   : QStringLiteral("файлът съдържа изглед %1").arg(name);
    }
    return std::nullopt;
}

std::optional<QString> missing_schema_part(SQLite::Database& db) {
    for (const TableSchema& table : DbSchema::tables()) {
        SQLite::Statement columns(db, "SELECT name FROM pragma_table_info(?)");
        columns.bind(1, table.name.toStdString());
        QStringList found;
        while (columns.executeStep()) {
            found.append(QString::fromUtf8(columns.getColumn(0).getText()));
        }
        if (found.isEmpty()) {
            return QStringLiteral("във файла липсва таблицата %1").arg(table.name);
        }
        for (const QString& column : table.columns) {
            if (!found.contains(column)) {
                return QStringLiteral("в таблицата %1 липсва колоната %2").arg(table.name, column);
            }
        }
    }
    return std::nullopt;
}

// Why a file cannot serve as the program's database, or nothing when it can.
std::optional<QString> restore_source_problem(const fs::path& source) {
    if (auto header = sqlite_header_problem(source)) {
        return header;
    }
    try {
        SQLite::Database db(source, SQLite::OPEN_READONLY);
        // The file comes from outside; its schema must not run functions on our behalf.
        sqlite3_db_config(db.getHandle(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        sqlite3_db_config(db.getHandle(), SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        // The same full check that judges the result, before a page of the database is
        // written: an index that disagrees with its table passes quick_check.
        const QString verdict = integrity_verdict(db);
        if (verdict != QLatin1String("ok")) {
            return QStringLiteral("файлът е повреден (%1)").arg(integrity_findings(verdict));
        }
        if (auto foreign = foreign_schema_part(db)) {
            return foreign;
        }
        return missing_schema_part(db);
    } catch (const std::exception& error) {
        // The chosen file is not the store: its failure keeps the library's own text.
        return QStringLiteral("файлът не може да бъде прочетен: %1").arg(error_text(error));
    }
}

// What the integrity check of a written file finds, or nothing when it is whole. A connection of
// its own reads what reached the file; a check that cannot read it finds the library's reason.
std::optional<QString> damage_found_in(const fs::path& file) {
    try {
        SQLite::Database db(file, SQLite::OPEN_READONLY);
        const QString verdict = integrity_verdict(db);
        if (verdict == QLatin1String("ok")) {
            return std::nullopt;
        }
        return integrity_findings(verdict);
    } catch (const std::exception& error) {
        return error_text(error);
    }
}

// The text's form and a real calendar date and time of day. No time zone takes part: a time
// that the local clock skips when it springs forward is still a real registration time.
bool reads_as_stored_timestamp(const QString& text) {
    static const QRegularExpression form(
        QStringLiteral("^([0-9]{4})-([0-9]{2})-([0-9]{2}) ([0-9]{2}):([0-9]{2}):([0-9]{2})$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch()) {
        return false;
    }
    const auto part = [&match](int index) { return match.captured(index).toInt(); };
    return QDate(part(1), part(2), part(3)).isValid() && QTime(part(4), part(5), part(6)).isValid();
}

DbValue registration_date_of(const DbRow& entry, const QString& now) {
    const DbValue date = entry.value(QStringLiteral("registration_date"));
    if (date.is_null()) {
        return date;
    }
    return reads_as_stored_timestamp(date.to_text()) ? date : DbValue(now);
}

} // namespace

// --- archive and counts ----------------------------------------------------------------------

fs::path DatabaseManager::create_archive() {
    std::lock_guard lock(mutex_);
    const QString stamp = clock_.now().toLocalTime().toString(QStringLiteral("yyyyMMdd_HHmmss"));
    const fs::path archive =
        archives_dir_ / qstring_to_path(QStringLiteral("rfid_database_%1.db").arg(stamp));
    // The copy is made under a name of its own and takes the archive's name only when whole and
    // checked: a failed copy leaves neither a truncated archive nor a damaged earlier one.
    fs::path partial = archive;
    partial += kPartialArchiveSuffix;
    // A partial file of an earlier attempt is no database to back up into.
    remove_database_file(partial);
    try {
        back_up_into(partial);
        fs::last_write_time(partial, fs::last_write_time(db_path));
        fs::permissions(partial, fs::status(db_path).permissions());
        fs::rename(partial, archive);
    } catch (const std::exception& error) {
        remove_database_file(partial);
        // A full disk reads as the system's own words otherwise ("disk I/O error").
        throw DatabaseError(full_disk_text(db_path, archives_dir_, free_space_)
                                .value_or(store_error_text(error, db_path)));
    }
    make_current_db_link();
    Console::print(QStringLiteral("✅ Архив създаден: %1").arg(path_to_qstring(archive.filename())));
    return archive;
}

void DatabaseManager::back_up_into(const fs::path& target) {
    // SQLite's online backup reads one committed state of the database under a read lock of the
    // store's own connection, so neither another program's uncommitted pages in the file nor a
    // write of the reading thread can end up in the copy.
    SQLite::Database copy(target, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    const int step = copy_pages(copy, database());
    if (step != SQLITE_DONE) {
        // Busy after the connection's own wait, or locked: another program holds the file.
        throw DatabaseError(store_error_text(step, library_text_of(step)));
    }
    // The pages are copied as they are: a damaged database gives a damaged copy.
    const QString verdict = integrity_verdict(copy);
    if (verdict != QLatin1String("ok")) {
        throw DatabaseError(damaged_database_text(verdict));
    }
}

void DatabaseManager::make_current_db_link() {
    std::error_code error;
    // Any entry already there stays, a dangling link included: following it would write
    // wherever it points.
    if (fs::exists(fs::symlink_status(current_db_link_, error))) {
        return;
    }
    const bool same_folder = current_db_link_.parent_path().lexically_normal() ==
                             db_path.parent_path().lexically_normal();
    // A relative link survives moving the program folder.
    const fs::path target = same_folder ? db_path.filename() : fs::absolute(db_path, error);
    fs::create_symlink(target, current_db_link_, error);
    if (!error) {
        return;
    }
    try {
        copy_keeping_times(db_path, current_db_link_);
    } catch (const std::exception&) {
        // Without current.db the archive is still complete.
    }
}

std::optional<DatabaseError> DatabaseManager::reported(std::optional<DatabaseError> problem) {
    if (problem) {
        Console::print(
            QStringLiteral("Грешка при четене на базата данни: %1").arg(problem->text()));
    }
    return problem;
}

std::optional<DatabaseError> DatabaseManager::quick_check_problem() {
    try {
        // Every page of every table and index is read: a damaged page deep in a table is found
        // here, not at the first classification run or as check-ins that cannot be stored.
        const QString verdict = check_verdict(database(), "PRAGMA quick_check(4)");
        if (verdict != QLatin1String("ok")) {
            return DatabaseError(damaged_database_text(verdict), db_path);
        }
    } catch (const std::exception& error) {
        return DatabaseError(store_error_text(error, db_path), db_path);
    }
    return std::nullopt;
}

std::optional<DatabaseError> DatabaseManager::table_read_problem(MissingTables missing) {
    try {
        SQLite::Database& db = database();
        // Statements of their own: the store's kept ones are for its operations.
        SQLite::Statement present(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND "
                                      "name = ? COLLATE NOCASE");
        for (const TableSchema& table : DbSchema::tables()) {
            present.reset();
            present.bind(1, table.name.toStdString());
            if (missing == MissingTables::Allowed && !present.executeStep()) {
                continue;
            }
            SQLite::Statement read(db, "SELECT * FROM " + table.name.toStdString() + " LIMIT 1");
            read.executeStep();
        }
    } catch (const std::exception& error) {
        return DatabaseError(store_error_text(error, db_path), db_path);
    }
    return std::nullopt;
}

std::optional<QString> DatabaseManager::take_row_counts(DbRow& stats) {
    static const std::vector<std::pair<QString, std::string>> counts = {
        {"users", "SELECT COUNT(*) FROM users"},
        {"checkins", "SELECT COUNT(*) FROM checkins"},
        {"devices", "SELECT COUNT(*) FROM devices"},
        {"routes", "SELECT COUNT(*) FROM route_settings"},
        {"start_groups", "SELECT COUNT(*) FROM start_groups"},
    };
    for (const auto& [key, sql] : counts) {
        try {
            const auto row = run(sql, {}, Mode::One).row;
            stats.set(key, row ? (*row)[0] : DbValue(0));
        } catch (const std::exception& error) {
            const QString text = store_error_text(error, db_path);
            Console::print(QStringLiteral("Грешка при получаване на статистика: %1").arg(text));
            return text;
        }
    }
    return std::nullopt;
}

DbRow DatabaseManager::get_database_stats() {
    std::lock_guard lock(mutex_);
    database(); // a closed store reaches the caller
    DbRow stats;
    (void)take_row_counts(stats);
    return stats;
}

ReadResult<DbRow> DatabaseManager::read_database_stats() {
    std::lock_guard lock(mutex_);
    DbRow stats;
    std::optional<QString> error;
    try {
        database();
        error = take_row_counts(stats);
    } catch (const DatabaseError& closed) {
        error = closed.text();
        Console::print(QStringLiteral("Грешка при получаване на статистика: %1").arg(*error));
    }
    return error ? ReadResult<DbRow>::failure(*error)
                 : ReadResult<DbRow>::success(std::move(stats));
}

// --- restore ---------------------------------------------------------------------------------

RestoreResult DatabaseManager::restore_from(const fs::path& source) {
    std::lock_guard lock(mutex_);
    std::error_code error;
    if (fs::is_directory(source, error)) {
        return RestoreResult::refused(
            QStringLiteral("избраното е папка, а не файл: %1").arg(path_to_qstring(source)));
    }
    if (!fs::is_regular_file(source, error)) {
        return RestoreResult::refused(
            QStringLiteral("файлът не е намерен: %1").arg(path_to_qstring(source)));
    }
    if (fs::equivalent(source, db_path, error)) {
        return RestoreResult::refused(QStringLiteral("избраният файл е самата текуща база данни"));
    }
    if (const auto problem = restore_source_problem(source)) {
        return RestoreResult::refused(*problem);
    }
    try {
        SQLite::Database archive(source, SQLite::OPEN_READONLY);
        if (!conn_) {
            try {
                connect();
            } catch (const DatabaseError&) {
                // Opening takes no lock and reads no page: its failure lies in the file or its
                // folder, never in another program's hold.
                return replace_database_file(archive, source);
            }
        }
        return write_into_database(archive, source);
    } catch (const std::exception& failure) {
        // Opening the archive or the live file failed: no page is written yet (both ways judge
        // themselves what fails later).
        return RestoreResult::refused(store_error_text(failure, db_path));
    }
}

void DatabaseManager::set_restore_copy_fault(std::function<void(const fs::path&)> fault) {
    std::lock_guard lock(mutex_);
    restore_copy_fault_ = std::move(fault);
}

RestoreResult DatabaseManager::write_into_database(SQLite::Database& archive,
                                                   const fs::path& source) {
    // The archive's pages go into the live file on the store's own connection, under SQLite's
    // locks and journal: while another program holds the file (a read, a write under way, or its
    // uncommitted changes spilled into the file with their originals in its journal) the copy is
    // refused and the file stays as it was, and that program's commit or rollback afterwards
    // meets the file it left. A copy that fails half-way is rolled back by SQLite.
    const int step = copy_pages(*conn_, archive);
    if (is_damage(step)) {
        return replace_database_file(archive, source);
    }
    if (step != SQLITE_DONE) {
        const QString reason = store_error_text(step, library_text_of(step), db_path);
        return RestoreResult::refused(
            is_lack_of_room(step)
                ? full_disk_text(source, db_path.parent_path(), free_space_).value_or(reason)
                : reason);
    }
    if (restore_copy_fault_) {
        restore_copy_fault_(db_path);
    }
    return open_restored_database(source);
}

RestoreResult DatabaseManager::replace_database_file(SQLite::Database& archive,
                                                     const fs::path& source) {
    // The live file is no database SQLite can read, so no program can hold it: a checked copy
    // beside it takes its place by a rename, and the file is either the old one or the whole
    // archive.
    fs::path temporary = db_path;
    temporary += kPartialRestoreSuffix;
    remove_database_file(temporary);
    if (const auto problem = write_checked_copy(archive, source, temporary)) {
        remove_database_file(temporary);
        return RestoreResult::refused(*problem);
    }
    close();
    // A journal beside the unreadable file holds none of the archive's pages: played back into
    // the new file at its first open, it would damage it.
    std::error_code error;
    fs::path journal = db_path;
    journal += "-journal";
    fs::remove(journal, error);
    fs::rename(temporary, db_path, error);
    if (!error) {
        return open_restored_database(source);
    }
    remove_database_file(temporary);
    try {
        connect();
    } catch (const DatabaseError&) {
        // The old file did not open before the restore either.
    }
    return RestoreResult::refused(
        QStringLiteral("файлът на базата данни не може да бъде заменен: %1")
            .arg(file_error_text(error.value(), QString::fromStdString(error.message()))));
}

std::optional<QString> DatabaseManager::write_checked_copy(SQLite::Database& archive,
                                                           const fs::path& source,
                                                           const fs::path& copy) {
    try {
        {
            SQLite::Database into(copy, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            const int step = copy_pages(into, archive);
            if (step != SQLITE_DONE) {
                throw DatabaseError(store_error_text(step, library_text_of(step), db_path));
            }
        }
        fs::last_write_time(copy, fs::last_write_time(source));
        // The live file must stay writable, whatever the archive's bits were.
        fs::permissions(copy, fs::status(source).permissions() | fs::perms::owner_read |
                                  fs::perms::owner_write);
    } catch (const std::exception& copy_error) {
        return full_disk_text(source, db_path.parent_path(), free_space_)
            .value_or(store_error_text(copy_error, db_path));
    }
    if (restore_copy_fault_) {
        restore_copy_fault_(copy);
    }
    if (const auto damage = damage_found_in(copy)) {
        return QStringLiteral("копието на архива в папката на базата данни е повредено (%1); "
                              "базата данни не е променена")
            .arg(*damage);
    }
    return std::nullopt;
}

RestoreResult DatabaseManager::open_restored_database(const fs::path& source) {
    std::error_code ignored;
    fs::last_write_time(db_path, fs::last_write_time(source, ignored), ignored);
    // A connection of its own for the archive's schema.
    try {
        reconnect();
    } catch (const DatabaseError& failure) {
        return RestoreResult::replaced_damaged(failure.text());
    }
    if (const auto damage = damage_found_in(db_path)) {
        return RestoreResult::replaced_damaged(*damage);
    }
    return RestoreResult::replaced();
}

void DatabaseManager::set_free_space_reader(FreeSpaceReader reader) {
    std::lock_guard lock(mutex_);
    free_space_ = std::move(reader);
}

void DatabaseManager::remove_partial_copies(const Config& config) {
    std::vector<fs::path> partial;
    fs::path restore = config.DATABASE_PATH;
    restore += kPartialRestoreSuffix;
    partial.push_back(restore);
    std::error_code error;
    for (fs::directory_iterator it(config.ARCHIVES_DIR, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.ends_with(kPartialArchiveSuffix)) {
            partial.push_back(it->path());
        }
    }
    for (const fs::path& file : partial) {
        if (!fs::is_regular_file(fs::symlink_status(file, error))) {
            continue;
        }
        remove_database_file(file);
        Console::print(
            QStringLiteral(
                "🧹 Изтрит е остатък от прекъснато копие: %1")
                .arg(path_to_qstring(file)));
    }
}

// --- saved-list load -------------------------------------------------------------------------

ReadResult<ParticipantCounts> DatabaseManager::count_participants_and_checkins() {
    std::lock_guard lock(mutex_);
    const ReadResult<std::optional<DbRow>> read = fetch_one_checked(
        "SELECT (SELECT COUNT(*) FROM users), "
        "(SELECT COUNT(*) FROM checkins WHERE card_uid IN (SELECT card_uid FROM users))",
        {});
    if (!read) {
        return ReadResult<ParticipantCounts>::failure(read.error);
    }
    return ReadResult<ParticipantCounts>::success(
        {(*read.value)[0].to_int(), (*read.value)[1].to_int()});
}

WriteResult DatabaseManager::replace_participants(const DbRows& entries) {
    std::lock_guard lock(mutex_);
    QSet<QString> cards;
    for (const DbRow& entry : entries) {
        const QString card = entry.value(QStringLiteral("card_uid")).to_text();
        if (card.isEmpty() || cards.contains(card)) {
            return WriteResult::failure(card.isEmpty()
                                            ? QStringLiteral("запис без номер на карта")
                                            : QStringLiteral("картата %1 се повтаря").arg(card));
        }
        cards.insert(card);
    }
    const QString now = current_local_timestamp();
    const WriteResult result = in_transaction([&] {
        // As deleting each participant would: the check-ins of registered cards go with them,
        // those of unregistered cards stay.
        run("DELETE FROM checkins WHERE card_uid IN (SELECT card_uid FROM users)", {}, Mode::Write);
        run("DELETE FROM sync_history WHERE card_uid IN (SELECT card_uid FROM users)", {},
            Mode::Write);
        run("DELETE FROM users", {}, Mode::Write);
        for (const DbRow& entry : entries) {
            run("INSERT INTO users (card_uid, name, surname, family, gender, age_group, "
                "settlement, start_number, registration_date) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {entry.value("card_uid"), entry.value("name"), entry.value("surname", ""),
                 entry.value("family"), entry.value("gender"), entry.value("age_group"),
                 entry.value("settlement"), entry.value("start_number"),
                 registration_date_of(entry, now)},
                Mode::Write);
        }
    });
    if (!result.ok) {
        Console::print(QStringLiteral("Грешка при замяна на участниците: %1").arg(result.error));
    }
    return result;
}

} // namespace tarvik
