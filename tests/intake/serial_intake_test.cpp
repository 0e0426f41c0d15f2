#include "base/console.h"
#include "intake/serial_intake.h"
#include "support/printers.h"

#include <QSet>
#include <gtest/gtest.h>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <thread>
#include <vector>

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

    // Bytes of segment 1 that come after segment 2 began stand on their own: segment 1's dead
    // line is gone with it, and segment 2's unfinished line stays whole. (The reader's own bytes
    // never come so: their reads are numbered and assembled in order, see ReadOrderTest.)
    intake.process_serial_data("B\nC:DDDD\nC:EE", InputSegment{1});
    EXPECT_EQ(recorded, (QStringList{"BBBB", "DDDD"}));
    EXPECT_EQ(intake.serial_buffer(), QStringLiteral("C:CC"));
    intake.process_serial_data("CC\n", InputSegment{2});
    EXPECT_EQ(recorded, (QStringList{"BBBB", "DDDD", "CCCC"}));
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

// Numbered reads of the reader's stream, each handed on by a thread of its own, in the order
// given and the given time apart (a one-shot read on the UI thread overtaking the reading
// thread's round, or the other way round): the lines are those of the bytes in the order they
// were read, and each read's own result holds the cards of the lines its bytes completed.
struct HandedRead {
    std::uint64_t read;
    InputSegment segment;
    QByteArray bytes;
    QStringList parsed;
};

struct ReadOrderCase {
    const char* name;
    std::vector<HandedRead> handed_on;
    QStringList recorded;
    QStringList console;
    milliseconds apart = milliseconds(30);
    milliseconds turn_wait = SerialIntake::default_turn_wait;
};

void PrintTo(const ReadOrderCase& param, std::ostream* out) {
    *out << param.name;
}

class ReadOrderTest : public SerialIntakeTest,
                      public ::testing::WithParamInterface<ReadOrderCase> {};

TEST_P(ReadOrderTest, LinesAreThoseOfTheBytesInTheOrderRead) {
    const ReadOrderCase& param = GetParam();
    ConsoleCapture console;
    intake.set_turn_wait(param.turn_wait);
    std::vector<QStringList> parsed(param.handed_on.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < param.handed_on.size(); ++i) {
        const HandedRead& read = param.handed_on[i];
        threads.emplace_back([&, i] {
            InputSegment segment = read.segment;
            segment.read = read.read;
            parsed[i] = intake.process_serial_data(read.bytes, segment).parsed_cards;
        });
        std::this_thread::sleep_for(param.apart);
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(recorded, param.recorded);
    for (std::size_t i = 0; i < parsed.size(); ++i) {
        EXPECT_EQ(parsed[i], param.handed_on[i].parsed) << "read " << param.handed_on[i].read;
    }
    EXPECT_EQ(console.lines(), param.console);
}

INSTANTIATE_TEST_SUITE_P(
    Orders, ReadOrderTest,
    ::testing::Values(ReadOrderCase{"a read handed on before the one read ahead of it",
                                    {{2, {1}, "CC\nC:DD", {"AACC"}}, {1, {1}, "C:AA", {}}},
                                    {"AACC"},
                                    {}},
                      ReadOrderCase{"a read held behind two segment changes",
                                    {{1, {1}, "C:DD", {}},
                                     {3, {2}, "C:BBBB\n", {"BBBB"}},
                                     {4, {3, true}, "CC\nC:CCCC\n", {"CCCC"}},
                                     {2, {1}, "DD\n", {"DDDD"}}},
                                    {"DDDD", "BBBB", "CCCC"},
                                    {"Пропуснат непълен ред: CC"}},
                      // The reads after a read that is never handed on wait for it only so long;
                      // should it come after all, it stands on its own. A piece of a line is never
                      // joined across the gap.
                      ReadOrderCase{"a read that does not come in time",
                                    {{1, {1}, "C:EE", {}},
                                     {3, {1}, "EE\nC:FFFF\n", {"FFFF"}},
                                     {2, {1}, "XX\nC:GGGG\nC:HH", {"GGGG"}},
                                     {4, {1}, "HH\nC:JJJJ\n", {"JJJJ"}}},
                                    {"FFFF", "GGGG", "JJJJ"},
                                    {"Пропуснат непълен ред: EE", "Пропуснат непълен ред: XX"},
                                    milliseconds(300),
                                    milliseconds(100)}));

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
