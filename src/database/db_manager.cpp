/*
 * Keeps one SQLite connection behind a recursive mutex, runs single statements through a cache of
 * prepared statements, and builds the store's tables and default rows. Every query path ends in
 * run, which prepares or reuses a statement, binds the parameters, steps it in one of three modes
 * and resets it. run_logged and the checked, write and lookup wrappers turn thrown errors into
 * result objects that carry a message. connect must succeed before any query, since database()
 * throws on a closed store. init_database and open_checked create the schema and seed the defaults
 * in one transaction.
 */
#include "database/db_manager.h"

#include "base/console.h"
#include "database/db_schema.h"
#include "database/sql_transaction.h"
#include "database/store_error.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <exception>
#include <sqlite3.h>

namespace tarvik {

namespace fs = std::filesystem;

namespace {

// Given to every new connection and restored by BusyWaitLimit, until set_busy_timeout replaces it.
constexpr std::chrono::milliseconds kBusyTimeoutMs(5000);
// Upper bound on the statement cache; prepare empties the cache when it reaches this size.
constexpr std::size_t kMaxCachedStatements = 200;

// True for a null tail or one made only of semicolons and whitespace. Example: "SELECT 1; " leaves
// the tail "; " and passes, while "SELECT 1; DELETE FROM x" fails.
bool only_blanks_or_semicolons(const char* tail) {
    for (; tail != nullptr && *tail != '\0'; ++tail) {
        if (*tail != ';' && *tail != ' ' && *tail != '\n' && *tail != '\r' && *tail != '\t') {
            return false;
        }
    }
    return true;
}

// A statement text reaching the runner must hold exactly one statement, so no caller can
// smuggle a second one behind the first.
void refuse_several_statements(sqlite3* handle, const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    const int code = sqlite3_prepare_v2(handle, sql.c_str(), -1, &statement, &tail);
    // A failed prepare counts as single, so its own error is the one thrown below and not the
    // several-statements message.
    const bool single = code != SQLITE_OK || only_blanks_or_semicolons(tail);
    // Finalised before any throw, so the trial statement never stays open; it may be null for a
    // text with no statement in it.
    sqlite3_finalize(statement);
    if (code != SQLITE_OK) {
        // Preparing it again would wait the busy time-out a second time on a held file.
        throw SQLite::Exception(handle, code);
    }
    if (!single) {
        throw DatabaseError(QStringLiteral("only one statement is allowed per query"));
    }
}

// Parameter indices start at 1. Text is bound as its UTF-8 bytes, and a blob with its byte size.
void bind_value(SQLite::Statement& statement, int index, const DbValue& value) {
    switch (value.type()) {
    case DbValue::Type::Null:
        statement.bind(index);
        break;
    case DbValue::Type::Integer:
        statement.bind(index, static_cast<int64_t>(value.to_int()));
        break;
    case DbValue::Type::Real:
        statement.bind(index, value.to_double());
        break;
    case DbValue::Type::Text:
        statement.bind(index, value.to_text().toStdString());
        break;
    case DbValue::Type::Blob: {
        const QByteArray blob = value.to_blob();
        statement.bind(index, blob.constData(), static_cast<int>(blob.size()));
        break;
    }
    }
}

// Reads each column by its stored type; a NULL value falls through to the default DbValue. Text
// and blobs use getBytes for their length, so embedded zero bytes are kept.
DbValue read_column(const SQLite::Column& column) {
    switch (column.getType()) {
    case SQLITE_INTEGER:
        return DbValue(static_cast<std::int64_t>(column.getInt64()));
    case SQLITE_FLOAT:
        return DbValue(column.getDouble());
    case SQLITE_TEXT:
        return DbValue(QString::fromUtf8(column.getText(), column.getBytes()));
    case SQLITE_BLOB:
        return DbValue(QByteArray(static_cast<const char*>(column.getBlob()), column.getBytes()));
    default:
        break;
    }
    return {};
}

} // namespace

// A prepared statement kept for the life of the connection, with the column names its rows
// share.
struct DatabaseManager::CachedStatement {
    // Owns the statement; all rows read from it share one list of column names.
    std::unique_ptr<SQLite::Statement> statement;
    DbRow::Columns columns;
};

// connect throws DatabaseError when the file cannot be opened. A failed initialisation does not
// throw: init_database prints it, and the result is dropped here.
DatabaseManager::DatabaseManager(const Config& config, std::optional<fs::path> path,
                                 const Clock& clock)
    : db_path(path.value_or(config.DATABASE_PATH)), archives_dir_(config.ARCHIVES_DIR),
      current_db_link_(config.CURRENT_DB_SYMLINK), clock_(clock), busy_timeout_(kBusyTimeoutMs) {
    connect();
    (void)init_database();
}

// Leaves the store closed, so every query fails until open_checked connects it.
DatabaseManager::DatabaseManager(const Config& config, Unopened)
    : db_path(config.DATABASE_PATH), archives_dir_(config.ARCHIVES_DIR),
      current_db_link_(config.CURRENT_DB_SYMLINK), clock_(system_clock()),
      busy_timeout_(kBusyTimeoutMs) {}

DatabaseManager::~DatabaseManager() {
    close();
}

// --- connection ------------------------------------------------------------------------------

void DatabaseManager::connect() {
    // The cached statements belong to the old connection and are dropped before it goes.
    std::lock_guard lock(mutex_);
    statements_.clear();
    conn_.reset();
    try {
        // Opened with the current busy_timeout_, so a time-out set by set_busy_timeout also holds
        // after reconnect.
        conn_ = std::make_unique<SQLite::Database>(
            db_path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_FULLMUTEX,
            static_cast<int>(busy_timeout_.count()));
        // Check-ins of cards that no participant holds must be stored, whatever default the
        // SQLite build has.
        conn_->exec("PRAGMA foreign_keys = OFF");
        // A restored file comes from outside: its schema must not run functions on our behalf,
        // and no statement may corrupt the file through the schema or the pages themselves.
        conn_->exec("PRAGMA trusted_schema = OFF");
        sqlite3_db_config(conn_->getHandle(), SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    } catch (const std::exception& error) {
        // No half-set-up connection is kept, so is_connected reports false after a failure.
        conn_.reset();
        throw DatabaseError(store_error_text(error, db_path), db_path);
    }
}

void DatabaseManager::set_busy_timeout(std::chrono::milliseconds timeout) {
    std::lock_guard lock(mutex_);
    busy_timeout_ = timeout;
    if (conn_) {
        conn_->setBusyTimeout(static_cast<int>(timeout.count()));
    }
}

BusyWaitLimit DatabaseManager::limit_busy_wait(std::optional<std::chrono::milliseconds> timeout) {
    // Returned as a prvalue, so the non-copyable guard is built in place. It holds mutex_ for as
    // long as the caller keeps it.
    return BusyWaitLimit(mutex_, conn_, timeout, busy_timeout_);
}

void DatabaseManager::close() {
    std::lock_guard lock(mutex_);
    // Statements first: an unfinalised statement would keep the file open.
    statements_.clear();
    conn_.reset();
}

void DatabaseManager::reconnect() {
    std::lock_guard lock(mutex_);
    // The recursive mutex lets close and connect take the lock again while it is held here.
    close();
    connect();
}

void DatabaseManager::commit() {
    std::lock_guard lock(mutex_);
    // Autocommit being 0 means a transaction is open. tryExec returns a code instead of throwing,
    // so a refused COMMIT is not reported.
    if (conn_ && sqlite3_get_autocommit(conn_->getHandle()) == 0) {
        conn_->tryExec("COMMIT");
    }
}

bool DatabaseManager::is_connected() const {
    std::lock_guard lock(mutex_);
    return conn_ != nullptr;
}

QString DatabaseManager::sqlite_version() {
    return QString::fromLatin1(sqlite3_libversion());
}

SQLite::Database& DatabaseManager::database() {
    if (!conn_) {
        throw DatabaseError(QStringLiteral("Cannot operate on a closed database."));
    }
    return *conn_;
}

// Statements are cached by their exact text. The one-statement check runs only for a text not seen
// before, and after the clear the cache holds at most 200 entries.
DatabaseManager::CachedStatement& DatabaseManager::prepare(const std::string& sql) {
    SQLite::Database& db = database();
    auto found = statements_.find(sql);
    if (found != statements_.end()) {
        return *found->second;
    }
    refuse_several_statements(db.getHandle(), sql);
    // The program's statements are fixed texts, so the cache stays small; should a caller ever
    // build texts of its own, the cache starts over rather than grow without end. No statement
    // is in use here: each run finishes with its statement before the next one starts.
    if (statements_.size() >= kMaxCachedStatements) {
        statements_.clear();
    }
    auto cached = std::make_unique<CachedStatement>();
    cached->statement = std::make_unique<SQLite::Statement>(db, sql);
    QStringList names;
    for (int i = 0; i < cached->statement->getColumnCount(); ++i) {
        names.append(QString::fromUtf8(cached->statement->getColumnName(i)));
    }
    cached->columns = std::make_shared<const QStringList>(std::move(names));
    // The text is not in the map (the lookup above missed), so emplace always adds a new entry.
    return *statements_.emplace(sql, std::move(cached)).first->second;
}

QueryResult DatabaseManager::run(const std::string& sql, const QueryParams& params, Mode mode) {
    CachedStatement& cached = prepare(sql);
    SQLite::Statement& statement = *cached.statement;
    // A kept statement is reset after every use, so it never holds a read open.
    struct ResetAfterUse {
        SQLite::Statement& statement;
        // Runs on the normal return and when a step or bind throws, so a kept statement never
        // comes back with a read open or old values bound.
        ~ResetAfterUse() {
            statement.tryReset();
            statement.clearBindings();
        }
    } reset_after_use{statement};

    for (std::size_t i = 0; i < params.size(); ++i) {
        bind_value(statement, static_cast<int>(i) + 1, params[i]);
    }
    QueryResult result;
    const int count = statement.getColumnCount();
    // Write mode steps through every result row and discards it. One mode keeps the first row and
    // stops, leaving result.row empty when there is none. All mode collects every row.
    while (statement.executeStep()) {
        if (mode == Mode::Write) {
            continue;
        }
        std::vector<DbValue> values;
        values.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            values.push_back(read_column(statement.getColumn(i)));
        }
        if (mode == Mode::One) {
            result.row = DbRow(cached.columns, std::move(values));
            break;
        }
        result.rows.emplace_back(cached.columns, std::move(values));
    }
    if (mode == Mode::Write) {
        // Both values come from the connection: the last inserted rowid and the rows changed by
        // the last INSERT, UPDATE or DELETE.
        result.last_insert_id = sqlite3_last_insert_rowid(conn_->getHandle());
        result.changes = sqlite3_changes(conn_->getHandle());
    }
    result.ok = true;
    return result;
}

// Any exception becomes a result with ok false and the error text. The error and the SQL text are
// printed.
QueryResult DatabaseManager::run_logged(const std::string& sql, const QueryParams& params,
                                        Mode mode) {
    try {
        return run(sql, params, mode);
    } catch (const std::exception& error) {
        QueryResult failed;
        failed.error = store_error_text(error, db_path);
        Console::print(QStringLiteral("Грешка при изпълнение на заявка: %1").arg(failed.error));
        Console::print_error(QStringLiteral("  заявка: %1").arg(QString::fromStdString(sql)));
        return failed;
    }
}

QueryResult DatabaseManager::execute_safe_query(const QString& query, const QueryParams& params,
                                                bool fetch_one, bool fetch_all, bool /*commit*/) {
    std::lock_guard lock(mutex_);
    // fetch_one wins over fetch_all, and with neither the statement runs as a write. Example:
    // fetch_one and fetch_all both true give Mode::One.
    const Mode mode = fetch_one ? Mode::One : fetch_all ? Mode::All : Mode::Write;
    return run_logged(query.toStdString(), params, mode);
}

DbRows DatabaseManager::fetch_all_logged(const std::string& sql, const QueryParams& params) {
    return run_logged(sql, params, Mode::All).rows;
}

ReadResult<DbRows> DatabaseManager::fetch_all_checked(const std::string& sql,
                                                      const QueryParams& params) {
    QueryResult result = run_logged(sql, params, Mode::All);
    return result.ok ? ReadResult<DbRows>::success(std::move(result.rows))
                     : ReadResult<DbRows>::failure(result.error);
}

ReadResult<std::optional<DbRow>> DatabaseManager::fetch_one_checked(const std::string& sql,
                                                                    const QueryParams& params) {
    QueryResult result = run_logged(sql, params, Mode::One);
    return result.ok ? ReadResult<std::optional<DbRow>>::success(std::move(result.row))
                     : ReadResult<std::optional<DbRow>>::failure(result.error);
}

WriteResult DatabaseManager::write_logged(const std::string& sql, const QueryParams& params) {
    const QueryResult result = run_logged(sql, params, Mode::Write);
    return result.ok ? WriteResult::success() : WriteResult::failure(result.error);
}

WriteResult DatabaseManager::insert_logged(const std::string& sql, const QueryParams& params) {
    const QueryResult result = run_logged(sql, params, Mode::Write);
    return result.ok ? WriteResult::success(result.last_insert_id)
                     : WriteResult::failure(result.error);
}

// A write that succeeds but changes no row is reported as a failure carrying the caller's text,
// e.g. an update of an id that does not exist.
WriteResult DatabaseManager::update_one_logged(const std::string& sql, const QueryParams& params,
                                               const QString& missing) {
    const QueryResult result = run_logged(sql, params, Mode::Write);
    if (!result.ok) {
        return WriteResult::failure(result.error);
    }
    return result.changes == 0 ? WriteResult::failure(missing) : WriteResult::success();
}

std::optional<DbRow> DatabaseManager::lookup_row(const std::string& sql, const QueryParams& params,
                                                 const QString& prefix) {
    // The error is dropped, so nullopt means either no row or a failed read.
    return lookup_row_checked(sql, params, prefix).value;
}

// Uses run directly: a failure is printed as the caller's prefix followed by the error text,
// without the SQL.
ReadResult<std::optional<DbRow>> DatabaseManager::lookup_row_checked(const std::string& sql,
                                                                     const QueryParams& params,
                                                                     const QString& prefix) {
    try {
        return ReadResult<std::optional<DbRow>>::success(run(sql, params, Mode::One).row);
    } catch (const std::exception& error) {
        Console::print(prefix + store_error_text(error, db_path));
        return ReadResult<std::optional<DbRow>>::failure(store_error_text(error, db_path));
    }
}

// The commit runs only after step returns. Any exception from step, from the commit or from a
// closed store becomes a failed result.
WriteResult DatabaseManager::in_transaction(const std::function<void()>& step) {
    try {
        SqlTransaction transaction(database());
        step();
        transaction.commit();
        return WriteResult::success();
    } catch (const std::exception& error) {
        return WriteResult::failure(store_error_text(error, db_path));
    }
}

// --- schema and defaults ---------------------------------------------------------------------

std::optional<QString> DatabaseManager::in_savepoint(const std::function<void()>& step) {
    database().exec("SAVEPOINT seed_step");
    try {
        step();
        database().exec("RELEASE seed_step");
        return std::nullopt;
    } catch (const std::exception& error) {
        // Some failures (a full disk, say) have rolled the whole transaction back already: then
        // the step's own failure ends it, and nothing of it may be committed.
        const std::exception_ptr failure = std::current_exception();
        if (database().tryExec("ROLLBACK TO seed_step") != SQLITE_OK ||
            database().tryExec("RELEASE seed_step") != SQLITE_OK) {
            // The original failure is thrown on, so the enclosing in_transaction reports it and
            // commits nothing.
            std::rethrow_exception(failure);
        }
        return store_error_text(error, db_path);
    }
}

// Each schema statement is run in the order DbSchema lists it; the first failure throws and stops
// the rest.
void DatabaseManager::create_tables() {
    for (const std::string& statement : DbSchema::creation_statements()) {
        database().exec(statement);
    }
}

// Steps in order: open the file, run the integrity check, read the tables while allowing missing
// ones (initialisation creates them), then initialise. Returns nullopt when the store can be used.
std::optional<OpenProblem> DatabaseManager::open_checked() {
    std::lock_guard lock(mutex_);
    const auto unreadable = [](DatabaseError error) {
        return OpenProblem{OpenProblem::Stage::Reading, std::move(error)};
    };
    try {
        connect();
    } catch (const DatabaseError& error) {
        return unreadable(error);
    }
    if (auto problem = reported(quick_check_problem())) {
        return unreadable(*problem);
    }
    if (auto problem = reported(table_read_problem(MissingTables::Allowed))) {
        return unreadable(*problem);
    }
    const WriteResult initialised = init_database();
    if (initialised) {
        return std::nullopt;
    }
    // Another program's hold ends by itself: the start waits for it rather than go on with a
    // store whose defaults are not there. Any other refused initialisation (a read-only file, a
    // full disk) still serves when the file holds the program's tables; where it lacks them,
    // the failure is why.
    if (is_busy_store_error(initialised.error) || table_read_problem(MissingTables::Refused)) {
        return OpenProblem{OpenProblem::Stage::Initialising,
                           DatabaseError(initialised.error, db_path)};
    }
    return std::nullopt;
}

// Every seed except the routes inserts a row only when its key is absent, so running this again
// keeps edited rows. A failure in the route step is caught by its savepoint, and the other seeds
// still run and commit.
WriteResult DatabaseManager::init_database() {
    std::lock_guard lock(mutex_);
    std::optional<QString> route_failure;
    // One transaction: a start killed half-way leaves the file as it was before it.
    const WriteResult result = in_transaction([&] {
        create_tables();
        seed_control_times();
        // The route reset reports its own failure and does not stop the seeding.
        route_failure = in_savepoint([this] { seed_route_settings(); });
        seed_settlements();
        seed_devices();
    });
    if (!result) {
        Console::print(
            QStringLiteral("❌ Грешка при инициализация на базата: %1").arg(result.error));
        return result;
    }
    report_route_reset(route_failure);
    Console::print(QStringLiteral("✅ Базата данни е инициализирана успешно"));
    return result;
}

void DatabaseManager::report_route_reset(const std::optional<QString>& failure) {
    if (failure) {
        Console::print(
            QStringLiteral("❌ Грешка при инициализация на маршрутни настройки: %1").arg(*failure));
    } else {
        Console::print(QStringLiteral("✅ Маршрутните настройки са инициализирани"));
    }
}

// Keyed on age group and gender, so an existing control time is never overwritten. The defaults
// add at most 24 rows.
void DatabaseManager::seed_control_times() {
    for (const ControlTimeDefault& row : Config::DEFAULT_CONTROL_TIMES) {
        run("INSERT INTO control_times (age_group, gender, control_time, description) "
            "SELECT ?, ?, ?, ? WHERE NOT EXISTS "
            "(SELECT 1 FROM control_times WHERE age_group = ? AND gender = ?)",
            {row.age_group, row.gender, row.control_time_minutes, row.description, row.age_group,
             row.gender},
            Mode::Write);
    }
}

// Runs in its own transaction and prints the outcome in the same way as a start-up reset.
WriteResult DatabaseManager::init_route_settings() {
    std::lock_guard lock(mutex_);
    const WriteResult result = in_transaction([this] { seed_route_settings(); });
    report_route_reset(result ? std::nullopt : std::optional<QString>(result.error));
    return result;
}

void DatabaseManager::seed_route_settings() {
    // Every run first deletes all route settings, so edited routes are replaced by the eight
    // defaults. Their keys are distinct, so the NOT EXISTS guard below skips none of them.
    run("DELETE FROM route_settings", {}, Mode::Write);
    for (const RouteDefault& row : Config::DEFAULT_ROUTE_SETTINGS) {
        // The label is written both as route_name and as description.
        run("INSERT INTO route_settings "
            "(route_option, gender, age_group, route_name, required_devices, description) "
            "SELECT ?, ?, ?, ?, ?, ? WHERE NOT EXISTS (SELECT 1 FROM route_settings "
            "WHERE route_option = ? AND gender = ? AND age_group = ?)",
            {row.route_option, row.gender, row.age_group, row.label, row.required_devices,
             row.label, row.route_option, row.gender, row.age_group},
            Mode::Write);
    }
}

// Keyed on the name, so settlements already stored are kept and none is doubled.
void DatabaseManager::seed_settlements() {
    for (const QString& name : Config::DEFAULT_SETTLEMENTS) {
        run("INSERT INTO settlements (settlement_name) SELECT ? WHERE NOT EXISTS "
            "(SELECT 1 FROM settlements WHERE settlement_name = ?)",
            {name, name}, Mode::Write);
    }
}

// Keyed on device_id, so stored devices keep their settings. New ones get com_port 'N/A' and are
// marked active.
void DatabaseManager::seed_devices() {
    for (const DeviceDefault& device : Config::DEVICES) {
        run("INSERT INTO devices (device_id, device_type, com_port, description, is_active, "
            "is_start_device, is_final_device, is_intermediate_final, route_order) "
            "SELECT ?, ?, 'N/A', ?, 1, ?, ?, ?, ? WHERE NOT EXISTS "
            "(SELECT 1 FROM devices WHERE device_id = ?)",
            {device.id, device.type, device.description, DbValue::flag(device.is_start),
             DbValue::flag(device.is_final), DbValue::flag(device.is_intermediate),
             device.route_order, device.id},
            Mode::Write);
    }
}

// The clock's time in local time, formatted as year-month-day and 24-hour hours:minutes:seconds.
QString DatabaseManager::current_local_timestamp() const {
    return clock_.now().toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace tarvik
