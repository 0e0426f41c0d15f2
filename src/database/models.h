#pragma once

#include "database/db_row.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace tarvik {

// Plain records mirroring the nine tables. Each converts from a column map (from_dict, absent
// keys taking the record's default) and to one (to_dict: one key per field, id first, flags
// as 1 and 0). Timestamps hold the stored UTC text unchanged.

struct User {
    User() = default;
    User(QString card_uid, QString name) : card_uid(std::move(card_uid)), name(std::move(name)) {}

    QString card_uid;
    QString name;
    QString surname;
    QString family;
    QString gender;
    int age_group = 0;
    QString settlement;
    std::optional<std::int64_t> start_number;
    std::optional<std::int64_t> id;
    std::optional<QString> registration_date;

    // "name surname family", or "name family" when there is no surname; nothing is trimmed.
    QString full_name() const;

    static User from_dict(const DbRow& data);
    DbRow to_dict() const;
};

struct Device {
    Device() = default;
    explicit Device(std::int64_t device_id) : device_id(device_id) {}

    std::int64_t device_id = 0;
    QString device_type = QStringLiteral("Device Writes");
    QString com_port = QStringLiteral("N/A");
    QString description;
    bool is_active = true;
    std::optional<QString> last_sync_time;
    bool is_start_device = false;
    bool is_final_device = false;
    bool is_intermediate_final = false;
    int route_order = 0;
    std::optional<std::int64_t> id;

    static Device from_dict(const DbRow& data);
    DbRow to_dict() const;
};

struct Checkin {
    Checkin() = default;
    Checkin(QString card_uid, std::int64_t device_id, QString checkin_time)
        : card_uid(std::move(card_uid)), device_id(device_id),
          checkin_time(std::move(checkin_time)) {}

    QString card_uid;
    std::int64_t device_id = 0;
    QString checkin_time;
    int route_option = 1;
    std::int64_t time_in_seconds = 0;
    std::int64_t unix_time = 0;
    QString raw_data;
    std::int64_t block_number = 0;
    QString checkpoint_type = QStringLiteral("C");
    QString device_description;
    bool is_start_checkpoint = false;
    bool is_final_checkpoint = false;
    bool is_intermediate_final = false;
    bool is_mandatory = true;
    std::optional<std::int64_t> id;
    std::optional<QString> checkin_timestamp;

    static Checkin from_dict(const DbRow& data);
    DbRow to_dict() const;
};

struct ControlTime {
    ControlTime() = default;
    ControlTime(int age_group, QString gender, int control_time, QString description)
        : age_group(age_group), gender(std::move(gender)), control_time(control_time),
          description(std::move(description)) {}

    int age_group = 0;
    QString gender;
    int control_time = 0; // whole minutes
    QString description;
    std::optional<std::int64_t> id;

    static ControlTime from_dict(const DbRow& data);
    DbRow to_dict() const;
};

struct RouteSetting {
    RouteSetting() = default;
    RouteSetting(int route_option, QString gender, QString route_name, QString required_devices)
        : route_option(route_option), gender(std::move(gender)), route_name(std::move(route_name)),
          required_devices(std::move(required_devices)) {}

    int route_option = 0;
    QString gender;
    QString route_name;
    QString required_devices;
    int age_group = 0;
    QString description;
    std::optional<std::int64_t> id;

    // The device ids of required_devices in course order (see read_device_list); an id too
    // large for 64 bits is skipped.
    std::vector<std::int64_t> get_devices_list() const;

    static RouteSetting from_dict(const DbRow& data);
    DbRow to_dict() const;
};

struct Settlement {
    Settlement() = default;
    explicit Settlement(QString settlement_name) : settlement_name(std::move(settlement_name)) {}

    QString settlement_name;
    std::optional<std::int64_t> id;

    static Settlement from_dict(const DbRow& data);
    DbRow to_dict() const;
};

struct StartGroup {
    StartGroup() = default;
    StartGroup(QString group_name, QString start_time)
        : group_name(std::move(group_name)), start_time(std::move(start_time)) {}

    QString group_name;
    QString start_time;
    QString control_start_time = QStringLiteral("09:00");
    QString age_groups = QStringLiteral("[]");
    QString settlements = QStringLiteral("[]");
    QString participants = QStringLiteral("[]");
    std::optional<std::int64_t> id;
    std::optional<QString> created_at;

    // The participant entries held in `participants`, one map per entry in their order; empty
    // for an empty text. Throws std::invalid_argument for a text that is not a JSON array of
    // objects.
    DbRows get_participants() const;

    static StartGroup from_dict(const DbRow& data);
    DbRow to_dict() const;
};

struct SavedList {
    SavedList() = default;
    SavedList(QString list_name, QString list_data)
        : list_name(std::move(list_name)), list_data(std::move(list_data)) {}

    QString list_name;
    QString list_data;
    std::optional<std::int64_t> id;
    std::optional<QString> created_at;

    static SavedList from_dict(const DbRow& data);
    DbRow to_dict() const;
};

struct SyncHistory {
    SyncHistory() = default;
    SyncHistory(QString card_uid, std::int64_t device_id, std::int64_t unix_time,
                std::int64_t device_seconds, std::int64_t sync_epoch)
        : card_uid(std::move(card_uid)), device_id(device_id), unix_time(unix_time),
          device_seconds(device_seconds), sync_epoch(sync_epoch) {}

    QString card_uid;
    std::int64_t device_id = 0;
    std::int64_t unix_time = 0;
    std::int64_t device_seconds = 0;
    std::int64_t sync_epoch = 0;
    std::optional<std::int64_t> id;
    std::optional<QString> sync_time;

    static SyncHistory from_dict(const DbRow& data);
    DbRow to_dict() const;
};

} // namespace tarvik
