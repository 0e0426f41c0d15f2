// Control times, routes, settlements, start groups and saved lists.

#include "base/console.h"
#include "config.h"
#include "database/db_manager.h"
#include "database/store_error.h"

namespace tarvik {

namespace {

// One start group's row as the moves and rewrites read it afresh and write it back.
const std::string kReadStartGroup = "SELECT group_name, start_time, control_start_time, "
                                    "participants FROM start_groups WHERE id = ?";
// Both statements carry the same four columns in the same order. A row read with kReadStartGroup
// can therefore be written back positionally with only some fields replaced.
const std::string kWriteStartGroup = "UPDATE start_groups SET group_name = ?, start_time = ?, "
                                     "control_start_time = ?, participants = ? WHERE id = ?";

// Used when no named route row exists or when the lookup throws.
QString fallback_route_name(int route_option) {
    return QStringLiteral("Маршрут %1").arg(route_option);
}

// The outcome of a transaction on a start group read afresh inside it: a failure, printed
// under `line`; nothing when the group was gone; else the success.
std::optional<WriteResult> group_write_outcome(const WriteResult& result, bool group_found,
                                               const QString& line) {
    // Returns one of three outcomes. A failure is printed and returned. A successful transaction
    // with the group gone gives nullopt, so callers can tell a missing group from a saved one.
    // Otherwise it returns the success.
    if (!result.ok) {
        Console::print(line.arg(result.error));
        return result;
    }
    if (!group_found) {
        return std::nullopt;
    }
    return result;
}

} // namespace

// --- control times ---------------------------------------------------------------------------

std::optional<DbRow> DatabaseManager::get_control_time(int age_group, const QString& gender) {
    // Drops the error, so a failed read and a missing key both come back as no row.
    return read_control_time(age_group, gender).value;
}

ReadResult<std::optional<DbRow>> DatabaseManager::read_control_time(int age_group,
                                                                    const QString& gender) {
    std::lock_guard lock(mutex_);
    // Only an exact age-and-gender match counts; there is no fallback to age 0 as in find_route.
    return lookup_row_checked("SELECT control_time, description FROM control_times "
                              "WHERE age_group = ? AND gender = ?",
                              {age_group, gender},
                              QStringLiteral("Грешка при получаване на контролно време: "));
}

WriteResult DatabaseManager::update_control_time(std::int64_t control_id, std::int64_t new_time) {
    std::lock_guard lock(mutex_);
    // There is no not-found text, so an unknown control id goes through the plain write path.
    return write_logged("UPDATE control_times SET control_time = ? WHERE id = ?",
                        {new_time, control_id});
}

DbRows DatabaseManager::get_all_control_times() {
    return read_all_control_times().value;
}

ReadResult<DbRows> DatabaseManager::read_all_control_times() {
    std::lock_guard lock(mutex_);
    return fetch_all_checked("SELECT id, age_group, gender, description, control_time "
                             "FROM control_times ORDER BY age_group, gender, id");
}

// --- routes ----------------------------------------------------------------------------------

std::optional<DbRow> DatabaseManager::get_route_settings(int route_option, const QString& gender,
                                                         int age_group) {
    return read_route_settings(route_option, gender, age_group).value;
}

ReadResult<std::optional<DbRow>>
DatabaseManager::read_route_settings(int route_option, const QString& gender, int age_group) {
    std::lock_guard lock(mutex_);
    return lookup_row_checked("SELECT route_name, required_devices FROM route_settings "
                              "WHERE route_option = ? AND gender = ? AND age_group = ?",
                              {route_option, gender, age_group},
                              QStringLiteral("Грешка при получаване на маршрутни настройки: "));
}

std::optional<DbRow> DatabaseManager::get_route_settings_by_gender(int route_option,
                                                                   const QString& gender) {
    // Asks exactly for age group 0, the all-ages row, through the exact-match lookup with no
    // further fallback.
    return get_route_settings(route_option, gender, 0);
}

std::optional<DbRow> DatabaseManager::find_route(int route_option, const QString& gender,
                                                 int age_group) {
    // Takes no lock, and every caller here already holds mutex_. Errors from run propagate to each
    // caller's catch.
    const std::string sql = "SELECT route_name, required_devices FROM route_settings "
                            "WHERE route_option = ? AND gender = ? AND age_group = ?";
    // The exact key first, then the gender's all-ages route. A row without a name is no
    // usable route, so the lookup goes on past it.
    for (const int age : {age_group, 0}) {
        // Example: for age 3, a row for age 3 with a NULL name is passed over and the named age-0
        // row is returned. When age_group is already 0, the same query simply runs twice.
        auto row = run(sql, {route_option, gender, age}, Mode::One).row;
        if (row && !(*row)[0].is_null()) {
            return row;
        }
    }
    return std::nullopt;
}

QString DatabaseManager::get_route_name(int route_option, const QString& gender, int age_group) {
    std::lock_guard lock(mutex_);
    try {
        if (const auto row = find_route(route_option, gender, age_group)) {
            // A read error is printed and falls through to the fallback name, so the caller always
            // receives some text.
            return (*row)[0].to_text();
        }
    } catch (const std::exception& error) {
        Console::print(QStringLiteral("Грешка при получаване на име на маршрут: %1")
                           .arg(store_error_text(error, db_path)));
    }
    return fallback_route_name(route_option);
}

std::pair<QString, QString> DatabaseManager::get_route_info_with_devices(int route_option,
                                                                         const QString& gender,
                                                                         int age_group) {
    std::lock_guard lock(mutex_);
    try {
        if (const auto row = find_route(route_option, gender, age_group)) {
            return {(*row)[0].to_text(), (*row)[1].to_text()};
        }
    } catch (const std::exception& error) {
        Console::print(QStringLiteral("Грешка при получаване на информация за маршрут: %1")
                           .arg(store_error_text(error, db_path)));
    }
    // With no named route, the fallback pairs the generic name with Config::FULL_COURSE as the
    // device list.
    return {fallback_route_name(route_option), Config::FULL_COURSE};
}

ReadResult<std::optional<DbRow>>
DatabaseManager::read_route_with_fallback(int route_option, const QString& gender, int age_group) {
    std::lock_guard lock(mutex_);
    try {
        // Unlike the two methods above, a read error is a failure here. No matching route is a
        // success with an empty optional.
        return ReadResult<std::optional<DbRow>>::success(
            find_route(route_option, gender, age_group));
    } catch (const std::exception& error) {
        const QString text = store_error_text(error, db_path);
        Console::print(QStringLiteral("Грешка при получаване на маршрут: %1").arg(text));
        return ReadResult<std::optional<DbRow>>::failure(text);
    }
}

WriteResult DatabaseManager::save_route_setting(int route_option, const QString& gender,
                                                int age_group, const QString& route_name,
                                                const QString& required_devices,
                                                const QString& description) {
    std::lock_guard lock(mutex_);
    // The lookup and the write share one transaction, so two saves for the same key update one row
    // instead of inserting two. If duplicates already exist, the oldest is updated.
    const WriteResult result = in_transaction([&] {
        const auto existing = run("SELECT id FROM route_settings WHERE route_option = ? AND "
                                  "gender = ? AND age_group = ? ORDER BY id LIMIT 1",
                                  {route_option, gender, age_group}, Mode::One)
                                  .row;
        if (existing) {
            run("UPDATE route_settings SET route_name = ?, required_devices = ?, "
                "description = ? WHERE id = ?",
                {route_name, required_devices, description, (*existing)[0]}, Mode::Write);
        } else {
            run("INSERT INTO route_settings (route_option, gender, age_group, route_name, "
                "required_devices, description) VALUES (?, ?, ?, ?, ?, ?)",
                {route_option, gender, age_group, route_name, required_devices, description},
                Mode::Write);
        }
    });
    if (!result.ok) {
        Console::print(
            QStringLiteral("Грешка при запазване на маршрутна настройка: %1").arg(result.error));
    }
    return result;
}

DbRows DatabaseManager::get_all_route_settings() {
    return read_all_route_settings().value;
}

ReadResult<DbRows> DatabaseManager::read_all_route_settings() {
    std::lock_guard lock(mutex_);
    return fetch_all_checked("SELECT id, route_option, gender, age_group, route_name, "
                             "required_devices, description FROM route_settings "
                             "ORDER BY route_option, gender, age_group, id");
}

WriteResult DatabaseManager::delete_route_setting(std::int64_t setting_id) {
    std::lock_guard lock(mutex_);
    return write_logged("DELETE FROM route_settings WHERE id = ?", {setting_id});
}

// --- settlements -----------------------------------------------------------------------------

DbRows DatabaseManager::get_all_settlements() {
    return read_all_settlements().value;
}

ReadResult<DbRows> DatabaseManager::read_all_settlements() {
    std::lock_guard lock(mutex_);
    return fetch_all_checked(
        "SELECT id, settlement_name FROM settlements ORDER BY settlement_name, id");
}

WriteResult DatabaseManager::add_settlement(const QString& settlement_name) {
    std::lock_guard lock(mutex_);
    // The name is trimmed before it is stored, so " X " is stored as "X". Duplicates are not
    // checked here.
    return insert_logged("INSERT INTO settlements (settlement_name) VALUES (?)",
                         {settlement_name.trimmed()});
}

WriteResult DatabaseManager::delete_settlement(std::int64_t settlement_id) {
    std::lock_guard lock(mutex_);
    return write_logged("DELETE FROM settlements WHERE id = ?", {settlement_id});
}

// --- start groups ----------------------------------------------------------------------------

WriteResult DatabaseManager::add_start_group(const QString& group_name, const QString& start_time,
                                             const QString& control_start_time,
                                             const QString& participants_json) {
    std::lock_guard lock(mutex_);
    // age_groups and settlements are fixed to empty JSON arrays; only participants takes the
    // caller's JSON text.
    return insert_logged("INSERT INTO start_groups (group_name, start_time, control_start_time, "
                         "age_groups, settlements, participants) "
                         "VALUES (?, ?, ?, '[]', '[]', ?)",
                         {group_name, start_time, control_start_time, participants_json});
}

WriteResult DatabaseManager::update_start_group(std::int64_t group_id, const QString& group_name,
                                                const QString& start_time,
                                                const QString& control_start_time,
                                                const QString& participants_json) {
    std::lock_guard lock(mutex_);
    // Only these four columns change; age_groups and settlements keep whatever they held.
    return write_logged("UPDATE start_groups SET group_name = ?, start_time = ?, "
                        "control_start_time = ?, participants = ? WHERE id = ?",
                        {group_name, start_time, control_start_time, participants_json, group_id});
}

WriteResult DatabaseManager::delete_start_group(std::int64_t group_id) {
    std::lock_guard lock(mutex_);
    return write_logged("DELETE FROM start_groups WHERE id = ?", {group_id});
}

DbRows DatabaseManager::get_all_start_groups() {
    return read_all_start_groups().value;
}

ReadResult<DbRows> DatabaseManager::read_all_start_groups() {
    std::lock_guard lock(mutex_);
    // ORDER BY created_at names the formatted column, so the order is that of the
    // dd.mm.YYYY text, as the start-group screens expect.
    return fetch_all_checked("SELECT id, group_name, start_time, participants, "
                             "strftime('%d.%m.%Y %H:%M', created_at) AS created_at "
                             "FROM start_groups ORDER BY created_at DESC, id");
}

std::optional<DbRow> DatabaseManager::get_start_group(std::int64_t group_id) {
    return read_start_group(group_id).value;
}

ReadResult<std::optional<DbRow>> DatabaseManager::read_start_group(std::int64_t group_id) {
    std::lock_guard lock(mutex_);
    // These are the same columns as kReadStartGroup, so this row matches what the rewrite
    // callbacks receive.
    return lookup_row_checked("SELECT group_name, start_time, control_start_time, participants "
                              "FROM start_groups WHERE id = ?",
                              {group_id},
                              QStringLiteral("Грешка при получаване на стартова група: "));
}

// Both callbacks receive rows read inside the transaction. new_target returns the target's new
// participants text. new_source returns the source's new text, or nullopt to leave that source
// unwritten. The target is written before any source, and a missing target writes nothing and
// yields nullopt.
std::optional<WriteResult> DatabaseManager::move_start_group_participants(
    std::int64_t target_id, const std::function<QString(const DbRow& target)>& new_target,
    const std::vector<std::int64_t>& source_ids,
    const std::function<std::optional<QString>(std::int64_t source_id, const DbRow& source)>&
        new_source) {
    std::lock_guard lock(mutex_);
    bool target_found = false;
    const WriteResult result = in_transaction([&] {
        const std::optional<DbRow> target = run(kReadStartGroup, {target_id}, Mode::One).row;
        if (!target) {
            return;
        }
        target_found = true;
        // Keeps the stored name and both times, row[0] to row[2], and replaces only the
        // participants text.
        const auto write_back = [this](std::int64_t id, const DbRow& row, const QString& text) {
            run(kWriteStartGroup, {row[0], row[1], row[2], text, id}, Mode::Write);
        };
        write_back(target_id, *target, new_target(*target));
        for (const std::int64_t source_id : source_ids) {
            // Skipping the target's own id keeps it from being read back and written a second time
            // as a source.
            if (source_id == target_id) {
                continue;
            }
            const std::optional<DbRow> source = run(kReadStartGroup, {source_id}, Mode::One).row;
            if (!source) {
                // A source that no longer exists is skipped, so the move still commits for the
                // others.
                continue;
            }
            if (const std::optional<QString> text = new_source(source_id, *source)) {
                write_back(source_id, *source, *text);
            }
        }
    });
    return group_write_outcome(result, target_found,
                               QStringLiteral("Грешка при преместване на участници: %1"));
}

std::optional<WriteResult> DatabaseManager::rewrite_start_group(
    std::int64_t group_id,
    const std::function<std::optional<StartGroup>(const DbRow& stored)>& rewrite) {
    std::lock_guard lock(mutex_);
    bool found = false;
    const WriteResult result = in_transaction([&] {
        const std::optional<DbRow> stored = run(kReadStartGroup, {group_id}, Mode::One).row;
        if (!stored) {
            return;
        }
        found = true;
        // The callback returns the whole group to store, or nullopt to leave the stored row
        // untouched. All four columns are written from the returned group.
        if (const std::optional<StartGroup> group = rewrite(*stored)) {
            run(kWriteStartGroup,
                {group->group_name, group->start_time, group->control_start_time,
                 group->participants, group_id},
                Mode::Write);
        }
    });
    return group_write_outcome(result, found,
                               QStringLiteral("Грешка при промяна на стартова група: %1"));
}

// --- saved lists -----------------------------------------------------------------------------

WriteResult DatabaseManager::save_list(const QString& list_name, const QString& list_data) {
    std::lock_guard lock(mutex_);
    // There is no check on the name, so saving the same name twice keeps two lists.
    return insert_logged("INSERT INTO saved_lists (list_name, list_data) VALUES (?, ?)",
                         {list_name, list_data});
}

DbRows DatabaseManager::get_saved_lists() {
    return read_saved_lists().value;
}

ReadResult<DbRows> DatabaseManager::read_saved_lists() {
    std::lock_guard lock(mutex_);
    // Lists come back newest first, with id breaking ties.
    return fetch_all_checked(
        "SELECT id, list_name, created_at FROM saved_lists ORDER BY created_at DESC, id");
}

std::optional<QString> DatabaseManager::get_list_data(std::int64_t list_id) {
    return read_list_data(list_id).value;
}

ReadResult<std::optional<QString>> DatabaseManager::read_list_data(std::int64_t list_id) {
    std::lock_guard lock(mutex_);
    const auto read =
        lookup_row_checked("SELECT list_data FROM saved_lists WHERE id = ?", {list_id},
                           QStringLiteral("Грешка при получаване на данни от списък: "));
    if (!read) {
        return ReadResult<std::optional<QString>>::failure(read.error);
    }
    const std::optional<DbRow>& row = read.value;
    // A missing list and a NULL list_data both give success with nullopt, so callers cannot tell
    // the two apart; only a read error is a failure.
    if (!row || (*row)[0].is_null()) {
        return ReadResult<std::optional<QString>>::success(std::nullopt);
    }
    return ReadResult<std::optional<QString>>::success((*row)[0].to_text());
}

} // namespace tarvik
