#include "base/console.h"
#include "intake/serial_intake.h"
#include "support/printers.h"
#include "support/wait.h"

#include <QSet>
#include <algorithm>
#include <gtest/gtest.h>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <thread>
#include <utility>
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

// What the intake's turn hook has told, for the test thread to wait on.
class TurnLog {
public:
    using Step = SerialIntake::TurnStep;

    SerialIntake::TurnHook hook() {
        return [this](std::uint64_t read, Step step) {
            std::lock_guard guard(mutex_);
            told_.emplace_back(read, step);
        };
    }
    bool told(std::uint64_t read, Step step) const {
        std::lock_guard guard(mutex_);
        return std::find(told_.begin(), told_.end(), std::pair(read, step)) != told_.end();
    }
    // The read waits for its turn or has taken it.
    bool wait_for_hand_over(std::uint64_t read) const {
        return test::wait_until(
            [&] { return told(read, Step::waiting) || told(read, Step::taken); });
    }
    bool wait_for_taken(std::uint64_t read) const {
        return test::wait_until([&] { return told(read, Step::taken); });
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::pair<std::uint64_t, Step>> told_;
};

constexpr milliseconds kTurnWait(50);

// One step of a thread order: a numbered read handed on by a thread of its own (once it waits
// or has gone, the next step follows), or the intake's clock moving on (once the reads it lets
// go have gone).
struct OrderStep {
    std::uint64_t read = 0;
    InputSegment segment;
    QByteArray bytes;
    // The cards of the lines the read's own bytes completed.
    QStringList parsed;
    milliseconds clock_moves{0};
    std::vector<std::uint64_t> let_go;
};

OrderStep hand(std::uint64_t read, InputSegment segment, QByteArray bytes, QStringList parsed) {
    OrderStep step;
    step.read = read;
    step.segment = segment;
    step.bytes = std::move(bytes);
    step.parsed = std::move(parsed);
    return step;
}

OrderStep clock_moves(milliseconds by, std::vector<std::uint64_t> let_go = {}) {
    OrderStep step;
    step.clock_moves = by;
    step.let_go = std::move(let_go);
    return step;
}

struct ReadOrderCase {
    const char* name;
    std::vector<OrderStep> steps;
    QStringList recorded;
    QStringList console;
};

void PrintTo(const ReadOrderCase& param, std::ostream* out) {
    *out << param.name;
}

class ReadOrderTest : public SerialIntakeTest,
                      public ::testing::WithParamInterface<ReadOrderCase> {};

// Numbered reads of the reader's stream handed on in a forced order (a one-shot read on the UI
// thread overtaking the reading thread's round, or the other way round, or a read that never
// comes): the lines are those of the bytes in the order they were read, and each read's own
// result holds the cards of the lines its bytes completed.
TEST_P(ReadOrderTest, LinesAreThoseOfTheBytesInTheOrderRead) {
    const ReadOrderCase& param = GetParam();
    ConsoleCapture console;
    TurnLog turns;
    intake.set_turn_hook(turns.hook());
    intake.set_turn_wait(kTurnWait);
    std::vector<QStringList> parsed(param.steps.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < param.steps.size(); ++i) {
        const OrderStep& step = param.steps[i];
        if (step.read == 0) {
            clock.advance(step.clock_moves);
            for (const std::uint64_t read : step.let_go) {
                EXPECT_TRUE(turns.wait_for_taken(read)) << "read " << read;
            }
            continue;
        }
        threads.emplace_back([&, i] {
            InputSegment segment = param.steps[i].segment;
            segment.read = param.steps[i].read;
            parsed[i] = intake.process_serial_data(param.steps[i].bytes, segment).parsed_cards;
        });
        EXPECT_TRUE(turns.wait_for_hand_over(step.read)) << "read " << step.read;
    }
    // Should a read still wait, its wait runs out, so a fault fails the test and never hangs it.
    clock.advance(std::chrono::hours(1));
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(recorded, param.recorded);
    for (std::size_t i = 0; i < parsed.size(); ++i) {
        if (param.steps[i].read != 0) {
            EXPECT_EQ(parsed[i], param.steps[i].parsed) << "read " << param.steps[i].read;
        }
    }
    EXPECT_EQ(console.lines(), param.console);
}

INSTANTIATE_TEST_SUITE_P(
    Orders, ReadOrderTest,
    ::testing::Values(
        ReadOrderCase{"a read handed on before the one read ahead of it",
                      {hand(2, {1}, "CC\nC:DD", {"AACC"}), hand(1, {1}, "C:AA", {})},
                      {"AACC"},
                      {}},
        ReadOrderCase{"a read held behind two segment changes",
                      {hand(1, {1}, "C:DD", {}), hand(3, {2}, "C:BBBB\n", {"BBBB"}),
                       hand(4, {3, true}, "CC\nC:CCCC\n", {"CCCC"}),
                       hand(2, {1}, "DD\n", {"DDDD"})},
                      {"DDDD", "BBBB", "CCCC"},
                      {"Пропуснат непълен ред: CC"}},
        // Should a read given up come after all, it stands on its own. A piece of a line is
        // never joined across the gap.
        ReadOrderCase{"a read that does not come in time",
                      {hand(1, {1}, "C:EE", {}), hand(3, {1}, "EE\nC:FFFF\n", {"FFFF"}),
                       clock_moves(kTurnWait, {3}), hand(2, {1}, "XX\nC:GGGG\nC:HH", {"GGGG"}),
                       hand(4, {1}, "HH\nC:JJJJ\n", {"JJJJ"})},
                      {"FFFF", "GGGG", "JJJJ"},
                      {"Пропуснат непълен ред: EE", "Пропуснат непълен ред: XX"}},
        // Read 1 never comes; read 2 comes after read 3 but before read 3 has waited long: only
        // read 1 is given up, and the line split between reads 2 and 3 is whole.
        ReadOrderCase{"a read a little late behind a later one",
                      {hand(3, {1}, "MM\nC:PPPP\n", {"MMMM", "PPPP"}), clock_moves(kTurnWait / 2),
                       hand(2, {1}, "C:NNNN\nC:MM", {}), clock_moves(kTurnWait / 2, {2, 3})},
                      {"MMMM", "PPPP"},
                      {"Пропуснат непълен ред: C:NNNN"}},
        // The reads missing ahead of a read that has waited long are all given up at once.
        ReadOrderCase{"two reads that never come ahead of a waiting one",
                      {hand(3, {1}, "QQ\nC:RRRR\nC:SS", {"RRRR"}), clock_moves(kTurnWait, {3}),
                       hand(4, {1}, "SS\n", {"SSSS"}), hand(1, {1}, "C:TTTT\n", {}),
                       hand(2, {1}, "C:UU", {})},
                      {"RRRR", "SSSS"},
                      {"Пропуснат непълен ред: QQ", "Пропуснат непълен ред: C:TTTT"}},
        // After a gap, the next missing read is waited for from the hand-over of the read
        // behind it, not from that of the read before the gap.
        ReadOrderCase{"each missing read waited for from the read behind it",
                      {hand(2, {1}, "\nC:VV", {}), clock_moves(kTurnWait / 2),
                       hand(4, {1}, "WW\n", {"WWWW"}), clock_moves(kTurnWait / 2, {2}),
                       hand(3, {1}, "VV\nC:WW", {"VVVV"})},
                      {"VVVV", "WWWW"},
                      {}}));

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
