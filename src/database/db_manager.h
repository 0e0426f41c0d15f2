#pragma once

#include "base/card_info.h"
#include "base/clock.h"
#include "config.h"
#include "database/busy_wait_limit.h"
#include "database/database_error.h"
#include "database/db_row.h"
#include "database/free_space.h"
#include "database/models.h"
#include "database/read_result.h"
#include "database/restore_result.h"
#include "database/write_result.h"

#include <QString>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace SQLite {
class Database;
class Statement;
} // namespace SQLite

namespace tarvik {

// What execute_safe_query gives back. `ok` is false on any error, with the database's text
// in `error`; that is the "nothing" result.
struct QueryResult {
    bool ok = false;
    QString error;
    std::optional<DbRow> row;        // fetch_one: the first row, nothing when there is none
    DbRows rows;                     // fetch_all: every row
    std::int64_t last_insert_id = 0; // a write: the id of the row it inserted
    int changes = 0;                 // a write: the rows it changed

    explicit operator bool() const { return ok; }
};

// Why the start cannot use the store yet: the file does not open or fails its check, or only
// its initialisation was refused (another program's hold, a full disk or a read-only folder
// where the program's tables must be made), which no archive mends.
struct OpenProblem {
    enum class Stage { Reading, Initialising };
    Stage stage;
    DatabaseError error;
};

// The participants stored and the check-ins of their cards.
struct ParticipantCounts {
    std::int64_t participants = 0;
    std::int64_t checkins = 0;
};

// The store: the one owner of the connection to the SQLite database file.
//
// Thread safety: every public operation holds the store's lock from its first statement to its
// commit (the reading thread writes check-ins while the UI thread does everything else), so one
// thread never commits or reads the other's half-done work. Every write runs in its own
// transaction that is rolled back on failure; nothing is left open between operations.
//
// Failures: operations print a console line beginning "Грешка при" and give their empty result
// (nothing, an empty list, false); the writes give a WriteResult with the database's error text.
// Errors that reach the caller as DatabaseError are named below. A closed store or a file that
// is not a database never crashes an operation.
//
// Result shapes: a "row" and a "map" are both DbRow (columns in the order stated for each
// operation); a list is DbRows.
class DatabaseManager {
public:
    // Opens (creating when missing) the file at db_path, or config.DATABASE_PATH when none is
    // given, creates the missing tables and seeds the defaults. Throws DatabaseError when the
    // file cannot be opened (its folder missing, say); a failing initialisation is only printed.
    explicit DatabaseManager(const Config& config,
                             std::optional<std::filesystem::path> db_path = std::nullopt,
                             const Clock& clock = system_clock());
    // A store on config.DATABASE_PATH left unconnected, for the start to open with open_checked:
    // whatever that finds, the object stays, so a restore can still replace a file that does not
    // open.
    struct Unopened {};
    DatabaseManager(const Config& config, Unopened);
    ~DatabaseManager();
    DatabaseManager(const DatabaseManager&) = delete;
    DatabaseManager& operator=(const DatabaseManager&) = delete;

    const std::filesystem::path db_path;
    // The route option under which check-ins are stored.
    const int route_option = 1;

    // --- connection ---------------------------------------------------------------------------
    // Opens the connection (busy wait 5 s unless set, no foreign keys); throws DatabaseError on
    // failure.
    void connect();
    // How long an operation waits for a database that another program holds, on this
    // connection and every later one; tests shorten it.
    void set_busy_timeout(std::chrono::milliseconds timeout);
    // Holds the store for this thread's next operations, each waiting at most `timeout` for
    // another program's lock, until the returned limit goes: the look-ups of a card's arrival
    // must not hold the window the whole busy time-out. The reading thread's check-ins wait
    // meanwhile, so keep boxes and other waits outside it. Without a timeout the operations wait
    // as usual.
    [[nodiscard]] BusyWaitLimit limit_busy_wait(std::optional<std::chrono::milliseconds> timeout);
    // Closes the connection when one is open; operations then fail as stated until reconnect.
    void close();
    // close() then connect(); creates no tables and seeds nothing. Throws like connect().
    void reconnect();
    // Commits an open transaction, if any. Every operation commits its own writes already.
    void commit();
    bool is_connected() const;
    // The version of the SQLite library in use, for the system information.
    static QString sqlite_version();

    // Runs one statement with every value bound positionally. Modes in this order: fetch_one
    // (the first row as a map, or none), fetch_all (every row), otherwise a write, committed at
    // once (with or without `commit`: a write is never left open on the shared connection).
    // Any error prints "Грешка при изпълнение на заявка: {error}" and gives ok == false. A text
    // holding more than one statement is refused.
    QueryResult execute_safe_query(const QString& query, const QueryParams& params = {},
                                   bool fetch_one = false, bool fetch_all = false,
                                   bool commit = false);

    // --- schema and defaults ------------------------------------------------------------------
    // The start's opening: connects, then checks the file before anything is written to it
    // (PRAGMA quick_check over every page of its tables and indexes, so that a damaged page deep
    // in a table is found before any screen shows it, then one row read of each program table
    // the file holds: a new file or one lacking program tables is no damage), then initialises
    // it (init_database). Nothing when the store is ready; else the problem: a file that does
    // not open (the store then stays unconnected) or a check that fails ("файлът на базата данни
    // е повреден ({first findings})"), both also printed as "Грешка при четене на базата данни:
    // {reason}: {file}"; or an initialisation refused because another program holds the file
    // (busy), or refused otherwise where the program's tables could not be made. A refused
    // initialisation of a file that holds them (a read-only file) leaves the store usable for
    // reading.
    std::optional<OpenProblem> open_checked();
    // Creates the missing tables and indexes and seeds the defaults in one transaction: the
    // missing control times, the eight default routes in place of every route (new ids), the
    // missing settlements and devices. A failure rolls all of it back and is printed as
    // "❌ Грешка при инициализация на базата: {error}"; a failed route reset alone keeps the
    // previous routes, is printed by itself and the rest is still seeded.
    WriteResult init_database();
    // Replaces every route by the eight defaults (new ids) in one transaction; on failure the
    // previous routes stay.
    WriteResult init_route_settings();

    // --- participants (users) -----------------------------------------------------------------
    // Participant maps: id, card_uid, name, surname, family, gender, age_group, settlement,
    // start_number, registration_date.
    WriteResult add_user(const User& user);
    // Sets name, surname, family, gender, age_group, settlement, start_number from the map; an
    // absent key writes null.
    WriteResult update_user(std::int64_t user_id, const DbRow& user_data);
    // Deletes the card's check-ins and sync rows and the participant in one transaction: on
    // failure nothing is deleted. Throws DatabaseError when the participant's card cannot be read.
    WriteResult delete_user(std::int64_t user_id);
    std::optional<DbRow> get_user_by_card(const QString& card_uid);
    // Newest registration first.
    DbRows get_all_users();
    // The same reads, checked: a failure carries the database's error text (the console line
    // is printed as by the reads above), so a caller never takes it for "no such participant"
    // or "no participants".
    ReadResult<std::optional<DbRow>> read_user_by_card(const QString& card_uid);
    ReadResult<DbRows> read_all_users();
    // Each settlement of the registered participants once, in no particular order (the
    // participants' settlement column alone, so a big field is not read whole for it).
    ReadResult<QStringList> read_registered_settlements();
    // A filter not given does not restrict; one given as 0 or "" does. Ordered by start_number
    // (none first), family, name.
    DbRows get_users_by_filters(std::optional<int> age_group = std::nullopt,
                                std::optional<QString> gender = std::nullopt,
                                std::optional<QString> settlement = std::nullopt);
    // The same read, checked: a failure carries the database's error text.
    ReadResult<DbRows> read_users_by_filters(std::optional<int> age_group = std::nullopt,
                                             std::optional<QString> gender = std::nullopt,
                                             std::optional<QString> settlement = std::nullopt);

    // --- check-ins ----------------------------------------------------------------------------
    // Check-in maps: the sixteen columns id, card_uid, device_id, checkin_time,
    // checkin_timestamp, route_option, time_in_seconds, unix_time, raw_data, block_number,
    // checkpoint_type, device_description, is_start_checkpoint, is_final_checkpoint,
    // is_intermediate_final, is_mandatory.

    // The check-in upsert: one row per card, device and route option, holding the latest
    // passage received. Success when it committed (also when nothing needed writing); a failure
    // when skipped (empty UID, negative seconds) or when the write failed, then with the
    // database's error text, which the recorder shows the operator. Safe to call from the
    // reading thread. With `busy_timeout`, this write waits that long for another program's
    // lock instead of the connection's busy time-out (a retry must not keep the UI thread
    // waiting for the store's lock), and as long at most for the store itself while another
    // thread of this program uses it (a read of the window waiting out another program's lock
    // must not stop the reading thread from reading the port); then it is refused as busy.
    WriteResult save_checkin(const QString& card_uid, std::int64_t device_id,
                             std::int64_t time_seconds, const CardInfo& card_info,
                             int route_option = 1,
                             std::optional<std::chrono::milliseconds> busy_timeout = std::nullopt);
    // The card's check-ins by time_in_seconds; a route option of 0 or none gives all options.
    DbRows get_checkins_by_card(const QString& card_uid,
                                std::optional<int> route_option = std::nullopt);
    // The same read, checked: a failure carries the database's error text.
    ReadResult<DbRows> read_checkins_by_card(const QString& card_uid,
                                             std::optional<int> route_option = std::nullopt);
    // How many check-ins the card holds, of every route option, counted without reading them;
    // a failure carries the database's error text.
    ReadResult<std::int64_t> count_checkins_by_card(const QString& card_uid);
    DbRows get_checkins_for_route(const QString& card_uid, int route_option);
    // Every check-in of a route option, for the classification run: the same sixteen columns
    // in the same order as get_checkins_for_route (card_uid at position 1), ordered by
    // card_uid and, within one card, as get_checkins_for_route orders them (time_in_seconds,
    // then id), so the rows of one card are consecutive.
    DbRows get_all_checkins_for_route(int route_option);
    // The same read, checked: a failure carries the database's error text.
    ReadResult<DbRows> read_all_checkins_for_route(int route_option);
    WriteResult add_checkin(const Checkin& checkin);
    // Sets the eleven data columns from the map and renews checkin_timestamp; absent flags
    // write 0 (is_mandatory 1), other absent keys null. An id with no row is a failure.
    WriteResult update_checkin(std::int64_t checkin_id, const DbRow& checkin_data);
    // Row (id, time_in_seconds) of the first check-in of that key, or nothing.
    std::optional<DbRow> check_existing_checkin(const QString& card_uid, std::int64_t device_id,
                                                int route_option);

    // --- synchronisation records --------------------------------------------------------------
    // Maps (device_id, time_in_seconds, unix_time) of the card's check-ins of every route
    // option with unix_time above 0, by time_in_seconds.
    DbRows get_checkin_sync_records(const QString& card_uid);
    // The same read, checked: a failure carries the database's error text.
    ReadResult<DbRows> read_checkin_sync_records(const QString& card_uid);
    // Stores sync_epoch as the current Unix time, whatever the record holds.
    WriteResult add_sync_record(const SyncHistory& record);
    // Maps (device_id, unix_time, device_seconds) by device_seconds.
    DbRows get_sync_history(const QString& card_uid);

    // --- devices ------------------------------------------------------------------------------
    // Row (description, is_start_device, is_final_device, is_intermediate_final, device_type).
    std::optional<DbRow> get_device_info(std::int64_t device_id);
    WriteResult update_device_com_port(std::int64_t device_id, const QString& com_port);
    // Maps (device_id, device_type, com_port, description, is_active, is_start_device,
    // is_final_device, is_intermediate_final, route_order) by route_order.
    DbRows get_all_devices();

    // --- control times ------------------------------------------------------------------------
    // Row (control_time, description): minutes at 0, age label at 1.
    std::optional<DbRow> get_control_time(int age_group, const QString& gender);
    // The same read, checked: nothing when no control time has that key, a failure with the
    // database's error text.
    ReadResult<std::optional<DbRow>> read_control_time(int age_group, const QString& gender);
    WriteResult update_control_time(std::int64_t control_id, std::int64_t new_time);
    // Maps (id, age_group, gender, description, control_time) by age_group, gender.
    DbRows get_all_control_times();
    // The same read, checked: a failure carries the database's error text.
    ReadResult<DbRows> read_all_control_times();

    // --- routes -------------------------------------------------------------------------------
    // Row (route_name, required_devices) of exactly that key.
    std::optional<DbRow> get_route_settings(int route_option, const QString& gender, int age_group);
    // The same read, checked: nothing when no route has that key, a failure with the database's
    // error text.
    ReadResult<std::optional<DbRow>> read_route_settings(int route_option, const QString& gender,
                                                         int age_group);
    // The same for the gender's all-ages route (age group 0).
    std::optional<DbRow> get_route_settings_by_gender(int route_option, const QString& gender);
    // The exact route, else the gender's all-ages route, else "Маршрут {option}"; also that
    // last text on any error.
    QString get_route_name(int route_option, const QString& gender, int age_group);
    // (route name, required devices) by the same fallback; the last resort is
    // ("Маршрут {option}", the full course).
    std::pair<QString, QString> get_route_info_with_devices(int route_option, const QString& gender,
                                                            int age_group);
    // The row (route_name, required_devices) the two above show, checked: nothing when neither
    // route is stored, a failure with the database's error text, so a screen never shows their
    // last resort as if it were read.
    ReadResult<std::optional<DbRow>> read_route_with_fallback(int route_option,
                                                              const QString& gender, int age_group);
    // Updates the row of the key (keeping its id) or inserts one.
    WriteResult save_route_setting(int route_option, const QString& gender, int age_group,
                                   const QString& route_name, const QString& required_devices,
                                   const QString& description);
    // Maps (id, route_option, gender, age_group, route_name, required_devices, description) by
    // route_option, gender, age_group.
    DbRows get_all_route_settings();
    // The same read, checked: a failure carries the database's error text.
    ReadResult<DbRows> read_all_route_settings();
    WriteResult delete_route_setting(std::int64_t setting_id);

    // --- settlements --------------------------------------------------------------------------
    // Maps (id, settlement_name) by name.
    DbRows get_all_settlements();
    // The same read, checked: a failure carries the database's error text.
    ReadResult<DbRows> read_all_settlements();
    // Stores the name trimmed; a present name fails with "UNIQUE constraint failed: ...".
    WriteResult add_settlement(const QString& settlement_name);
    WriteResult delete_settlement(std::int64_t settlement_id);

    // --- start groups -------------------------------------------------------------------------
    WriteResult add_start_group(const QString& group_name, const QString& start_time,
                                const QString& control_start_time,
                                const QString& participants_json);
    WriteResult update_start_group(std::int64_t group_id, const QString& group_name,
                                   const QString& start_time, const QString& control_start_time,
                                   const QString& participants_json);
    WriteResult delete_start_group(std::int64_t group_id);
    // Maps (id, group_name, start_time, participants, created_at) with created_at as the text
    // "dd.mm.YYYY HH:MM", ordered by that text descending, then by id.
    DbRows get_all_start_groups();
    // The same read, checked: a failure carries the database's error text.
    ReadResult<DbRows> read_all_start_groups();
    // Row (group_name, start_time, control_start_time, participants).
    std::optional<DbRow> get_start_group(std::int64_t group_id);
    // The same read, checked: nothing when the group is not stored, a failure with the
    // database's error text (the console line is printed as by the read above).
    ReadResult<std::optional<DbRow>> read_start_group(std::int64_t group_id);
    // Moves participants into a start group in one transaction, so that a participant is never
    // lost from every group nor left behind when a write fails. The target's row (group_name,
    // start_time, control_start_time, participants) is read afresh and `new_target` gives its
    // new participants text; then each of `source_ids` still stored is read afresh and
    // `new_source` gives its text, or nothing to leave it as it is (a source deleted meanwhile
    // is skipped). Names and times are
    // written back as stored. Nothing when the target is gone (nothing is written); a failure,
    // also one thrown by a callback, rolls everything back and gives its text.
    std::optional<WriteResult> move_start_group_participants(
        std::int64_t target_id, const std::function<QString(const DbRow& target)>& new_target,
        const std::vector<std::int64_t>& source_ids,
        const std::function<std::optional<QString>(std::int64_t source_id, const DbRow& source)>&
            new_source);
    // Rewrites one start group from its row as stored now, read afresh in one transaction:
    // `rewrite` gets the row (group_name, start_time, control_start_time, participants) and gives
    // the record whose group_name, start_time, control_start_time and participants are written,
    // or nothing to leave the group as it is. Nothing when the group is gone (nothing is
    // written); a failure, also one thrown by `rewrite`, rolls back and gives its text.
    std::optional<WriteResult> rewrite_start_group(
        std::int64_t group_id,
        const std::function<std::optional<StartGroup>(const DbRow& stored)>& rewrite);

    // --- saved lists --------------------------------------------------------------------------
    WriteResult save_list(const QString& list_name, const QString& list_data);
    // Maps (id, list_name, created_at), newest first.
    DbRows get_saved_lists();
    // The same read, checked: a failure carries the database's error text, so it is never taken
    // for "no saved lists".
    ReadResult<DbRows> read_saved_lists();
    std::optional<QString> get_list_data(std::int64_t list_id);
    // The same read, checked: nothing when no list has that id or its data are null, a failure
    // with the database's error text, so it is never taken for an empty list.
    ReadResult<std::optional<QString>> read_list_data(std::int64_t list_id);
    // The saved-list load: deletes every participant with the check-ins and sync rows of their
    // cards and inserts the entries (maps with users column names; see parse_saved_list), all
    // in one transaction: on any error nothing changes and the result holds the error. An
    // absent surname gives "", other absent keys null; a registration_date text not of the form
    // YYYY-MM-DD HH:MM:SS becomes the current local time in that form.
    WriteResult replace_participants(const DbRows& entries);
    // What replace_participants would delete, counted in one read: the participants and the
    // check-ins of their cards (every route option).
    ReadResult<ParticipantCounts> count_participants_and_checkins();

    // --- whole database -----------------------------------------------------------------------
    // Copies the database to ARCHIVES_DIR/rfid_database_{YYYYmmdd_HHMMSS}.db (local time) through
    // SQLite's online backup on the store's own connection, so the copy is one committed state
    // even while another program writes the file; the copy passes PRAGMA integrity_check before
    // it takes the archive's name and the database file's modification time and permissions.
    // Then makes current.db when it is missing and returns the copy's full path. Every failure
    // throws DatabaseError and leaves no archive (and no current.db made): a file that is not a
    // database, a file another program holds locked, a database failing the copy's check ("файлът
    // на базата данни е повреден ({first findings})"), "няма достатъчно място на диска:
    // {folder}" when the archive folder's disk has less room than the database's size. The
    // store's connection stays open throughout.
    std::filesystem::path create_archive();
    // Removes what a backup or a restore killed mid-copy left behind (an archive's ".part" file
    // in ARCHIVES_DIR, the database's ".restore" file, with their journals), each with a line:
    //   🧹 Изтрит е остатък от прекъснато копие: {path}
    // Only the one program that holds the data folder may run it, before its store opens.
    static void remove_partial_copies(const Config& config);
    // Row counts under users, checkins, devices, routes, start_groups, in that order; a failing
    // count ends the map there. Throws DatabaseError when the store is not connected.
    DbRow get_database_stats();
    // The same counts, checked: all five, or the first failure's text (also a closed store's),
    // so the counts are never shown as missing data.
    ReadResult<DbRow> read_database_stats();
    // Replaces the database by the contents of `source` after checking, before a page of the
    // database is written, that it is an SQLite file that passes PRAGMA integrity_check (the
    // check that also judges the result), holds the program's tables and is not the database
    // file itself; anything else is refused with the reason and the database untouched. The
    // archive is written into the live file through SQLite's online backup on the store's
    // connection: while another program holds the file the restore is refused with the busy
    // reason and the file stays exactly as it was. A live file that is no database (or that the
    // store cannot open, also while it is not connected) is replaced by a copy beside it, which
    // must pass integrity_check before it takes the file's place. The result is then read again
    // by integrity_check: a file that fails it (a copy spoiled on the way) is
    // ReplacedDamaged with the check's first findings, since the earlier data are gone. The
    // store is connected again on every path, on the archive's rows once it is replaced. A
    // refusal after a failed copy says "няма достатъчно място на диска: {folder}" when the
    // database folder's disk has less room than the source's size.
    RestoreResult restore_from(const std::filesystem::path& source);
    // Called with the file a restore has just written the archive into (the database itself, or
    // the copy beside it that is to replace it) before the check reads it, so that tests can
    // spoil it there as a faulty disk would. Nothing is called unless set.
    void set_restore_copy_fault(std::function<void(const std::filesystem::path& written)> fault);
    // Where the backup and the restore read the room left on a disk (the machine's own file
    // systems unless set).
    void set_free_space_reader(FreeSpaceReader reader);

private:
    enum class Mode { One, All, Write };
    struct CachedStatement;

    // Runs one statement on the open connection; throws on any error. Callers hold the lock.
    QueryResult run(const std::string& sql, const QueryParams& params, Mode mode);
    CachedStatement& prepare(const std::string& sql);
    SQLite::Database& database();
    // Runs a statement and turns an error into the generic console line.
    QueryResult run_logged(const std::string& sql, const QueryParams& params, Mode mode);
    DbRows fetch_all_logged(const std::string& sql, const QueryParams& params = {});
    ReadResult<DbRows> fetch_all_checked(const std::string& sql, const QueryParams& params = {});
    ReadResult<std::optional<DbRow>> fetch_one_checked(const std::string& sql,
                                                       const QueryParams& params);
    WriteResult write_logged(const std::string& sql, const QueryParams& params);
    WriteResult insert_logged(const std::string& sql, const QueryParams& params);
    // An update of one row by its id: a failure with `missing` when no row has that id.
    WriteResult update_one_logged(const std::string& sql, const QueryParams& params,
                                  const QString& missing);
    // The five row counts into `stats`, in order; the first failure prints its line, ends the
    // counts and gives its text.
    std::optional<QString> take_row_counts(DbRow& stats);
    // A row lookup with a console line of its own: "{prefix}{error}".
    std::optional<DbRow> lookup_row(const std::string& sql, const QueryParams& params,
                                    const QString& prefix);
    ReadResult<std::optional<DbRow>>
    lookup_row_checked(const std::string& sql, const QueryParams& params, const QString& prefix);
    // Runs `step` in one transaction, rolled back when it throws.
    WriteResult in_transaction(const std::function<void()>& step);
    // Runs `step` inside the open transaction under a savepoint: when it throws, only its own
    // writes are undone and its error given back. Throws when the transaction itself is gone.
    std::optional<QString> in_savepoint(const std::function<void()>& step);
    void create_tables();
    // The seeding steps, each throwing on the first failed statement; callers hold a transaction.
    void seed_control_times();
    void seed_route_settings();
    void seed_settlements();
    void seed_devices();
    void report_route_reset(const std::optional<QString>& failure);
    // The checks of open_checked: quick_check over every page, and one row read of each program
    // table (those the file holds, when missing ones are allowed). Nothing when they read.
    std::optional<DatabaseError> quick_check_problem();
    enum class MissingTables { Allowed, Refused };
    std::optional<DatabaseError> table_read_problem(MissingTables missing);
    std::optional<DatabaseError> reported(std::optional<DatabaseError> problem);
    void save_checkin_steps(const QString& card_uid, std::int64_t device_id,
                            std::int64_t time_seconds, const CardInfo& card_info, int route_option);
    // Makes current.db when nothing of that name exists: a link to the database, else a copy.
    void make_current_db_link();
    // The online backup of the open database into `target` and its integrity check; throws.
    void back_up_into(const std::filesystem::path& target);
    // The two ways of a restore: into the live database through the online backup, or, where the
    // live file is no database, a checked copy renamed over it.
    RestoreResult write_into_database(SQLite::Database& archive,
                                      const std::filesystem::path& source);
    RestoreResult replace_database_file(SQLite::Database& archive,
                                        const std::filesystem::path& source);
    // The archive written into `copy` with the source's time and writable bits, then checked
    // whole: why it cannot take the database's place, or nothing.
    std::optional<QString> write_checked_copy(SQLite::Database& archive,
                                              const std::filesystem::path& source,
                                              const std::filesystem::path& copy);
    // Once the archive has replaced the database: the store connects to it afresh (the archive's
    // schema) and integrity_check judges what reached the file.
    RestoreResult open_restored_database(const std::filesystem::path& source);
    // The exact route, else the gender's all-ages route: row (route_name, required_devices).
    std::optional<DbRow> find_route(int route_option, const QString& gender, int age_group);
    QString current_local_timestamp() const;

    const std::filesystem::path archives_dir_;
    const std::filesystem::path current_db_link_;
    const Clock& clock_;
    FreeSpaceReader free_space_ = system_free_space;
    std::function<void(const std::filesystem::path&)> restore_copy_fault_;
    mutable std::recursive_timed_mutex mutex_;
    std::unique_ptr<SQLite::Database> conn_;
    std::chrono::milliseconds busy_timeout_;
    std::map<std::string, std::unique_ptr<CachedStatement>> statements_;
};

} // namespace tarvik
