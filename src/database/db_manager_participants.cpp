// Participants, check-ins, synchronisation records and devices.

#include "base/console.h"
#include "database/busy_wait_limit.h"
#include "database/db_manager.h"
#include "database/sql_transaction.h"
#include "database/store_error.h"

#include <SQLiteCpp/Database.h>
#include <mutex>

namespace tarvik {

namespace {

// Column list shared by every participant SELECT in this file, so rows from read_user_by_card,
// read_all_users and read_users_by_filters carry the same positions; callers that index a row by
// number depend on this order.
const std::string kUserColumns = "id, card_uid, name, surname, family, gender, age_group, "
                                 "settlement, start_number, registration_date";

// Column list shared by the check-in reads, so changing its order moves the position at which
// every caller finds each field.
const std::string kCheckinColumns =
    "id, card_uid, device_id, checkin_time, checkin_timestamp, route_option, time_in_seconds, "
    "unix_time, raw_data, block_number, checkpoint_type, device_description, "
    "is_start_checkpoint, is_final_checkpoint, is_intermediate_final, is_mandatory";

// Pads to at least two digits and never truncates: 7 gives "07", 42 stays "42" and 123 stays
// "123".
QString two_digits(std::int64_t number) {
    return QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0'));
}

// H:MM:SS from device seconds; hours are not wrapped at 24.
QString time_text_from_seconds(std::int64_t seconds) {
    // Example: 3725 seconds gives 3725 / 3600 = 1, 3725 % 3600 / 60 = 2 and 3725 % 60 = 5, so
    // "01:02:05". save_checkin rejects negative seconds before this runs, so the remainders here
    // are never negative.
    return two_digits(seconds / 3600) + QLatin1Char(':') + two_digits(seconds % 3600 / 60) +
           QLatin1Char(':') + two_digits(seconds % 60);
}

// Description and the three checkpoint kinds stored with a check-in. The values come first from
// the devices table or the fixed-id fallback, and the card's type letter may then raise one flag.
struct CheckinFlags {
    QString description;
    bool is_start = false;
    bool is_final = false;
    bool is_intermediate = false;
};

// A device row is read by position in the order of the SELECT in save_checkin_steps: description,
// start, final, intermediate. Without a row, the description names the id and the kind comes from
// fixed ids: 13 marks start, 15 final and 14 intermediate, while any other id gets no flag.
CheckinFlags flags_of_device(const std::optional<DbRow>& device, std::int64_t device_id) {
    if (!device) {
        return {QStringLiteral("Устройство %1").arg(device_id), device_id == 13, device_id == 15,
                device_id == 14};
    }
    const DbRow& row = *device;
    return {row[0].to_text(), row[1].to_bool(), row[2].to_bool(), row[3].to_bool()};
}

// The type letter only ever sets a flag; the first matching letter wins.
void apply_type_letter(CheckinFlags& flags, const QString& letter, std::int64_t device_id) {
    // Flags are only set, never cleared. A device already marked final stays final under letter
    // "S", so two flags can end up true. Device 14 marks intermediate only when the letter is
    // neither "S" nor "F". Any other letter on any other device leaves the device's own
    // description in place.
    if (letter == QLatin1String("S")) {
        flags.is_start = true;
        flags.description = QStringLiteral("Устройство за старт (13)");
    } else if (letter == QLatin1String("F")) {
        flags.is_final = true;
        flags.description = QStringLiteral("Устройство за финал (15)");
    } else if (letter == QLatin1String("I") || device_id == 14) {
        flags.is_intermediate = true;
        flags.description = QStringLiteral("Устройство за междинен финал (14)");
    }
}

// Lets an update leave a flag out. A missing key writes the fallback flag, while a present key
// passes the row's stored value through unchanged.
DbValue flag_or(const DbRow& data, const char* name, bool fallback) {
    const QString key = QString::fromLatin1(name);
    return data.contains(key) ? data[key] : DbValue::flag(fallback);
}

} // namespace

// --- participants ----------------------------------------------------------------------------

WriteResult DatabaseManager::add_user(const User& user) {
    // id and registration_date are not bound here, so the table supplies them.
    std::lock_guard lock(mutex_);
    return insert_logged("INSERT INTO users (card_uid, name, surname, family, gender, age_group, "
                         "settlement, start_number) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                         {user.card_uid, user.name, user.surname, user.family, user.gender,
                          user.age_group, user.settlement, user.start_number});
}

WriteResult DatabaseManager::update_user(std::int64_t user_id, const DbRow& user_data) {
    std::lock_guard lock(mutex_);
    // A participant removed meanwhile (a saved list loaded during an edit) takes no update: the
    // operator must hear that the edit went nowhere.
    return update_one_logged("UPDATE users SET name = ?, surname = ?, family = ?, gender = ?, "
                             "age_group = ?, settlement = ?, start_number = ? WHERE id = ?",
                             {user_data.value("name"), user_data.value("surname"),
                              user_data.value("family"), user_data.value("gender"),
                              user_data.value("age_group"), user_data.value("settlement"),
                              user_data.value("start_number"), user_id},
                             QStringLiteral("Потребителят не е намерен!"));
}

WriteResult DatabaseManager::delete_user(std::int64_t user_id) {
    std::lock_guard lock(mutex_);
    // The card is fetched first because check-ins and sync records are keyed by card, not by
    // participant id. A failure of this lookup is thrown to the caller as DatabaseError, while a
    // failure inside the transaction comes back as a result.
    std::optional<DbRow> found;
    try {
        found = run("SELECT card_uid FROM users WHERE id = ?", {user_id}, Mode::One).row;
    } catch (const std::exception& error) {
        throw DatabaseError(store_error_text(error, db_path));
    }
    // An unknown id gives an empty card, so only the participants DELETE runs, and it matches
    // nothing. A participant whose card text is empty also skips the two card deletes.
    const QString card_uid = found ? (*found)[0].to_text() : QString();
    // One transaction: a participant never stays without the check-ins that were deleted, nor
    // goes while its card's rows stay behind.
    const WriteResult result = in_transaction([&] {
        if (!card_uid.isEmpty()) {
            run("DELETE FROM checkins WHERE card_uid = ?", {card_uid}, Mode::Write);
            run("DELETE FROM sync_history WHERE card_uid = ?", {card_uid}, Mode::Write);
        }
        // The participant row goes last, after its card's rows, all within the same transaction.
        run("DELETE FROM users WHERE id = ?", {user_id}, Mode::Write);
    });
    // The failure is printed here, and the result is returned to the caller whether or not it
    // failed.
    if (!result.ok) {
        Console::print(QStringLiteral("Грешка при изпълнение на заявка: %1").arg(result.error));
    }
    return result;
}

// Drops the error, so a failed read and a missing card both come back as no row.
std::optional<DbRow> DatabaseManager::get_user_by_card(const QString& card_uid) {
    return read_user_by_card(card_uid).value;
}

DbRows DatabaseManager::get_all_users() {
    // Drops the error, so a failed read comes back as an empty list.
    return read_all_users().value;
}

ReadResult<std::optional<DbRow>> DatabaseManager::read_user_by_card(const QString& card_uid) {
    std::lock_guard lock(mutex_);
    return fetch_one_checked("SELECT " + kUserColumns + " FROM users WHERE card_uid = ?",
                             {card_uid});
}

ReadResult<DbRows> DatabaseManager::read_all_users() {
    std::lock_guard lock(mutex_);
    return fetch_all_checked("SELECT " + kUserColumns +
                             " FROM users ORDER BY registration_date DESC, id");
}

ReadResult<QStringList> DatabaseManager::read_registered_settlements() {
    std::lock_guard lock(mutex_);
    // There is no ORDER BY, so the settlements come back in whatever order SQLite yields them.
    const ReadResult<DbRows> rows = fetch_all_checked("SELECT DISTINCT settlement FROM users");
    if (!rows) {
        return ReadResult<QStringList>::failure(rows.error);
    }
    QStringList settlements;
    for (const DbRow& row : rows.value) {
        settlements.append(row[0].to_text());
    }
    return ReadResult<QStringList>::success(std::move(settlements));
}

DbRows DatabaseManager::get_users_by_filters(std::optional<int> age_group,
                                             std::optional<QString> gender,
                                             std::optional<QString> settlement) {
    return read_users_by_filters(age_group, std::move(gender), std::move(settlement)).value;
}

ReadResult<DbRows> DatabaseManager::read_users_by_filters(std::optional<int> age_group,
                                                          std::optional<QString> gender,
                                                          std::optional<QString> settlement) {
    std::lock_guard lock(mutex_);
    // "WHERE 1 = 1" lets each filter be appended with AND whichever filters came before. With no
    // filter set, every participant is returned.
    std::string sql = "SELECT " + kUserColumns + " FROM users WHERE 1 = 1";
    QueryParams params;
    if (age_group) {
        sql += " AND age_group = ?";
        // Parameters are pushed in the same order as their placeholders are appended, which keeps
        // the binding aligned for any combination of filters.
        params.emplace_back(*age_group);
    }
    if (gender) {
        sql += " AND gender = ?";
        params.emplace_back(*gender);
    }
    if (settlement) {
        sql += " AND settlement = ?";
        params.emplace_back(*settlement);
    }
    // id ends the ordering, so participants with equal number and names still come back in a
    // stable order.
    sql += " ORDER BY start_number, family, name, id";
    return fetch_all_checked(sql, params);
}

// --- check-ins -------------------------------------------------------------------------------

WriteResult DatabaseManager::save_checkin(const QString& card_uid, std::int64_t device_id,
                                          std::int64_t time_seconds, const CardInfo& card_info,
                                          int option,
                                          std::optional<std::chrono::milliseconds> busy_timeout) {
    // Input is checked before any lock is taken, so a bad call never waits. The empty card is
    // tested first, so a call with an empty card and negative seconds reports the empty card.
    if (card_uid.isEmpty() || time_seconds < 0) {
        return WriteResult::failure(card_uid.isEmpty() ? QStringLiteral("празен номер на карта")
                                                       : QStringLiteral("отрицателни секунди"));
    }
    std::unique_lock<std::recursive_timed_mutex> turn(mutex_, std::defer_lock);
    // With a busy_timeout, this waits at most that long for mutex_. If the wait times out, it
    // returns the busy text without touching the database.
    if (busy_timeout && !turn.try_lock_for(*busy_timeout)) {
        return WriteResult::failure(own_operation_busy_text());
    }
    // Declared before the transaction, so it is destroyed after the transaction.
    const BusyWaitLimit limit(mutex_, conn_, busy_timeout, busy_timeout_);
    try {
        // Every step runs inside one transaction. An exception from any step skips commit and
        // lands in the catch below.
        SqlTransaction transaction(database());
        save_checkin_steps(card_uid, device_id, time_seconds, card_info, option);
        transaction.commit();
        return WriteResult::success();
    } catch (const std::exception& error) {
        // The check-in recorder tries the write again by itself: no advice to try again.
        const QString text = store_wait_text(error, db_path);
        // The card, device and seconds are printed so a failed write can be matched to the reading
        // that caused it.
        Console::print(QStringLiteral("Грешка при запис на чекване: %1").arg(text));
        Console::print_error(QStringLiteral("  карта %1, устройство %2, секунди %3")
                                 .arg(card_uid)
                                 .arg(device_id)
                                 .arg(time_seconds));
        return WriteResult::failure(text);
    }
}

void DatabaseManager::save_checkin_steps(const QString& card_uid, std::int64_t device_id,
                                         std::int64_t time_seconds, const CardInfo& card_info,
                                         int option) {
    // The card's own time text wins. Only when that text is empty is it built from the device
    // seconds.
    QString time_text = card_info.checkin_time;
    if (time_text.isEmpty()) {
        time_text = time_text_from_seconds(time_seconds);
    }
    const std::int64_t unix_time = card_info.unix_time_or_zero();
    const QString letter = card_info.checkpoint_type_or_c();

    // The device row is read inside the same transaction. Its column order is the one
    // flags_of_device reads by position.
    const auto device = run("SELECT description, is_start_device, is_final_device, "
                            "is_intermediate_final FROM devices WHERE device_id = ?",
                            {device_id}, Mode::One)
                            .row;
    CheckinFlags flags = flags_of_device(device, device_id);
    apply_type_letter(flags, letter, device_id);

    // This is the same key as check_existing_checkin, and ORDER BY id LIMIT 1 picks the oldest row
    // if duplicates exist, so a repeated reading updates that row instead of adding another.
    const auto existing = run("SELECT id, time_in_seconds FROM checkins WHERE card_uid = ? AND "
                              "device_id = ? AND route_option = ? ORDER BY id LIMIT 1",
                              {card_uid, device_id, option}, Mode::One)
                              .row;
    if (existing) {
        const DbValue& stored = (*existing)[1];
        // The row is rewritten only if the stored seconds are NULL, the seconds differ, or the
        // card carries a positive unix time. Example: stored 600, new 600 and unix 0 writes
        // nothing, so the old checkin_timestamp stays. The same seconds with unix 5 rewrites the
        // row.
        if (stored.is_null() || stored.to_int() != time_seconds || unix_time > 0) {
            run("UPDATE checkins SET checkin_time = ?, time_in_seconds = ?, unix_time = ?, "
                "raw_data = ?, block_number = ?, checkpoint_type = ?, device_description = ?, "
                "is_start_checkpoint = ?, is_final_checkpoint = ?, is_intermediate_final = ?, "
                "is_mandatory = 1, checkin_timestamp = CURRENT_TIMESTAMP WHERE id = ?",
                {time_text, time_seconds, unix_time, card_info.raw_data,
                 card_info.block_number_or_zero(), letter, flags.description,
                 DbValue::flag(flags.is_start), DbValue::flag(flags.is_final),
                 DbValue::flag(flags.is_intermediate), (*existing)[0]},
                Mode::Write);
        }
        // An existing row never leads to an insert, whether or not it was rewritten.
        return;
    }
    // checkin_timestamp is not bound, and is_mandatory is fixed to 1, as in the update above.
    run("INSERT INTO checkins (card_uid, device_id, checkin_time, route_option, "
        "time_in_seconds, unix_time, raw_data, block_number, checkpoint_type, "
        "device_description, is_start_checkpoint, is_final_checkpoint, is_intermediate_final, "
        "is_mandatory) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1)",
        {card_uid, device_id, time_text, option, time_seconds, unix_time, card_info.raw_data,
         card_info.block_number_or_zero(), letter, flags.description, DbValue::flag(flags.is_start),
         DbValue::flag(flags.is_final), DbValue::flag(flags.is_intermediate)},
        Mode::Write);
}

DbRows DatabaseManager::get_checkins_by_card(const QString& card_uid, std::optional<int> option) {
    return read_checkins_by_card(card_uid, option).value;
}

ReadResult<DbRows> DatabaseManager::read_checkins_by_card(const QString& card_uid,
                                                          std::optional<int> option) {
    std::lock_guard lock(mutex_);
    // No option, or option 0, returns the card's check-ins for every route option. Both branches
    // order by seconds, then id.
    if (!option || *option == 0) {
        return fetch_all_checked(
            "SELECT " + kCheckinColumns +
                " FROM checkins WHERE card_uid = ? ORDER BY time_in_seconds, id",
            {card_uid});
    }
    return fetch_all_checked("SELECT " + kCheckinColumns +
                                 " FROM checkins WHERE card_uid = ? AND route_option = ? "
                                 "ORDER BY time_in_seconds, id",
                             {card_uid, *option});
}

ReadResult<std::int64_t> DatabaseManager::count_checkins_by_card(const QString& card_uid) {
    std::lock_guard lock(mutex_);
    const ReadResult<std::optional<DbRow>> read =
        fetch_one_checked("SELECT COUNT(*) FROM checkins WHERE card_uid = ?", {card_uid});
    if (!read) {
        return ReadResult<std::int64_t>::failure(read.error);
    }
    // COUNT(*) always yields exactly one row, so read.value holds a row whenever the read
    // succeeded.
    return ReadResult<std::int64_t>::success((*read.value)[0].to_int());
}

DbRows DatabaseManager::get_checkins_for_route(const QString& card_uid, int option) {
    // Because it forwards the option unchanged, option 0 returns every route option, not only
    // route 0.
    return get_checkins_by_card(card_uid, option);
}

DbRows DatabaseManager::get_all_checkins_for_route(int option) {
    return read_all_checkins_for_route(option).value;
}

ReadResult<DbRows> DatabaseManager::read_all_checkins_for_route(int option) {
    std::lock_guard lock(mutex_);
    // Ordering by card first keeps each card's check-ins together in time order.
    return fetch_all_checked("SELECT " + kCheckinColumns +
                                 " FROM checkins WHERE route_option = ? "
                                 "ORDER BY card_uid, time_in_seconds, id",
                             {option});
}

WriteResult DatabaseManager::add_checkin(const Checkin& checkin) {
    std::lock_guard lock(mutex_);
    // Every column comes from the struct, including is_mandatory, unlike save_checkin, which fixes
    // it to 1. There is no check for an existing row with the same card, device and option.
    return insert_logged(
        "INSERT INTO checkins (card_uid, device_id, checkin_time, route_option, "
        "time_in_seconds, unix_time, raw_data, block_number, checkpoint_type, "
        "device_description, is_start_checkpoint, is_final_checkpoint, is_intermediate_final, "
        "is_mandatory) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {checkin.card_uid, checkin.device_id, checkin.checkin_time, checkin.route_option,
         checkin.time_in_seconds, checkin.unix_time, checkin.raw_data, checkin.block_number,
         checkin.checkpoint_type, checkin.device_description,
         DbValue::flag(checkin.is_start_checkpoint), DbValue::flag(checkin.is_final_checkpoint),
         DbValue::flag(checkin.is_intermediate_final), DbValue::flag(checkin.is_mandatory)});
}

WriteResult DatabaseManager::update_checkin(std::int64_t checkin_id, const DbRow& data) {
    std::lock_guard lock(mutex_);
    // An id with no row updates nothing: that is no success.
    return update_one_logged(
        "UPDATE checkins SET checkin_time = ?, time_in_seconds = ?, unix_time = ?, raw_data = ?, "
        "block_number = ?, checkpoint_type = ?, device_description = ?, is_start_checkpoint = ?, "
        "is_final_checkpoint = ?, is_intermediate_final = ?, is_mandatory = ?, "
        "checkin_timestamp = CURRENT_TIMESTAMP WHERE id = ?",
        {data.value("checkin_time"), data.value("time_in_seconds"), data.value("unix_time"),
         data.value("raw_data"), data.value("block_number"), data.value("checkpoint_type"),
         data.value("device_description"), flag_or(data, "is_start_checkpoint", false),
         flag_or(data, "is_final_checkpoint", false), flag_or(data, "is_intermediate_final", false),
         flag_or(data, "is_mandatory", true), checkin_id},
        QStringLiteral("Чекването не е намерено!"));
}

std::optional<DbRow> DatabaseManager::check_existing_checkin(const QString& card_uid,
                                                             std::int64_t device_id, int option) {
    std::lock_guard lock(mutex_);
    // This is the same key and oldest-row choice that save_checkin_steps uses to decide between
    // update and insert.
    return lookup_row("SELECT id, time_in_seconds FROM checkins WHERE card_uid = ? AND "
                      "device_id = ? AND route_option = ? ORDER BY id LIMIT 1",
                      {card_uid, device_id, option},
                      QStringLiteral("Грешка при проверка на чекване: "));
}

// --- synchronisation records -----------------------------------------------------------------

DbRows DatabaseManager::get_checkin_sync_records(const QString& card_uid) {
    return read_checkin_sync_records(card_uid).value;
}

ReadResult<DbRows> DatabaseManager::read_checkin_sync_records(const QString& card_uid) {
    std::lock_guard lock(mutex_);
    // Only check-ins with a positive unix time are returned; those stored with zero are left out.
    return fetch_all_checked("SELECT device_id, time_in_seconds, unix_time FROM checkins "
                             "WHERE card_uid = ? AND unix_time > 0 ORDER BY time_in_seconds, id",
                             {card_uid});
}

WriteResult DatabaseManager::add_sync_record(const SyncHistory& record) {
    std::lock_guard lock(mutex_);
    // sync_epoch is taken from clock_ at insert time, not from the record.
    const std::int64_t now = clock_.now().toSecsSinceEpoch();
    return insert_logged(
        "INSERT INTO sync_history (card_uid, device_id, unix_time, "
        "device_seconds, sync_epoch) VALUES (?, ?, ?, ?, ?)",
        {record.card_uid, record.device_id, record.unix_time, record.device_seconds, now});
}

DbRows DatabaseManager::get_sync_history(const QString& card_uid) {
    std::lock_guard lock(mutex_);
    // Unlike the read_ methods, this returns rows directly, with no ReadResult for the caller to
    // inspect.
    return fetch_all_logged("SELECT device_id, unix_time, device_seconds FROM sync_history "
                            "WHERE card_uid = ? ORDER BY device_seconds, id",
                            {card_uid});
}

// --- devices ---------------------------------------------------------------------------------

std::optional<DbRow> DatabaseManager::get_device_info(std::int64_t device_id) {
    std::lock_guard lock(mutex_);
    // This adds device_type as a fifth column after the four that save_checkin_steps reads.
    return lookup_row("SELECT description, is_start_device, is_final_device, "
                      "is_intermediate_final, device_type FROM devices WHERE device_id = ?",
                      {device_id},
                      QStringLiteral("Грешка при получаване на информация за устройство: "));
}

WriteResult DatabaseManager::update_device_com_port(std::int64_t device_id,
                                                    const QString& com_port) {
    std::lock_guard lock(mutex_);
    // Unlike update_user, no not-found text is passed, so an unknown device id goes through the
    // plain write path.
    return write_logged("UPDATE devices SET com_port = ? WHERE device_id = ?",
                        {com_port, device_id});
}

DbRows DatabaseManager::get_all_devices() {
    std::lock_guard lock(mutex_);
    // Devices come back in route order, with id breaking ties.
    return fetch_all_logged("SELECT device_id, device_type, com_port, description, is_active, "
                            "is_start_device, is_final_device, is_intermediate_final, "
                            "route_order FROM devices ORDER BY route_order, id");
}

} // namespace tarvik
