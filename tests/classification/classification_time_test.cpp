/*
 * Tests ClassificationTime's static helpers that read stored values and correct card and unix
 * times. read_integer turns a QVariant into a whole number or throws std::invalid_argument.
 * correct_overflow, fix_unix_time, fix_card_time, unix_to_datetime and format_time_from_seconds
 * take the same kinds of values; the fixing helpers return 0 on unreadable input and print one
 * error line each, which ConsoleCapture counts. A ManualClock gives a fixed "now" that
 * unix_to_datetime falls back to.
 */
#include "base/console.h"
#include "classification/classification_time.h"
#include "support/printers.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace tarvik {
namespace {

TEST(ClassificationTime, ReadsStoredNumbersAsWholeNumbers) {
    struct Case {
        QVariant value;
        qint64 expected;
    };
    // Null, empty and blank text read as 0; text is trimmed; a double is cut toward zero, so 12.9
    // gives 12; a byte array is read as text.
    const std::vector<Case> cases{
        {QVariant(), 0},
        {QVariant(QString()), 0},
        {QVariant(QString("  ")), 0},
        {QVariant(42), 42},
        {QVariant(qint64{4294967396}), 4294967396},
        {QVariant(QString(" 120 ")), 120},
        {QVariant(QString("-5")), -5},
        {QVariant(12.9), 12},
        {QVariant(QByteArray("77")), 77},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClassificationTime::read_integer(c.value), c.expected)
            << c.value.toString().toStdString();
    }
    for (const QVariant& bad :
         {QVariant(QString("12:00")), QVariant(QString("abc")), QVariant(QString("1.5"))}) {
        // Clock times, letters and decimal text are rejected whole rather than read up to the
        // first bad character.
        EXPECT_THROW(ClassificationTime::read_integer(bad), std::invalid_argument)
            << bad.toString().toStdString();
    }
}

TEST(ClassificationTime, CorrectsOnlyValuesAboveFourBillion) {
    // Only values above 4000000000 lose 2^32 = 4294967296: 4294967396 − 4294967296 = 100,
    // 4000000000 stays, and 4000000001 turns negative.
    EXPECT_EQ(ClassificationTime::correct_overflow(4294967396), 100);
    EXPECT_EQ(ClassificationTime::correct_overflow(4000000000), 4000000000);
    EXPECT_EQ(ClassificationTime::correct_overflow(4000000001), 4000000001 - 4294967296);
    EXPECT_EQ(ClassificationTime::correct_overflow(-7), -7);
}

TEST(ClassificationTime, FixUnixTimeReadsCorrectsAndReportsFailures) {
    EXPECT_EQ(ClassificationTime::fix_unix_time(QVariant()), 0);
    // Text is read first and then corrected: 4324967297 − 4294967296 = 30000001.
    EXPECT_EQ(ClassificationTime::fix_unix_time(QVariant(QString("4324967297"))), 30000001);
    EXPECT_EQ(ClassificationTime::fix_unix_time(QVariant(qint64{30000000})), 30000000);

    ConsoleCapture console;
    EXPECT_EQ(ClassificationTime::fix_unix_time(QVariant(QString("сега"))), 0);
    ASSERT_EQ(console.lines().size(), 1);
    // An unreadable value gives 0 and exactly one console line that names the value.
    EXPECT_TRUE(console.lines().front().startsWith("Грешка при корекция на unix сега: "));
}

TEST(ClassificationTime, UnixToDatetimeCountsFrom2025WithoutZoneConversion) {
    const ManualClock clock(QDateTime(QDate(2026, 12, 15), QTime(18, 0), Qt::UTC));
    // The fall-back result is the clock's fixed time in local time, so the comparisons below do
    // not depend on the real clock.
    const QDateTime now = clock.now().toLocalTime();

    const QDateTime first = ClassificationTime::unix_to_datetime(QVariant(qint64{1}), clock);
    EXPECT_EQ(first.toString("dd.MM.yyyy HH:mm:ss"), "01.01.2025 00:00:01");
    // 4294967296 + 30000000 is first corrected to 30000000 seconds and then counted from the same
    // epoch as the value 1 above.
    const QDateTime wrapped =
        ClassificationTime::unix_to_datetime(QVariant(qint64{4294967296 + 30000000}), clock);
    EXPECT_EQ(wrapped.toString("dd.MM.yyyy HH:mm:ss"), "14.12.2025 05:20:00");

    ConsoleCapture console;
    for (const QVariant& none :
         {QVariant(), QVariant(qint64{0}), QVariant(qint64{-10}), QVariant(qint64{4100000000}),
          QVariant(QString("x")), QVariant(qint64{3999999999999999999})}) {
        EXPECT_EQ(ClassificationTime::unix_to_datetime(none, clock), now)
            << none.toString().toStdString();
    }
}

TEST(ClassificationTime, FixCardTimeFoldsIntoOneDayAndOntoTheStartsHalf) {
    struct Case {
        QVariant seconds;
        std::optional<QVariant> start;
        qint64 expected;
    };
    // Without a start: 86400 stays, 90000 folds to 90000 − 86400 = 3600, and 4294967396 is
    // overflow-corrected to 100.
    const std::vector<Case> cases{
        {QVariant(), std::nullopt, 0},
        {QVariant(qint64{86400}), std::nullopt, 86400},
        {QVariant(qint64{90000}), std::nullopt, 3600},
        {QVariant(qint64{4294967396}), std::nullopt, 100},
        // 13:00 against a morning start goes back 12 hours, 01:00 against an afternoon start on.
        {QVariant(qint64{46800}), QVariant(qint64{32400}), 3600},
        {QVariant(qint64{3600}), QVariant(qint64{50400}), 46800},
        // Same half of the day: unchanged.
        {QVariant(qint64{36000}), QVariant(qint64{32400}), 36000},
        {QVariant(QString("43200")), QVariant(QString("0")), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClassificationTime::fix_card_time(c.seconds, c.start), c.expected)
            << c.seconds.toString().toStdString();
    }
    ConsoleCapture console;
    // A bad time and a bad start both give 0 with one console line each, and each line names the
    // time value, not the start.
    EXPECT_EQ(ClassificationTime::fix_card_time(QVariant(QString("x"))), 0);
    EXPECT_EQ(ClassificationTime::fix_card_time(QVariant(qint64{10}), QVariant(QString("y"))), 0);
    ASSERT_EQ(console.lines().size(), 2);
    EXPECT_TRUE(console.lines().at(0).startsWith("Грешка при корекция на време x: "));
    EXPECT_TRUE(console.lines().at(1).startsWith("Грешка при корекция на време 10: "));
}

TEST(ClassificationTime, FormatTimeFromSecondsDoesNotWrapHours) {
    struct Case {
        QVariant seconds;
        QString expected;
    };
    // Hours are not wrapped at 24, so 90061 = 25·3600 + 61 gives "25:01:01"; null, unreadable text
    // and negative values all give "00:00:00".
    const std::vector<Case> cases{
        {QVariant(), "00:00:00"},
        {QVariant(qint64{0}), "00:00:00"},
        {QVariant(qint64{3661}), "01:01:01"},
        {QVariant(qint64{90061}), "25:01:01"},
        {QVariant(qint64{360000}), "100:00:00"},
        {QVariant(QString("59")), "00:00:59"},
        {QVariant(QString("нищо")), "00:00:00"},
        {QVariant(qint64{-5}), "00:00:00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClassificationTime::format_time_from_seconds(c.seconds), c.expected)
            << c.seconds.toString().toStdString();
    }
}

} // namespace
} // namespace tarvik
