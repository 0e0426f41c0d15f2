#pragma once

#include "base/clock.h"
#include "config.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <chrono>
#include <optional>
#include <vector>

namespace tarvik {

// One synchronisation of a device: its uptime at that moment and the device time (seconds since
// 2025) it was given. The keys are those of the devices' own records.
struct SyncRecord {
    int deviceId = 0;
    qint64 deviceSeconds = 0;
    qint64 unixTime = 0;
};

// A device time turned into a real time: the device time, its text and where it came from
// ("sync13" for a synchronisation of device 13, "none" when none served).
struct RealTime {
    qint64 device_time = 0;
    QString text;
    QString source;

    bool operator==(const RealTime&) const = default;
};

// Where get_internet_time asks for the time. The defaults are the configured public hosts with
// the standard ports; tests point both at servers of their own.
struct InternetTimeSources {
    QString ntp_host = Config::NTP_TIME_HOST;
    quint16 ntp_port = 123;
    QString http_host = Config::HTTP_TIME_HOST;
    quint16 http_port = 80;
    std::chrono::milliseconds timeout{5000};
};

// Time texts and conversions. Every date-time text it writes is in the fixed zone UTC+2,
// whatever the computer's zone and whatever time zone the operator chose: the choice is only
// remembered. Instances share nothing.
class TimeUtils {
public:
    static constexpr int BASE_YEAR = 2025;
    static constexpr int YOUR_TIMEZONE_OFFSET = 2;
    // UINT32_MAX itself is a macro of <cstdint>, so the constant carries a suffix.
    static constexpr qint64 UINT32_MAX_VALUE = 4294967295LL;

    explicit TimeUtils(int timezone_offset = Config::DEFAULT_TIMEZONE_OFFSET,
                       const Clock& clock = system_clock());

    int timezone_offset() const { return timezone_offset_; }
    const std::optional<QDateTime>& reference_date() const { return reference_date_; }
    const QDateTime& base_date() const { return base_date_; }
    const QTimeZone& local_tz() const { return local_tz_; }

    void set_reference_date(const QDateTime& date);
    void set_timezone(const QString& timezone_str);

    // HH:MM:SS with hours not wrapped; "00:00:00" for no value, zero or less.
    static QString seconds_to_time_format(std::optional<double> seconds);
    // HH:MM:SS wrapped at 24 hours; "00:00:00" for no value, zero or less (tested before the wrap).
    static QString seconds_to_time_format_relative(std::optional<double> seconds);
    // Start times of group_count groups from a "H:MM" text, start_interval_seconds apart. An
    // unreadable start time gives the series 09:00:00, 09:01:00, ... and a console line.
    static QStringList calculate_start_times(const QString& control_start_time,
                                             int start_interval_seconds, int group_count);

    // Now as the wall-clock time of UTC+2.
    QDateTime get_local_time() const;
    // dt (now in UTC+2 when not given) with a strftime pattern.
    QString format_datetime(std::optional<QDateTime> dt = std::nullopt,
                            const QString& format_str = QStringLiteral("%d.%m.%Y %H:%M:%S")) const;

    // The device-clock family.
    qint64 fix_unix_overflow(qint64 unix_timestamp) const;
    QString convert_unix_to_local(std::optional<qint64> unix_timestamp) const;
    std::optional<QDateTime> convert_unix_to_datetime(std::optional<qint64> unix_timestamp) const;
    QString calculate_real_time_from_uptime(qint64 sync_unix, qint64 sync_uptime,
                                            qint64 current_uptime) const;
    QString convert_timestamp_to_time(qint64 timestamp,
                                      std::optional<QDateTime> event_date = std::nullopt) const;
    RealTime convert_device_time_to_real(const QString& card_uid, int device_id,
                                         qint64 device_uptime,
                                         const std::vector<SyncRecord>& sync_records,
                                         std::optional<QDateTime> event_date = std::nullopt) const;
    static std::optional<SyncRecord>
    _find_best_sync_for_device(const std::vector<SyncRecord>& sync_records, int device_id,
                               qint64 device_uptime);

    // The time from the internet in UTC+2: NTP first, then the HTTP service; nothing when both
    // fail. Blocks for at most one time-out per source.
    std::optional<QDateTime> get_internet_time(const InternetTimeSources& sources = {}) const;

private:
    // The instant of a device time in UTC+2; throws std::out_of_range outside the years 1 to 9999.
    QDateTime device_time_to_local(qint64 unix_timestamp) const;

    int timezone_offset_;
    std::optional<QDateTime> reference_date_;
    QDateTime base_date_;
    QTimeZone local_tz_;
    const Clock* clock_;
};

} // namespace tarvik
