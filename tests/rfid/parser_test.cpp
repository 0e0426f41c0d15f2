#include "rfid/parser.h"
#include "support/printers.h"
#include "support/time_zone.h"

#include <gtest/gtest.h>

namespace tarvik {

void PrintTo(const CardInfo& info, std::ostream* out) {
    const auto optional_number = [](const std::optional<std::int64_t>& value) {
        return value ? std::to_string(*value) : std::string("-");
    };
    *out << "{" << info.card_id.toStdString() << " dev " << info.device_id << " sec "
         << info.time_seconds << " unix " << optional_number(info.unix_time) << " time "
         << info.checkin_time.toStdString() << " block " << optional_number(info.block_number)
         << " type " << info.checkpoint_type.value_or("-").toStdString() << " stamp "
         << info.timestamp.toStdString() << " " << info.device_type.toStdString() << " raw "
         << info.raw_data.toStdString() << " " << info.status.toStdString() << "}";
}

namespace {

// 10:00:00 UTC; the tests run in a zone two hours east, so local times read 12:00:00.
const QDateTime parse_moment(QDate(2026, 5, 1), QTime(10, 0), Qt::UTC);
constexpr std::int64_t utc_seconds_of_day = 36000;
const QString local_time = QStringLiteral("12:00:00");
const QString local_timestamp = QStringLiteral("2026-05-01 12:00:00");

class ParserTest : public ::testing::Test {
protected:
    test::ScopedTimeZone zone_{"EET-2"};
    ManualClock clock_{parse_moment};
};

CardInfo detection(const QString& uid, const QString& raw) {
    CardInfo info;
    info.card_id = uid;
    info.device_id = 0;
    info.time_seconds = utc_seconds_of_day;
    info.checkin_time = local_time;
    info.timestamp = local_timestamp;
    info.device_type = "Device Reads";
    info.raw_data = raw;
    info.status = "card_detected";
    return info;
}

CardInfo checkin_kind(const QString& uid, std::int64_t device, std::int64_t seconds,
                      const QString& time_text, const QString& raw, const QString& status) {
    CardInfo info;
    info.card_id = uid;
    info.device_id = device;
    info.time_seconds = seconds;
    info.checkin_time = time_text;
    info.timestamp = local_timestamp;
    info.device_type = "Device Writes";
    info.raw_data = raw;
    info.status = status;
    return info;
}

CardInfo full(const QString& uid, std::int64_t device, std::int64_t seconds, const QString& time,
              std::int64_t unix_time, std::int64_t block, const QString& type, const QString& raw) {
    CardInfo info = checkin_kind(uid, device, seconds, time, raw, "checkin_data_full");
    info.unix_time = unix_time;
    info.block_number = block;
    info.checkpoint_type = type;
    return info;
}

CardInfo checkin(const QString& uid, std::int64_t device, std::int64_t seconds, const QString& time,
                 const QString& type, const QString& raw) {
    CardInfo info = checkin_kind(uid, device, seconds, time, raw, "checkin_data");
    info.block_number = 0;
    info.checkpoint_type = type;
    return info;
}

CardInfo written(const QString& uid, std::int64_t device, std::int64_t seconds, const QString& time,
                 const QString& type, const QString& raw) {
    CardInfo info = checkin_kind(uid, device, seconds, time, raw, "checkin_data");
    info.checkpoint_type = type;
    return info;
}

struct LineCase {
    const char* line; // UTF-8
    std::optional<CardInfo> expected;
};

const std::vector<LineCase>& line_cases() {
    static const std::vector<LineCase> cases = {
        // Too short, whatever it holds, and too few hexadecimal digits.
        {"ab", std::nullopt},
        {"abc", std::nullopt},
        {"x1y2z", std::nullopt},
        // Card detections: any characters, case kept, a colon cuts the UID.
        {"CARD_DETECTED:04a1b2c3", detection("04a1b2c3", "CARD_DETECTED:04a1b2c3")},
        {"  CARD_DETECTED:04A1B2C3\r\n", detection("04A1B2C3", "CARD_DETECTED:04A1B2C3")},
        {"CARD_DETECTED: ab-€x :rest", detection("ab-€x", "CARD_DETECTED: ab-€x :rest")},
        {"CARD_DETECTED:04A", std::nullopt},
        {"CARD_DETECTED:04:A1:B2:C3", std::nullopt},
        {"CARD_DETECTED", detection("CADEECED", "CARD_DETECTED")}, // no colon: no keyword
        // Bare UIDs: hexadecimal runs of two or more, joined and upper-cased.
        {"04 a1 b2 c3", detection("04A1B2C3", "04 a1 b2 c3")},
        {"04A1B2C3", detection("04A1B2C3", "04A1B2C3")},
        {"reader 04:A1:B2:C3", detection("EADE04A1B2C3", "reader 04:A1:B2:C3")},
        {"Card read OK", detection("CAEAD", "Card read OK")},
        {"checkin:04a1b2c3:5:100:S", detection("EC04A1B2C3100", "checkin:04a1b2c3:5:100:S")},
        // Status lines, in any case and anywhere, a check-in line included.
        {"READER_READY", std::nullopt},
        {"Error: 04A1B2C3", std::nullopt},
        {"connected 04A1B2C3", std::nullopt},
        {"INITIALIZED 04A1B2C3", std::nullopt},
        {"nilo ai 04A1B2C3", std::nullopt},
        {"CHECKIN_FULL:04A1:5:3600:30000000:7:INIT", std::nullopt},
        {"CHECKIN:04A1B2C3:5:100:disconnected", std::nullopt},
        {"   \t\r\n", std::nullopt},
        // Full check-ins.
        {"CHECKIN_FULL:04A1B2C3:5:3600:30000000:7",
         full("04A1B2C3", 5, 3600, "01:00:00", 30000000, 7, "C",
              "CHECKIN_FULL:04A1B2C3:5:3600:30000000:7")},
        {"CHECKIN_FULL:04A1B2C3:5:abc:30000000:7",
         full("04A1B2C3", 5, 0, "00:00:00", 30000000, 7, "C",
              "CHECKIN_FULL:04A1B2C3:5:abc:30000000:7")},
        {"CHECKIN_FULL: 04a1 : 42 :+7:12abc: 3.5",
         full("04a1", 42, 7, "00:00:07", 0, 0, "C", "CHECKIN_FULL: 04a1 : 42 :+7:12abc: 3.5")},
        {"CHECKIN_FULL:04A1B2C3:15:90000:5000000000:9: F :x",
         full("04A1B2C3", 15, 90000, "25:00:00", 5000000000, 9, "F",
              "CHECKIN_FULL:04A1B2C3:15:90000:5000000000:9: F :x")},
        {"CHECKIN_FULL:04A1B2C3:5:3600:1:7:",
         full("04A1B2C3", 5, 3600, "01:00:00", 1, 7, "", "CHECKIN_FULL:04A1B2C3:5:3600:1:7:")},
        {"CHECKIN_FULL:04A1B2C3:5:-5:99999999999999999999:2",
         full("04A1B2C3", 5, -5, "-1:59:55", 0, 2, "C",
              "CHECKIN_FULL:04A1B2C3:5:-5:99999999999999999999:2")},
        {"CHECKIN_FULL:04A1B2C3:-1:3600:1:7", std::nullopt},
        {"CHECKIN_FULL: :5:3600:1:7", std::nullopt},
        {"CHECKIN_FULL:04A1B2C3:5:3600:1", std::nullopt},
        // Check-ins: digits only, type letters by precedence, block 0.
        {"CHECKIN:04A1B2C3:13:100:X",
         checkin("04A1B2C3", 13, 100, "00:01:40", "C", "CHECKIN:04A1B2C3:13:100:X")},
        {"CHECKIN:04A1B2C3:7:100:FS",
         checkin("04A1B2C3", 7, 100, "00:01:40", "S", "CHECKIN:04A1B2C3:7:100:FS")},
        {"CHECKIN:04A1B2C3:7:100:xIF",
         checkin("04A1B2C3", 7, 100, "00:01:40", "F", "CHECKIN:04A1B2C3:7:100:xIF")},
        {"CHECKIN:04A1B2C3:7:100:aIb",
         checkin("04A1B2C3", 7, 100, "00:01:40", "I", "CHECKIN:04A1B2C3:7:100:aIb")},
        {"CHECKIN:04A1B2C3:7:100:s",
         checkin("04A1B2C3", 7, 100, "00:01:40", "C", "CHECKIN:04A1B2C3:7:100:s")},
        {"CHECKIN:04A1B2C3:+5:-3:S:extra",
         checkin("04A1B2C3", 0, 0, "00:00:00", "S", "CHECKIN:04A1B2C3:+5:-3:S:extra")},
        {"CHECKIN:04A1B2C3:5:100", std::nullopt},
        {"CHECKIN: :5:100:S", std::nullopt},
        // Write confirmations: type from the device, no block, no device time.
        {"WRITE_SUCCESS:04A1B2C3:14:100",
         written("04A1B2C3", 14, 100, "00:01:40", "I", "WRITE_SUCCESS:04A1B2C3:14:100")},
        {"WRITE_SUCCESS:04A1B2C3:13:100:F",
         written("04A1B2C3", 13, 100, "00:01:40", "S", "WRITE_SUCCESS:04A1B2C3:13:100:F")},
        {"WRITE_SUCCESS:04A1B2C3:15: 7 ",
         written("04A1B2C3", 15, 7, "00:00:07", "F", "WRITE_SUCCESS:04A1B2C3:15: 7")},
        {"WRITE_SUCCESS:04A1B2C3:+5:100",
         written("04A1B2C3", 0, 100, "00:01:40", "C", "WRITE_SUCCESS:04A1B2C3:+5:100")},
        {"WRITE_SUCCESS:04A1B2C3:3:100",
         written("04A1B2C3", 3, 100, "00:01:40", "C", "WRITE_SUCCESS:04A1B2C3:3:100")},
        {"WRITE_SUCCESS:04A1B2C3:14", std::nullopt},
        {"WRITE_SUCCESS::14:100", std::nullopt},
    };
    return cases;
}

TEST_F(ParserTest, EveryLineKindAsTextAndAsBytes) {
    for (const LineCase& c : line_cases()) {
        SCOPED_TRACE(c.line);
        const QByteArray bytes(c.line);
        const auto from_text = RFIDParser::parse_data(QString::fromUtf8(bytes), false, clock_);
        const auto from_bytes = RFIDParser::parse_data(bytes, false, clock_);
        EXPECT_EQ(from_text, c.expected);
        EXPECT_EQ(from_bytes, c.expected);
    }
}

TEST_F(ParserTest, InvalidBytesAreDroppedNotReplaced) {
    const auto info = RFIDParser::parse_data(QByteArray("CARD_DETECTED:04\xff\xfe"
                                                        "A1\xe2"
                                                        "B2C3\xed\xa0\x80"),
                                             false, clock_);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->card_id, "04A1B2C3");
    EXPECT_EQ(info->raw_data, "CARD_DETECTED:04A1B2C3");
}

TEST_F(ParserTest, DetectionTimesComeFromTheClock) {
    clock_.set_now(QDateTime(QDate(2026, 5, 1), QTime(23, 30, 5), Qt::UTC));
    const auto info = RFIDParser::parse_data("CARD_DETECTED:04A1B2C3", false, clock_);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->time_seconds, 23 * 3600 + 30 * 60 + 5);
    EXPECT_EQ(info->checkin_time, "01:30:05");
    EXPECT_EQ(info->timestamp, "2026-05-02 01:30:05");
}

TEST(Utf8Decoding, DropsEachInvalidSequence) {
    const struct {
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"\xe2"
         "A",
         "A"},
        {"\xe2\x82"
         "A",
         "A"},
        {"\x80"
         "abc",
         "abc"},
        {"\xc0\xaf"
         "x",
         "x"},
        {"a\xed\xa0\x80"
         "b",
         "ab"},
        {"\xf4\x90\x80\x80", ""},
        {"ab\xe2\x82", "ab"},
        {"\xe2\x82\xac\xf0\x9f\x98\x80", QString::fromUtf8("€😀")},
        {"Здравей", QString::fromUtf8("Здравей")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.toHex().toStdString());
        EXPECT_EQ(RFIDParser::decode_utf8(c.bytes), c.text);
    }
}

TEST(ExtractUnixFromRaw, ReadsTheFourthFieldOfAFullCheckin) {
    const struct {
        const char* raw;
        std::int64_t expected;
    } cases[] = {
        {"", 0},
        {"CHECKIN_FULL:04A1B2C3:5:3600:30000000:7", 30000000},
        {"CHECKIN_FULL:04A1B2C3:5:3600:5000000000:7:S", 5000000000},
        {"junk CHECKIN_FULL:04A1B2C3:5:3600:123:7", 123},
        {"CHECKIN_FULL:04A1B2C3:5:3600: 123:7", 0},
        {"CHECKIN_FULL:04A1B2C3:5:3600:+123:7", 0},
        {"CHECKIN_FULL:04A1B2C3:5:3600:123", 0},
        {"CHECKIN_FULL:04A1B2C3:5:3600:99999999999999999999:7", 0},
        {"CHECKIN:04A1B2C3:5:3600:123:7", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(RFIDParser::extract_unix_from_raw(QString::fromUtf8(c.raw)), c.expected);
    }
}

} // namespace
} // namespace tarvik
