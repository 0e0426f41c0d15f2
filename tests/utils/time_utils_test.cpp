#include "base/console.h"
#include "support/printers.h"
#include "utils/time_utils.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace tarvik {
namespace {

struct TimeTextCase {
    std::optional<double> seconds;
    const char* duration;
    const char* relative;
};

class TimeTexts : public ::testing::TestWithParam<TimeTextCase> {};

TEST_P(TimeTexts, DurationAndTimeOfDay) {
    const TimeTextCase& c = GetParam();
    EXPECT_EQ(TimeUtils::seconds_to_time_format(c.seconds), QString::fromUtf8(c.duration));
    EXPECT_EQ(TimeUtils::seconds_to_time_format_relative(c.seconds), QString::fromUtf8(c.relative));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TimeTexts,
    ::testing::Values(
        TimeTextCase{std::nullopt, "00:00:00", "00:00:00"}, TimeTextCase{0, "00:00:00", "00:00:00"},
        TimeTextCase{-5, "00:00:00", "00:00:00"},
        // No wrap of negative values: the test comes before the modulo.
        TimeTextCase{-30, "00:00:00", "00:00:00"},
        TimeTextCase{std::nan(""), "00:00:00", "00:00:00"},
        TimeTextCase{59.9, "00:00:59", "00:00:59"}, TimeTextCase{3600, "01:00:00", "01:00:00"},
        TimeTextCase{86399, "23:59:59", "23:59:59"}, TimeTextCase{86400, "24:00:00", "00:00:00"},
        TimeTextCase{90061, "25:01:01", "01:01:01"}, TimeTextCase{360000, "100:00:00", "04:00:00"},
        TimeTextCase{std::numeric_limits<double>::infinity(), "2500000000000000:00:00",
                     "00:00:00"}));

struct StartTimesCase {
    const char* start;
    int interval;
    int count;
    QStringList expected;
    bool fallback;
};

class StartTimes : public ::testing::TestWithParam<StartTimesCase> {};

TEST_P(StartTimes, SeriesAndFallback) {
    const StartTimesCase& c = GetParam();
    ConsoleCapture console;
    EXPECT_EQ(TimeUtils::calculate_start_times(QString::fromUtf8(c.start), c.interval, c.count),
              c.expected);
    EXPECT_EQ(console.contains("Грешка при изчисляване на стартови времена: "), c.fallback);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartTimes,
    ::testing::Values(StartTimesCase{"09:00", 300, 3, {"09:00:00", "09:05:00", "09:10:00"}, false},
                      StartTimesCase{"23:59", 150, 2, {"23:59:00", "00:01:30"}, false},
                      StartTimesCase{"9:5", 60, 1, {"09:05:00"}, false},
                      StartTimesCase{"0:00", 0, 2, {"00:00:00", "00:00:00"}, false},
                      StartTimesCase{"23:00", 3 * 86400 + 60, 2, {"23:00:00", "23:01:00"}, false},
                      StartTimesCase{"09:00", 300, 0, {}, false},
                      StartTimesCase{"09:00", 300, -2, {}, false},
                      // Unreadable start times fall back to a series a minute apart from 09:00.
                      StartTimesCase{"09:00:00", 60, 2, {"09:00:00", "09:01:00"}, true},
                      StartTimesCase{" 09:00", 300, 2, {"09:00:00", "09:01:00"}, true},
                      StartTimesCase{"09:05\n", 300, 1, {"09:00:00"}, true},
                      StartTimesCase{"24:00", 300, 1, {"09:00:00"}, true},
                      StartTimesCase{"9.00", 300, 1, {"09:00:00"}, true},
                      StartTimesCase{"09:60", 300, 1, {"09:00:00"}, true},
                      StartTimesCase{"", 300, 1, {"09:00:00"}, true},
                      StartTimesCase{"٠٩:٠٠", 300, 1, {"09:00:00"}, true}));

TEST(StartTimes, FallbackSeriesRunsOnTheClockPastAnHour) {
    ConsoleCapture console;
    const QStringList times = TimeUtils::calculate_start_times("x", 300, 62);
    ASSERT_EQ(times.size(), 62);
    EXPECT_EQ(times.at(59), "09:59:00");
    EXPECT_EQ(times.at(60), "10:00:00");
    EXPECT_EQ(times.at(61), "10:01:00");
    EXPECT_EQ(console.lines().size(), 1);
}

TEST(TimeZoneChoice, ParsesTheOffsetAndChangesNoText) {
    struct Case {
        const char* text;
        int expected;
    };
    const Case cases[] = {{"UTC+2 (България)", 2},
                          {"UTC-12", -12},
                          {"UTC+12 (Нова Зеландия)", 12},
                          {"UTC-5 (Ню Йорк)", -5},
                          {"UTC+05:30", 5},
                          {"UTC±0", 7},
                          {"", 7},
                          {"utc+3", 7},
                          {"UTC+3 UTC+4", 3}};
    for (const Case& c : cases) {
        ManualClock clock(QDateTime(QDate(2026, 7, 1), QTime(10, 0), Qt::UTC));
        TimeUtils utils(7, clock);
        utils.set_timezone(QString::fromUtf8(c.text));
        EXPECT_EQ(utils.timezone_offset(), c.expected) << c.text;
        EXPECT_EQ(utils.format_datetime(), "01.07.2026 12:00:00") << c.text;
        EXPECT_EQ(utils.convert_unix_to_local(1), "01.01.2025 02:00:01") << c.text;
    }
}

TEST(TimeUtils, DefaultsAndReferenceDate) {
    TimeUtils utils;
    EXPECT_EQ(utils.timezone_offset(), Config::DEFAULT_TIMEZONE_OFFSET);
    EXPECT_FALSE(utils.reference_date().has_value());
    EXPECT_EQ(utils.base_date(), QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(utils.local_tz().offsetFromUtc(QDateTime::currentDateTimeUtc()), 7200);

    utils.set_reference_date(QDateTime(QDate(2026, 3, 4), QTime(17, 45, 12, 345)));
    ASSERT_TRUE(utils.reference_date().has_value());
    EXPECT_EQ(utils.reference_date()->date(), QDate(2026, 3, 4));
    EXPECT_EQ(utils.reference_date()->time(), QTime(0, 0));
}

TEST(TimeUtils, LocalTimeIsUtcPlusTwoWhateverTheComputersZone) {
    // Summer: Bulgaria's own clock would show 13:00, the fixed zone shows 12:00.
    ManualClock clock(QDateTime(QDate(2026, 7, 1), QTime(10, 0), Qt::UTC));
    const TimeUtils utils(2, clock);
    const QDateTime local = utils.get_local_time();
    EXPECT_EQ(local.offsetFromUtc(), 7200);
    EXPECT_EQ(local.time(), QTime(12, 0));
    EXPECT_EQ(utils.format_datetime(), "01.07.2026 12:00:00");
    EXPECT_EQ(utils.format_datetime(std::nullopt, "%Y%m%d_%H%M%S"), "20260701_120000");
    const QDateTime late(QDate(2026, 12, 31), QTime(23, 5, 9), Qt::OffsetFromUTC, 7200);
    EXPECT_EQ(utils.format_datetime(late, "%d.%m.%Y %H:%M"), "31.12.2026 23:05");
    EXPECT_EQ(utils.format_datetime(late, ""), "");
}

TEST(DeviceClock, FixUnixOverflowWindow) {
    struct Case {
        qint64 value;
        qint64 expected;
    };
    const Case cases[] = {{4324967296LL, 4324967296LL}, {4324967297LL, 30000001},
                          {4334967295LL, 39999999},     {4334967296LL, 4334967296LL},
                          {4394967296LL, 4394967296LL}, {3999999999LL, 3999999999LL},
                          {35000000, 35000000},         {-1, -1}};
    const TimeUtils utils;
    for (const Case& c : cases) {
        ConsoleCapture console;
        EXPECT_EQ(utils.fix_unix_overflow(c.value), c.expected) << c.value;
        EXPECT_EQ(console.contains("⚠️ Коригиран timestamp от "),
                  c.value != c.expected);
    }
    ConsoleCapture console;
    utils.fix_unix_overflow(4324967297LL);
    EXPECT_EQ(console.lines(),
              QStringList{"⚠️ Коригиран timestamp от 4324967297 на 30000001"});
}

TEST(DeviceClock, DeviceTimesInTheFixedZone) {
    const TimeUtils utils;
    ConsoleCapture console;
    EXPECT_EQ(utils.convert_unix_to_local(std::nullopt), "N/A");
    EXPECT_EQ(utils.convert_unix_to_local(0), "N/A");
    EXPECT_EQ(utils.convert_unix_to_local(-10), "N/A");
    EXPECT_EQ(utils.convert_unix_to_local(1), "01.01.2025 02:00:01");
    // The first and the last repaired overflow.
    EXPECT_EQ(utils.convert_unix_to_local(4324967297LL), "14.12.2025 07:20:01");
    EXPECT_EQ(utils.convert_unix_to_local(4334967295LL), "09.04.2026 01:06:39");
    EXPECT_TRUE(console.lines().size() == 2);

    const auto when = utils.convert_unix_to_datetime(86400);
    ASSERT_TRUE(when.has_value());
    EXPECT_EQ(when->offsetFromUtc(), 7200);
    EXPECT_EQ(when->toString("dd.MM.yyyy HH:mm:ss"), "02.01.2025 02:00:00");
    EXPECT_FALSE(utils.convert_unix_to_datetime(0).has_value());
}

TEST(DeviceClock, InstantsOutsideTheCalendarGiveNA) {
    const TimeUtils utils;
    ConsoleCapture console;
    const qint64 huge = std::numeric_limits<qint64>::max();
    EXPECT_EQ(utils.convert_unix_to_local(huge), "N/A");
    EXPECT_TRUE(console.contains(
        QStringLiteral("Грешка при конвертиране на unix_timestamp %1: ").arg(huge)));
    EXPECT_FALSE(utils.convert_unix_to_datetime(huge).has_value());
    // 9999-12-31 22:00 UTC is already the year 10000 in UTC+2.
    EXPECT_EQ(utils.convert_unix_to_local(251666604000LL), "N/A");
    EXPECT_EQ(utils.convert_unix_to_local(251666603999LL), "31.12.9999 23:59:59");
}

TEST(DeviceClock, RealTimeFromUptime) {
    const TimeUtils utils;
    ConsoleCapture console;
    EXPECT_EQ(utils.calculate_real_time_from_uptime(0, 10, 20), "N/A");
    EXPECT_EQ(utils.calculate_real_time_from_uptime(-1, 10, 20), "N/A");
    EXPECT_EQ(utils.calculate_real_time_from_uptime(100, 10, 70), "01.01.2025 02:02:40");
    EXPECT_EQ(utils.calculate_real_time_from_uptime(4324967297LL, 0, 3600), "14.12.2025 08:20:01");
    EXPECT_EQ(utils.calculate_real_time_from_uptime(100, std::numeric_limits<qint64>::min(), 1),
              "N/A");
    EXPECT_TRUE(console.contains("Грешка при изчисляване на реално време: "));
}

TEST(DeviceClock, TimestampKinds) {
    struct Case {
        qint64 value;
        const char* expected;
    };
    const Case cases[] = {
        {3661, "01:01:01"},
        {99999, "03:46:39"},
        {100000, "НЕПОЗНАТ(100000)"},
        {0, "00:00:00"},
        {-1, "23:59:59"},
        {30000000, "НЕПОЗНАТ(30000000)"},
        {35000000, "10.02.2026 04:13:20"},
        {40000000, "НЕПОЗНАТ(40000000)"},
        {1000000000, "НЕПОЗНАТ(1000000000)"},
        {1700000000, "15.11.2023 00:13:20"},
    };
    const TimeUtils utils;
    for (const Case& c : cases) {
        EXPECT_EQ(utils.convert_timestamp_to_time(c.value), QString::fromUtf8(c.expected))
            << c.value;
    }
    EXPECT_EQ(utils.convert_timestamp_to_time(90061), "01:01:01");
    ConsoleCapture console;
    EXPECT_EQ(utils.convert_timestamp_to_time(std::numeric_limits<qint64>::max()), "N/A");
    EXPECT_TRUE(console.contains("Грешка при конвертиране на timestamp "));
}

TEST(DeviceClock, BestSynchronisationForADevice) {
    const std::vector<SyncRecord> records = {{5, 100, 1000}, {5, 400, 2000}, {13, 450, 3000},
                                             {7, 490, 4000}, {5, 900, 5000}, {13, 450, 6000}};
    struct Case {
        int device;
        qint64 uptime;
        std::optional<qint64> unix_time;
    };
    const Case cases[] = {
        {5, 420, 2000}, // closest below the uptime
        {5, 460, 3000}, // a start-device record serves any device
        {5, 899, 3000}, // a tie between the two start records goes to the earlier
        {7, 495, 4000},         {5, 50, std::nullopt}, // every record lies above the uptime
        {9, 449, std::nullopt}, // no record of the device nor of the start device qualifies
        {5, 900, 5000},         // a record at the uptime itself counts
    };
    for (const Case& c : cases) {
        const auto best = TimeUtils::_find_best_sync_for_device(records, c.device, c.uptime);
        ASSERT_EQ(best.has_value(), c.unix_time.has_value()) << c.device << " " << c.uptime;
        if (best) {
            EXPECT_EQ(best->unixTime, *c.unix_time) << c.device << " " << c.uptime;
        }
    }
    EXPECT_FALSE(TimeUtils::_find_best_sync_for_device({}, 5, 100).has_value());
}

TEST(DeviceClock, DeviceTimeToReal) {
    const TimeUtils utils;
    const std::vector<SyncRecord> records = {{5, 100, 3600}, {6, 100, 0}, {13, 50, 4324967297LL}};
    EXPECT_EQ(utils.convert_device_time_to_real("AB12", 5, 160, records),
              (RealTime{3660, "01.01.2025 03:01:00", "sync5"}));
    EXPECT_EQ(utils.convert_device_time_to_real("AB12", 6, 100, {{6, 100, 0}}),
              (RealTime{0, "N/A", "none"}));
    EXPECT_EQ(utils.convert_device_time_to_real("AB12", 8, 60, records),
              (RealTime{30000011, "14.12.2025 07:20:11", "sync13"}));
    EXPECT_EQ(utils.convert_device_time_to_real("AB12", 5, 10, records),
              (RealTime{0, "N/A", "none"}));
    EXPECT_EQ(utils.convert_device_time_to_real("AB12", 5, 10, {}), (RealTime{0, "N/A", "none"}));
}

} // namespace
} // namespace tarvik
