/*
 * Converts each stored record type to and from a DbRow keyed by its table's column names.
 * from_dict reads through lenient helpers: a missing column and a null column both give the
 * field's fallback, and numbers stored as text, or text stored where a number is expected, are
 * converted instead of refused. Each to_dict names every column of its table, writes flags as 1 or
 * 0, and writes unset optionals as null. A StartGroup's participants text holds a JSON array of
 * objects, which get_participants decodes into rows.
 */
#include "database/models.h"

#include "device_list.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QVariant>
#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace tarvik {

namespace {

// Null and a missing column both give the fallback. An empty text stays empty, so fallbacks such
// as "N/A" apply only to null.
QString text_of(const DbRow& data, const char* name, const QString& fallback = {}) {
    const DbValue value = data.value(QString::fromLatin1(name));
    return value.is_null() ? fallback : value.to_text();
}

// A missing column, a null, and text that is not an integer all give the fallback; a real number
// is truncated.
std::int64_t int_of(const DbRow& data, const char* name, std::int64_t fallback = 0) {
    return data.value(QString::fromLatin1(name)).to_int(fallback);
}

// A null takes the given fallback, whereas to_bool would read it as false. Text such as "yes"
// reads as false, since it is not an integer.
bool flag_of(const DbRow& data, const char* name, bool fallback) {
    const DbValue value = data.value(QString::fromLatin1(name));
    return value.is_null() ? fallback : value.to_bool();
}

// Gives nothing for null and for anything that does not read as an integer, so an id stored as
// "abc" leaves the field unset.
std::optional<std::int64_t> optional_int_of(const DbRow& data, const char* name) {
    return data.value(QString::fromLatin1(name)).to_optional_int();
}

std::optional<QString> optional_text_of(const DbRow& data, const char* name) {
    return data.value(QString::fromLatin1(name)).to_optional_text();
}

// Booleans become the 1 and 0 flags. Nested arrays and objects are kept as compact JSON text, and
// JSON null becomes a null value.
DbValue json_to_value(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::Bool:
        return DbValue::flag(value.toBool());
    case QJsonValue::Double: {
        // A whole number written without a fraction is held as the integer it is; read through
        // a double, start numbers past 2^53 would change.
        const QVariant held = value.toVariant();
        if (held.typeId() == QMetaType::LongLong) {
            return DbValue(static_cast<std::int64_t>(held.toLongLong()));
        }
        const double number = value.toDouble();
        // Beyond this range the cast would be undefined.
        if (std::fabs(number) < 9.2e18 && std::floor(number) == number) {
            return DbValue(static_cast<std::int64_t>(number));
        }
        return DbValue(number);
    }
    case QJsonValue::String:
        return DbValue(value.toString());
    case QJsonValue::Array:
    case QJsonValue::Object:
        // Wraps the nested value in a document again, because toJson writes whole documents only.
        return DbValue(
            QString::fromUtf8(QJsonDocument(value.isArray() ? QJsonDocument(value.toArray())
                                                            : QJsonDocument(value.toObject()))
                                  .toJson(QJsonDocument::Compact)));
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return {};
}

} // namespace

// With no surname this gives "name family"; otherwise all three parts, separated by single spaces.
// An empty part still leaves its separating space.
QString User::full_name() const {
    if (!surname.isEmpty()) {
        return name + QLatin1Char(' ') + surname + QLatin1Char(' ') + family;
    }
    return name + QLatin1Char(' ') + family;
}

// age_group reads as 0 when it is missing or unreadable, while start_number and id stay unset in
// that case.
User User::from_dict(const DbRow& data) {
    User user(text_of(data, "card_uid"), text_of(data, "name"));
    user.surname = text_of(data, "surname");
    user.family = text_of(data, "family");
    user.gender = text_of(data, "gender");
    user.age_group = static_cast<int>(int_of(data, "age_group"));
    user.settlement = text_of(data, "settlement");
    user.start_number = optional_int_of(data, "start_number");
    user.id = optional_int_of(data, "id");
    user.registration_date = optional_text_of(data, "registration_date");
    return user;
}

// Unset id, start_number and registration_date are written as null.
DbRow User::to_dict() const {
    return {{"id", id},
            {"card_uid", card_uid},
            {"name", name},
            {"surname", surname},
            {"family", family},
            {"gender", gender},
            {"age_group", age_group},
            {"settlement", settlement},
            {"start_number", start_number},
            {"registration_date", registration_date}};
}

// The flag fallbacks match the devices table defaults: is_active is true and the other flags are
// false. device_type and com_port take their fallbacks only when the column is null.
Device Device::from_dict(const DbRow& data) {
    Device device(int_of(data, "device_id"));
    device.device_type = text_of(data, "device_type", QStringLiteral("Device Writes"));
    device.com_port = text_of(data, "com_port", QStringLiteral("N/A"));
    device.description = text_of(data, "description");
    device.is_active = flag_of(data, "is_active", true);
    device.last_sync_time = optional_text_of(data, "last_sync_time");
    device.is_start_device = flag_of(data, "is_start_device", false);
    device.is_final_device = flag_of(data, "is_final_device", false);
    device.is_intermediate_final = flag_of(data, "is_intermediate_final", false);
    device.route_order = static_cast<int>(int_of(data, "route_order"));
    device.id = optional_int_of(data, "id");
    return device;
}

// Each flag is written as 1 or 0 through DbValue::flag.
DbRow Device::to_dict() const {
    return {{"id", id},
            {"device_id", device_id},
            {"device_type", device_type},
            {"com_port", com_port},
            {"description", description},
            {"is_active", DbValue::flag(is_active)},
            {"last_sync_time", last_sync_time},
            {"is_start_device", DbValue::flag(is_start_device)},
            {"is_final_device", DbValue::flag(is_final_device)},
            {"is_intermediate_final", DbValue::flag(is_intermediate_final)},
            {"route_order", route_order}};
}

Checkin Checkin::from_dict(const DbRow& data) {
    Checkin checkin(text_of(data, "card_uid"), int_of(data, "device_id"),
                    text_of(data, "checkin_time"));
    // The fallback of 1 matches the column default, as do the fallbacks for is_mandatory (true)
    // and checkpoint_type ("C") below.
    checkin.route_option = static_cast<int>(int_of(data, "route_option", 1));
    checkin.time_in_seconds = int_of(data, "time_in_seconds");
    checkin.unix_time = int_of(data, "unix_time");
    checkin.raw_data = text_of(data, "raw_data");
    checkin.block_number = int_of(data, "block_number");
    checkin.checkpoint_type = text_of(data, "checkpoint_type", QStringLiteral("C"));
    checkin.device_description = text_of(data, "device_description");
    checkin.is_start_checkpoint = flag_of(data, "is_start_checkpoint", false);
    checkin.is_final_checkpoint = flag_of(data, "is_final_checkpoint", false);
    checkin.is_intermediate_final = flag_of(data, "is_intermediate_final", false);
    checkin.is_mandatory = flag_of(data, "is_mandatory", true);
    checkin.id = optional_int_of(data, "id");
    checkin.checkin_timestamp = optional_text_of(data, "checkin_timestamp");
    return checkin;
}

// The entries follow the checkins table's column order.
DbRow Checkin::to_dict() const {
    return {{"id", id},
            {"card_uid", card_uid},
            {"device_id", device_id},
            {"checkin_time", checkin_time},
            {"checkin_timestamp", checkin_timestamp},
            {"route_option", route_option},
            {"time_in_seconds", time_in_seconds},
            {"unix_time", unix_time},
            {"raw_data", raw_data},
            {"block_number", block_number},
            {"checkpoint_type", checkpoint_type},
            {"device_description", device_description},
            {"is_start_checkpoint", DbValue::flag(is_start_checkpoint)},
            {"is_final_checkpoint", DbValue::flag(is_final_checkpoint)},
            {"is_intermediate_final", DbValue::flag(is_intermediate_final)},
            {"is_mandatory", DbValue::flag(is_mandatory)}};
}

// A missing or unreadable control_time reads as 0.
ControlTime ControlTime::from_dict(const DbRow& data) {
    ControlTime control(static_cast<int>(int_of(data, "age_group")), text_of(data, "gender"),
                        static_cast<int>(int_of(data, "control_time")),
                        text_of(data, "description"));
    control.id = optional_int_of(data, "id");
    return control;
}

DbRow ControlTime::to_dict() const {
    return {{"id", id},
            {"age_group", age_group},
            {"gender", gender},
            {"control_time", control_time},
            {"description", description}};
}

std::vector<std::int64_t> RouteSetting::get_devices_list() const {
    return read_device_list(required_devices).ids;
}

// A null required_devices gives an empty text.
RouteSetting RouteSetting::from_dict(const DbRow& data) {
    RouteSetting route(static_cast<int>(int_of(data, "route_option")), text_of(data, "gender"),
                       text_of(data, "route_name"), text_of(data, "required_devices"));
    route.age_group = static_cast<int>(int_of(data, "age_group"));
    route.description = text_of(data, "description");
    route.id = optional_int_of(data, "id");
    return route;
}

// Here age_group comes after required_devices, unlike its place in the route_settings table, so
// read this row by column name rather than by position.
DbRow RouteSetting::to_dict() const {
    return {{"id", id},
            {"route_option", route_option},
            {"gender", gender},
            {"route_name", route_name},
            {"required_devices", required_devices},
            {"age_group", age_group},
            {"description", description}};
}

Settlement Settlement::from_dict(const DbRow& data) {
    Settlement settlement(text_of(data, "settlement_name"));
    settlement.id = optional_int_of(data, "id");
    return settlement;
}

DbRow Settlement::to_dict() const {
    return {{"id", id}, {"settlement_name", settlement_name}};
}

// An empty text gives no entries, and "[]" gives none either. Input that is not an array of
// objects throws std::invalid_argument instead of returning the entries read up to that point.
DbRows StartGroup::get_participants() const {
    if (participants.isEmpty()) {
        return {};
    }
    // The error struct is value-initialised so that the check below reads a defined error code.
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(participants.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        throw std::invalid_argument("participants are not valid JSON: " +
                                    error.errorString().toStdString());
    }
    // A valid document holding an object or a scalar is turned away, so callers can rely on
    // getting entries.
    if (!document.isArray()) {
        throw std::invalid_argument("participants are not a JSON array");
    }
    DbRows entries;
    for (const QJsonValue& item : document.array()) {
        if (!item.isObject()) {
            throw std::invalid_argument("a participant entry is not a JSON object");
        }
        DbRow entry;
        const QJsonObject object = item.toObject();
        // QJsonObject holds its keys sorted, so each entry's columns come out in key order, not in
        // the order the text wrote them.
        for (auto it = object.begin(); it != object.end(); ++it) {
            // set appends each new name to the entry's own column list, building it one key at a
            // time.
            entry.set(it.key(), json_to_value(it.value()));
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

StartGroup StartGroup::from_dict(const DbRow& data) {
    StartGroup group(text_of(data, "group_name"), text_of(data, "start_time"));
    // The three JSON list columns fall back to "[]" when null, so get_participants on such a group
    // returns no entries instead of throwing.
    group.control_start_time = text_of(data, "control_start_time", QStringLiteral("09:00"));
    group.age_groups = text_of(data, "age_groups", QStringLiteral("[]"));
    group.settlements = text_of(data, "settlements", QStringLiteral("[]"));
    group.participants = text_of(data, "participants", QStringLiteral("[]"));
    group.id = optional_int_of(data, "id");
    group.created_at = optional_text_of(data, "created_at");
    return group;
}

DbRow StartGroup::to_dict() const {
    return {{"id", id},
            {"group_name", group_name},
            {"start_time", start_time},
            {"control_start_time", control_start_time},
            {"age_groups", age_groups},
            {"settlements", settlements},
            {"participants", participants},
            {"created_at", created_at}};
}

SavedList SavedList::from_dict(const DbRow& data) {
    SavedList list(text_of(data, "list_name"), text_of(data, "list_data"));
    list.id = optional_int_of(data, "id");
    list.created_at = optional_text_of(data, "created_at");
    return list;
}

DbRow SavedList::to_dict() const {
    return {
        {"id", id}, {"list_name", list_name}, {"list_data", list_data}, {"created_at", created_at}};
}

// Each numeric field falls back to 0 when it is missing or unreadable.
SyncHistory SyncHistory::from_dict(const DbRow& data) {
    SyncHistory record(text_of(data, "card_uid"), int_of(data, "device_id"),
                       int_of(data, "unix_time"), int_of(data, "device_seconds"),
                       int_of(data, "sync_epoch"));
    record.id = optional_int_of(data, "id");
    record.sync_time = optional_text_of(data, "sync_time");
    return record;
}

DbRow SyncHistory::to_dict() const {
    return {{"id", id},
            {"card_uid", card_uid},
            {"device_id", device_id},
            {"unix_time", unix_time},
            {"device_seconds", device_seconds},
            {"sync_epoch", sync_epoch},
            {"sync_time", sync_time}};
}

} // namespace tarvik
