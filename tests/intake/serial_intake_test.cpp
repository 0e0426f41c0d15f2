#include "base/console.h"
#include "intake/serial_intake.h"
#include "support/printers.h"

#include <QSet>
#include <gtest/gtest.h>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace tarvik {
namespace {

using std::chrono::milliseconds;

// A line format of our own for these tests: "D:<uid>" detects a card, "C:<uid>" is a check-in,
// "BOOM" makes the parser fail; anything else is ignored.
std::optional<CardInfo> test_parse(const QString& line, bool) {
    if (line == QStringLiteral("BOOM")) {
        throw std::runtime_error("parser failed");
    }
    CardInfo record;
    if (line.startsWith(QStringLiteral("D:"))) {
        record.status = QStringLiteral("card_detected");
    } else if (line.startsWith(QStringLiteral("C:"))) {
        record.status = QStringLiteral("checkin_data_full");
    } else {
        return std::nullopt;
    }
    record.card_id = line.mid(2);
    return record;
}

class SerialIntakeTest : public ::testing::Test {
protected:
    SerialIntakeTest()
        : intake(
              clock, milliseconds(500),
              [this](const QString& line, bool debug) {
                  parsed_lines.append(line);
                  return test_parse(line, debug);
              },
              [this](const CardInfo& record) {
                  std::lock_guard guard(recorded_mutex);
                  recorded.append(record.card_id);
              }) {}

    ManualClock clock;
    QStringList parsed_lines;
    std::mutex recorded_mutex;
    QStringList recorded;
    SerialIntake intake;
};

TEST_F(SerialIntakeTest, DetectionsAreFilteredAndCheckinsAreNot) {
    auto first = intake.process_serial_data("D:04A1B2C3\r\nC:AAAA\nC:AAAA\n");
    EXPECT_EQ(first.accepted_detections, QStringList{"04A1B2C3"});
    EXPECT_EQ(first.parsed_cards, (QStringList{"04A1B2C3", "AAAA", "AAAA"}));
    EXPECT_EQ(recorded, (QStringList{"AAAA", "AAAA"}));

    clock.advance(milliseconds(300));
    EXPECT_TRUE(intake.process_serial_data("D:04A1B2C3\n").accepted_detections.isEmpty());
    clock.advance(milliseconds(300));
    EXPECT_EQ(intake.process_serial_data("D:04A1B2C3\n").accepted_detections,
              QStringList{"04A1B2C3"});
}

TEST_F(SerialIntakeTest, CurrentCardFollowsParsedLinesOnly) {
    intake.process_serial_data("C:CHECKIN1\n");
    EXPECT_EQ(intake.current_card_uid(), QStringLiteral("CHECKIN1"));
    const auto ignored = intake.process_serial_data("READER_READY whatever\nxy\n");
    EXPECT_TRUE(ignored.parsed_cards.isEmpty());
    EXPECT_EQ(intake.current_card_uid(), QStringLiteral("CHECKIN1"));
    // A line of two characters never reaches the parser.
    EXPECT_FALSE(parsed_lines.contains(QStringLiteral("xy")));
}

TEST_F(SerialIntakeTest, PartialLineWaitsForItsLineFeed) {
    EXPECT_TRUE(intake.process_serial_data("D:04A").parsed_cards.isEmpty());
    EXPECT_EQ(intake.serial_buffer(), QStringLiteral("D:04A"));
    EXPECT_EQ(intake.process_serial_data("1B2\n").parsed_cards, QStringList{"04A1B2"});
    EXPECT_EQ(parsed_lines, QStringList{"D:04A1B2"});
}

TEST_F(SerialIntakeTest, ANewSegmentStartsANewLine) {
    // Bytes without a segment (and those of the same segment) join as ever.
    intake.process_serial_data("C:AA", InputSegment{1});
    intake.process_serial_data("AA", InputSegment{1});
    intake.process_serial_data("B");
    EXPECT_EQ(intake.serial_buffer(), QStringLiteral("C:AAAAB"));
    // The dead line of segment 1 never begins a line of segment 2.
    intake.process_serial_data("C:BBBB\nC:CC", InputSegment{2});
    EXPECT_EQ(recorded, QStringList{"BBBB"});
    EXPECT_EQ(intake.serial_buffer(), QStringLiteral("C:CC"));

    // Bytes of segment 1 that the reading thread hands on only after a one-shot read's of
    // segment 2: they go on with segment 1's own line, and segment 2's unfinished line stays
    // whole.
    intake.process_serial_data("B\nC:DDDD\nC:EE", InputSegment{1});
    EXPECT_EQ(recorded, (QStringList{"BBBB", "AAAABB", "DDDD"}));
    EXPECT_EQ(intake.serial_buffer(), QStringLiteral("C:CC"));
    intake.process_serial_data("CC\n", InputSegment{2});
    EXPECT_EQ(recorded, (QStringList{"BBBB", "AAAABB", "DDDD", "CCCC"}));
    // Bytes of a segment older still stand on their own.
    intake.process_serial_data("C:FFFF\n", InputSegment{0});
    EXPECT_EQ(recorded.last(), QStringLiteral("FFFF"));
    EXPECT_EQ(intake.serial_buffer(), QStringLiteral(""));
}

// A segment that begins inside a line (the reader was sending when its input was thrown away):
// the rest of that line is no card and no check-in, also when it comes late.
TEST_F(SerialIntakeTest, TheRestOfALineASegmentBeginsWithIsSetAsideWithAConsoleLine) {
    ConsoleCapture console;
    intake.process_serial_data("C:AAAA\nC:BB", InputSegment{1});
    EXPECT_TRUE(intake.process_serial_data("D:0BAD", InputSegment{2, true}).parsed_cards.isEmpty());
    const auto result = intake.process_serial_data("C0DE\r\nD:CAFE\n", InputSegment{2, true});
    EXPECT_EQ(result.parsed_cards, QStringList{"CAFE"});
    EXPECT_EQ(console.lines(), QStringList{"Пропуснат непълен ред: D:0BADC0DE"});
    EXPECT_EQ(recorded, QStringList{"AAAA"});
    // Only the first line of the segment is a rest.
    EXPECT_EQ(intake.process_serial_data("D:0BADC0DE\n", InputSegment{2, true}).parsed_cards,
              QStringList{"0BADC0DE"});

    // A segment never seen before that comes after a later one's bytes begins the same way.
    console.clear();
    intake.process_serial_data("D:FEED\nC:DDDD\n", InputSegment{0, true});
    EXPECT_EQ(console.lines(), QStringList{"Пропуснат непълен ред: D:FEED"});
    EXPECT_EQ(recorded, (QStringList{"AAAA", "DDDD"}));
    EXPECT_EQ(intake.current_card_uid(), QStringLiteral("DDDD"));
}

TEST_F(SerialIntakeTest, FailingLineIsSwallowedAndPrintedOnlyInDebugMode) {
    ConsoleCapture console;
    auto result = intake.process_serial_data("BOOM\nD:CARD1\n");
    EXPECT_EQ(result.accepted_detections, QStringList{"CARD1"});
    EXPECT_TRUE(console.lines().isEmpty());

    intake.set_debug_mode(true);
    intake.process_serial_data("BOOM\n");
    EXPECT_EQ(console.lines(), QStringList{"Грешка при обработка на ред: parser failed"});
}

TEST_F(SerialIntakeTest, TwoThreadsFeedingAtOnceHandleEveryLineOnce) {
    constexpr int kLines = 2000;
    auto feed = [this](char prefix) {
        for (int i = 0; i < kLines; ++i) {
            const QByteArray line = QByteArray("C:") + prefix + QByteArray::number(i);
            intake.process_serial_data(line + '\n');
        }
    };
    std::thread reader([&] { feed('R'); });
    feed('U');
    reader.join();
    EXPECT_EQ(recorded.size(), 2 * kLines);
    EXPECT_EQ(recorded.filter(QStringLiteral("R")).size(), kLines);
    EXPECT_EQ(QSet<QString>(recorded.begin(), recorded.end()).size(), 2 * kLines);
}

} // namespace
} // namespace tarvik
