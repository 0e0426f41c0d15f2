#include "base/console.h"
#include "rfid/reader.h"
#include "rfid/serial_port_posix.h"
#include "support/fake_reader.h"
#include "support/printers.h"
#include "support/temp_folder.h"
#include "support/wait.h"

#include <QFile>
#include <fstream>
#include <future>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <optional>
#include <utility>

namespace tarvik {
namespace {

using namespace std::chrono_literals;
using test::FakeReader;
using test::wait_until;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

ReaderTiming fast_timing() {
    ReaderTiming timing;
    timing.connect_settle = 20ms;
    timing.reopen_pause = 10ms;
    timing.disconnect_pause = 5ms;
    timing.test_reply_wait = 100ms;
    timing.read_poll = 10ms;
    timing.loop_idle = 10ms;
    timing.loop_error_pause = 10ms;
    timing.loop_failure_pause = 10ms;
    timing.stop_reading_pause = 10ms;
    timing.reconnect_delay = 20ms;
    timing.reset_settle = 10ms;
    return timing;
}

// Collects the reader's status texts in the order they come.
class MessageLog {
public:
    RFIDReader::MessageCallback callback() {
        return [this](const QString& message) {
            std::lock_guard guard(mutex_);
            messages_ << message;
        };
    }
    QStringList messages() const {
        std::lock_guard guard(mutex_);
        return messages_;
    }
    void clear() {
        std::lock_guard guard(mutex_);
        messages_.clear();
    }
    bool wait_for(const QString& message, std::chrono::milliseconds timeout = 5s) const {
        return wait_until([&] { return messages().contains(message); }, timeout);
    }

private:
    mutable std::mutex mutex_;
    QStringList messages_;
};

class ReaderTest : public ::testing::Test {
protected:
    ReaderTest() {
        reader_.set_timing(fast_timing());
        reader_.set_error_callback(log_.callback());
    }

    // Connects to the fake and forgets the connect messages.
    void connect_fake(FakeReader& fake) {
        ASSERT_TRUE(reader_.connect(fake.port_name()));
        log_.clear();
    }

    QByteArray wait_for_bytes(std::chrono::milliseconds timeout = 2s) {
        QByteArray bytes;
        wait_until([&] { return !(bytes = reader_.read_available()).isEmpty(); }, timeout);
        return bytes;
    }

    MessageLog log_;
    RFIDReader reader_;
};

TEST_F(ReaderTest, ConnectOpensTheLineRawAt9600_8N1) {
    FakeReader fake(FakeReader::Line::cooked);
    ASSERT_TRUE(reader_.connect(fake.port_name()));
    EXPECT_THAT(log_.messages(), ElementsAre("🔄 Опит за свързване към " + fake.port_name() + "...",
                                             "✅ Успешно свързване към " + fake.port_name()));
    EXPECT_TRUE(reader_.is_connected());
    EXPECT_EQ(reader_.port(), fake.port_name());

    const termios line = fake.line_settings();
    EXPECT_EQ(::cfgetispeed(&line), speed_t(B9600));
    EXPECT_EQ(::cfgetospeed(&line), speed_t(B9600));
    EXPECT_EQ(line.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_EQ(line.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(line.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(line.c_iflag & (ICRNL | IXON), 0u);

    fake.send("AB\rCD\n");
    // The bytes may come in more than one read.
    QByteArray bytes;
    wait_until([&] { return (bytes += reader_.read_available()).size() >= 6; });
    EXPECT_EQ(bytes, QByteArray("AB\rCD\n"));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(fake.received(), QByteArray()) << "nothing may be echoed back to the reader";
}

TEST_F(ReaderTest, ReadOnceAndDisconnectReportEachStep) {
    FakeReader fake;
    connect_fake(fake);
    EXPECT_EQ(reader_.read_once(2), QByteArray("CARD_DETECTED:04A1B2C3\r\n"));
    EXPECT_EQ(fake.received(), QByteArray("READ\n"));
    reader_.disconnect();
    EXPECT_THAT(log_.messages(),
                ElementsAre("🔄 Еднократно четене (timeout=2 сек)...", "📤 Изпратена команда READ",
                            "✅ Успешно прочетени 24 байта",
                            "🔄 Прекъсване на връзката с " + fake.port_name(),
                            "✅ Връзката прекъсната"));
    EXPECT_FALSE(reader_.is_connected());
    EXPECT_FALSE(reader_.has_open_port());
    EXPECT_EQ(fake.program_handles(), 0);
}

TEST_F(ReaderTest, ReadOnceStopsAtLineFeedAtFiftyBytesOrAtTheTimeOut) {
    const QByteArray thirty(30, 'A');
    const struct {
        const char* name;
        QList<QByteArray> chunks;
        std::chrono::milliseconds gap;
        double timeout;
        QByteArray expected;
        std::chrono::milliseconds at_least;
        std::chrono::milliseconds at_most;
    } cases[] = {
        // The upper bounds stay below the 3 s time-outs and the gaps are wide, with room for a
        // loaded machine; the expected bytes show where each read stopped.
        {"line feed ends it",
         {"CARD_DETECTED:04A1B2C3\r\n", "LATE\n"},
         1000ms,
         3,
         "CARD_DETECTED:04A1B2C3\r\n",
         0ms,
         2500ms},
        {"line in two chunks",
         {"CARD_DET", "ECTED:04A1\n"},
         60ms,
         3,
         "CARD_DETECTED:04A1\n",
         50ms,
         2500ms},
        {"more than fifty bytes",
         {thirty, thirty, thirty},
         300ms,
         3,
         thirty + thirty,
         50ms,
         2500ms},
        {"no line feed until the time-out", {"PARTIAL"}, 0ms, 0.3, "PARTIAL", 300ms, 2500ms},
        {"silence", {}, 0ms, 0.3, QByteArray(), 300ms, 2500ms},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeReader fake;
        fake.set_reply("READ", c.chunks, c.gap);
        connect_fake(fake);
        const auto start = std::chrono::steady_clock::now();
        const QByteArray bytes = reader_.read_once(c.timeout);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(bytes, c.expected);
        EXPECT_GE(took, c.at_least);
        EXPECT_LE(took, c.at_most);
        EXPECT_EQ(log_.messages().last(),
                  c.expected.isEmpty()
                      ? QString("⚠️ Няма получени данни")
                      : QString("✅ Успешно прочетени %1 байта").arg(c.expected.size()));
        reader_.disconnect();
    }
}

TEST_F(ReaderTest, TestCommunicationWaitsHalfASecondForAnyReply) {
    reader_.set_timing(ReaderTiming{});
    FakeReader fake;
    connect_fake(fake);

    EXPECT_TRUE(reader_.test_communication());
    EXPECT_EQ(fake.received(), QByteArray("TEST\n"));
    EXPECT_EQ(reader_.read_available(), QByteArray()) << "the reply is consumed";
    EXPECT_THAT(log_.messages(),
                ElementsAre("🔄 Тестване на комуникацията...", "✅ Получен отговор: 4 байта"));

    log_.clear();
    fake.set_silent(true);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(reader_.test_communication());
    EXPECT_GE(std::chrono::steady_clock::now() - start, 500ms);
    EXPECT_THAT(log_.messages(),
                ElementsAre("🔄 Тестване на комуникацията...",
                            "⚠️ Няма отговор от устройството"));
}

TEST_F(ReaderTest, WithoutAnOpenPortEveryOperationSaysSoAtOnce) {
    EXPECT_FALSE(reader_.connect());
    EXPECT_EQ(reader_.read_once(5), QByteArray());
    EXPECT_FALSE(reader_.test_communication());
    EXPECT_FALSE(reader_.write("X"));
    EXPECT_EQ(reader_.read_available(), QByteArray());
    reader_.disconnect();
    EXPECT_THAT(log_.messages(),
                ElementsAre("❌ Не е зададен COM порт", "❌ Няма отворена връзка",
                            "❌ Няма отворена връзка за тест", "❌ Няма отворена връзка за запис"));
    EXPECT_FALSE(reader_.is_connected());
}

TEST_F(ReaderTest, WriteSendsTheBytesAsTheyAre) {
    FakeReader fake;
    connect_fake(fake);
    EXPECT_TRUE(reader_.write("abc\r\n"));
    EXPECT_TRUE(fake.wait_for_received("abc\r\n", 2s));
    EXPECT_THAT(log_.messages(), ElementsAre("📤 Записани 5 байта"));
}

TEST_F(ReaderTest, APortThatIsNotATerminalIsRefusedAndLeftAlone) {
    test::TempFolder folder;
    const auto file = folder / "rfid_database.db";
    std::ofstream(file) << "keep me";
    const auto missing = folder / "Няма намерени COM портове";
    for (const auto& path : {file, folder.path(), missing, std::filesystem::path("/dev/null")}) {
        SCOPED_TRACE(path.string());
        log_.clear();
        const QString name = QString::fromStdString(path.string());
        EXPECT_FALSE(reader_.connect(name));
        EXPECT_FALSE(reader_.is_connected());
        EXPECT_FALSE(reader_.has_open_port());
        ASSERT_EQ(log_.messages().size(), 2);
        EXPECT_THAT(log_.messages().at(1).toStdString(),
                    StartsWith("❌ Грешка при свързване (Serial): "));
    }
    EXPECT_FALSE(std::filesystem::exists(missing));
    std::ifstream in(file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep me");
}

TEST_F(ReaderTest, AFailedConnectClosesThePortThatWasOpen) {
    FakeReader fake;
    connect_fake(fake);
    EXPECT_EQ(fake.program_handles(), 1);
    EXPECT_FALSE(reader_.connect("/nonexistent/ttyUSB9"));
    EXPECT_FALSE(reader_.is_connected());
    EXPECT_EQ(fake.program_handles(), 0);
    EXPECT_EQ(reader_.port(), "/nonexistent/ttyUSB9") << "a restart retries the name given last";
}

// A real port whose discard of pending output fails on request, to reach the steps after
// opening.
class FailingDiscardPort final : public SerialPort {
public:
    explicit FailingDiscardPort(std::function<void()> failure) : failure_(std::move(failure)) {}
    void open(const std::string& name, const SerialSettings& settings) override {
        port_.open(name, settings);
    }
    void close() override { port_.close(); }
    bool is_open() const override { return port_.is_open(); }
    std::size_t bytes_waiting() override { return port_.bytes_waiting(); }
    Bytes read(std::size_t max_bytes) override { return port_.read(max_bytes); }
    std::size_t write(const Bytes& bytes) override { return port_.write(bytes); }
    void flush() override { port_.flush(); }
    void discard_input() override { port_.discard_input(); }
    void discard_output() override { failure_(); }

private:
    PosixSerialPort port_;
    std::function<void()> failure_;
};

TEST_F(ReaderTest, AFailureAfterOpeningClosesThePortAgain) {
    const struct {
        std::function<void()> failure;
        const char* message;
    } cases[] = {
        {[] { throw SerialError("output stuck"); },
         "❌ Грешка при свързване (Serial): output stuck"},
        {[] { throw std::runtime_error("odd failure"); }, "❌ Грешка при свързване: odd failure"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        FakeReader fake;
        reader_.set_port_factory([&] { return std::make_unique<FailingDiscardPort>(c.failure); });
        log_.clear();
        EXPECT_FALSE(reader_.connect(fake.port_name()));
        EXPECT_EQ(log_.messages().last(), QString(c.message));
        EXPECT_FALSE(reader_.is_connected());
        EXPECT_FALSE(reader_.has_open_port());
        EXPECT_EQ(fake.program_handles(), 0);
    }
}

// Where the stream stands after each operation that throws input away: a connection always
// begins a segment, a one-shot read or a test only when it threw bytes away, and the segment
// begins inside a line exactly when those bytes ended without a line feed.
TEST_F(ReaderTest, ThrowingInputAwayTellsWhereTheStreamGoesOn) {
    ReaderTiming timing = fast_timing();
    // The fake's reply must come within it also on a loaded machine.
    timing.test_reply_wait = 1000ms;
    reader_.set_timing(timing);
    const struct {
        const char* name;
        QByteArray waiting;
        std::function<void(RFIDReader&)> operation;
        bool new_segment;
        bool mid_line;
    } cases[] = {
        {"connect to a silent reader", "", [](RFIDReader&) {}, true, false},
        {"connect between lines", "CARD_DETECTED:04A1B2C3\r\n", [](RFIDReader&) {}, true, false},
        {"connect inside a line", "CHECKIN_FULL:A1B2", [](RFIDReader&) {}, true, true},
        {"one-shot read with nothing waiting", "", [](RFIDReader& reader) { reader.read_once(2); },
         false, false},
        {"one-shot read inside a line", "CHECKIN_FULL:A1B2",
         [](RFIDReader& reader) { reader.read_once(2); }, true, true},
        {"test whose reply ends its line", "",
         [](RFIDReader& reader) { reader.test_communication(); }, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeReader fake;
        const bool at_connect = std::string_view(c.name).starts_with("connect");
        if (at_connect) {
            fake.send(c.waiting);
        }
        const std::uint64_t before = reader_.input_segment().number;
        ASSERT_TRUE(reader_.connect(fake.port_name()));
        InputSegment segment = reader_.input_segment();
        EXPECT_EQ(segment.number, before + 1);
        if (!at_connect) {
            EXPECT_FALSE(segment.begins_mid_line);
            fake.send(c.waiting);
            std::this_thread::sleep_for(50ms);
            c.operation(reader_);
            EXPECT_EQ(reader_.input_segment().number, segment.number + (c.new_segment ? 1 : 0));
            segment = reader_.input_segment();
        }
        EXPECT_EQ(segment.begins_mid_line, c.mid_line);
        reader_.disconnect();
    }
}

// A port that holds a given input from the start, in memory: more than a pseudo-terminal holds.
// A "READ" written to it is answered with the reply it holds for one.
class HeldInputPort final : public SerialPort {
public:
    explicit HeldInputPort(Bytes input = {}) : input_(std::move(input)) {}
    void hold(const Bytes& bytes) { input_ += bytes; }
    void answer_read_with(Bytes reply) { read_reply_ = std::move(reply); }
    void open(const std::string&, const SerialSettings&) override { open_ = true; }
    void close() override { open_ = false; }
    bool is_open() const override { return open_; }
    std::size_t bytes_waiting() override { return input_.size(); }
    Bytes read(std::size_t max_bytes) override {
        Bytes bytes = input_.substr(0, max_bytes);
        input_.erase(0, bytes.size());
        return bytes;
    }
    std::size_t write(const Bytes& bytes) override {
        if (bytes == "READ\n") {
            input_ += std::exchange(read_reply_, {});
        }
        return bytes.size();
    }
    void flush() override {}
    void discard_input() override { input_.clear(); }
    void discard_output() override {}

private:
    Bytes input_;
    Bytes read_reply_;
    bool open_ = false;
};

// A connect reads the waiting input away to learn where the reader stands, but only so much of
// it: input past 64 KiB is purged unread, so the reader may be anywhere in a line, even when
// every byte read ended a line (the lines below are 16 bytes, so every 4 KiB read does).
TEST_F(ReaderTest, InputPurgedPastItsLimitAtAConnectLeavesTheReaderInsideALine) {
    const SerialPort::Bytes line = "CARD_DETECTED:0\n";
    ASSERT_EQ(line.size(), 16u);
    const struct {
        const char* name;
        std::size_t lines;
        bool mid_line;
    } cases[] = {
        {"64 KiB of whole lines, all read", 4096, false},
        {"one line more, purged", 4097, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SerialPort::Bytes input;
        for (std::size_t i = 0; i < c.lines; ++i) {
            input += line;
        }
        reader_.set_port_factory([&] { return std::make_unique<HeldInputPort>(input); });
        ASSERT_TRUE(reader_.connect(QStringLiteral("held")));
        EXPECT_EQ(reader_.input_segment().begins_mid_line, c.mid_line);
        reader_.disconnect();
    }
}

// The reads whose bytes go to the line assembly are numbered 1, 2, ... without a gap, whichever
// kind made them: the intake waits for every number, so a read that took a number and handed
// nothing on would hold up every read after it. A one-shot read's number is taken once.
TEST_F(ReaderTest, ReadsWithBytesAreNumberedInTheOrderMadeAndNoOtherRead) {
    enum class Kind { round, one_shot };
    const struct {
        const char* name;
        Kind kind;
        SerialPort::Bytes bytes;
        std::uint64_t read; // 0: no number
    } steps[] = {
        {"a round with bytes", Kind::round, "CARD_DETECTED:04A1B2C3\r\n", 1},
        {"a round without bytes", Kind::round, "", 0},
        {"a one-shot read with bytes", Kind::one_shot, "CARD_DETECTED:04A1B2C4\r\n", 2},
        {"a one-shot read without bytes", Kind::one_shot, "", 0},
        {"a round with a piece of a line", Kind::round, "CHECKIN_FULL:0000", 3},
        {"another round without bytes", Kind::round, "", 0},
        {"a round after the reads without bytes", Kind::round, "AAAA:1:10:0:1:C\r\n", 4},
        {"a one-shot read after a round", Kind::one_shot, "CARD_DETECTED:04A1B2C5\r\n", 5},
    };
    HeldInputPort* port = nullptr;
    reader_.set_port_factory([&] {
        auto made = std::make_unique<HeldInputPort>();
        port = made.get();
        return made;
    });
    ASSERT_TRUE(reader_.connect(QStringLiteral("held")));
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        const QByteArray bytes(step.bytes.data(), qsizetype(step.bytes.size()));
        if (step.kind == Kind::round) {
            port->hold(step.bytes);
            const RFIDReader::IntakeRead round = reader_.read_for_intake();
            EXPECT_EQ(round.bytes, bytes);
            EXPECT_EQ(round.segment.read, step.read);
        } else {
            port->answer_read_with(step.bytes);
            EXPECT_EQ(reader_.read_once(0.05), bytes);
            const std::optional<InputSegment> taken = reader_.take_one_shot_segment();
            EXPECT_EQ(taken.has_value(), step.read != 0);
            EXPECT_EQ(taken.value_or(InputSegment{}).read, step.read);
        }
        EXPECT_EQ(reader_.take_one_shot_segment(), std::nullopt);
    }
    reader_.disconnect();
}

TEST_F(ReaderTest, AFailingMessageCallbackDoesNotStopTheOperation) {
    ConsoleCapture console;
    reader_.set_error_callback([](const QString&) { throw std::runtime_error("log is gone"); });
    FakeReader fake;
    EXPECT_TRUE(reader_.connect(fake.port_name()));
    EXPECT_TRUE(reader_.is_connected());
    EXPECT_TRUE(console.contains("Грешка при извикване на error_callback: log is gone"));
}

TEST_F(ReaderTest, ReadOnceHoldsTheLockAgainstTheIntake) {
    FakeReader fake;
    connect_fake(fake);
    std::atomic<bool> running{true};
    QByteArray stolen;
    std::thread intake([&] {
        while (running) {
            stolen += reader_.read_available();
            std::this_thread::sleep_for(2ms);
        }
    });
    const QByteArray bytes = reader_.read_once(2);
    running = false;
    intake.join();
    EXPECT_EQ(bytes, QByteArray("CARD_DETECTED:04A1B2C3\r\n"));
    EXPECT_EQ(stolen, QByteArray());
}

TEST_F(ReaderTest, AfterAnUnplugTheReaderReportsAndStaysUsable) {
    auto fake = std::make_unique<FakeReader>();
    connect_fake(*fake);
    fake->unplug();

    EXPECT_EQ(reader_.read_once(0.3), QByteArray());
    EXPECT_THAT(log_.messages().last().toStdString(),
                StartsWith("❌ Грешка при еднократно четене: "));
    EXPECT_THROW(reader_.read_available(), SerialError);

    log_.clear();
    reader_.disconnect();
    ASSERT_EQ(log_.messages().size(), 2);
    EXPECT_THAT(log_.messages().at(1).toStdString(), StartsWith("❌ Грешка при затваряне: "));
    EXPECT_FALSE(reader_.is_connected());
    EXPECT_FALSE(reader_.has_open_port());

    FakeReader replacement;
    EXPECT_TRUE(reader_.connect(replacement.port_name()));
    EXPECT_EQ(reader_.read_once(2), QByteArray("CARD_DETECTED:04A1B2C3\r\n"));
}

TEST_F(ReaderTest, ALostPortIsReportedOnceAndReopenedWhenTheDeviceIsBack) {
    // A device link of the test's own, so the name stays dead until the test plugs a reader in.
    test::TempFolder dev;
    const auto link = dev / "ttyUSB0";
    const QString name = QString::fromStdString(link.string());
    auto fake = std::make_unique<FakeReader>();
    std::filesystem::create_symlink(fake->port_name().toStdString(), link);
    ASSERT_TRUE(reader_.connect(name));
    log_.clear();
    const std::uint64_t first = reader_.input_segment().number;
    fake->send_line("CARD_DETECTED:04A1B2C3");
    RFIDReader::IntakeRead round;
    ASSERT_TRUE(wait_until([&] { return !(round = reader_.read_for_intake()).bytes.isEmpty(); }));
    EXPECT_EQ(round.segment.number, first);
    EXPECT_FALSE(round.lost);

    std::filesystem::remove(link);
    fake->unplug();
    round = reader_.read_for_intake();
    EXPECT_TRUE(round.lost);
    EXPECT_FALSE(reader_.is_connected());
    EXPECT_FALSE(reader_.has_open_port());
    EXPECT_TRUE(reader_.reopen_pending());
    // Later rounds and failed attempts say nothing more.
    EXPECT_FALSE(reader_.read_for_intake().lost);
    EXPECT_FALSE(reader_.reopen_lost_port());
    EXPECT_FALSE(reader_.reopen_lost_port());
    EXPECT_EQ(log_.messages(), QStringList({"⚠️ Загуба на връзка с " + name,
                                            "🔄 Опит за възстановяване на връзката..."}));

    FakeReader replacement;
    std::filesystem::create_symlink(replacement.port_name().toStdString(), link);
    ASSERT_TRUE(reader_.reopen_lost_port());
    EXPECT_TRUE(reader_.is_connected());
    EXPECT_FALSE(reader_.reopen_pending());
    EXPECT_GT(reader_.input_segment().number, first);
    EXPECT_EQ(log_.messages().last(), "✅ Връзката с " + name + " е възстановена");
    EXPECT_EQ(reader_.read_once(2), QByteArray("CARD_DETECTED:04A1B2C3\r\n"));
}

TEST_F(ReaderTest, TheOperatorsDisconnectOrConnectEndsTheWaitForALostPort) {
    test::TempFolder dev;
    const auto link = dev / "ttyUSB0";
    const QString name = QString::fromStdString(link.string());
    for (const bool by_disconnect : {true, false}) {
        SCOPED_TRACE(by_disconnect ? "disconnect" : "connect elsewhere");
        auto lost = std::make_unique<FakeReader>();
        std::filesystem::create_symlink(lost->port_name().toStdString(), link);
        ASSERT_TRUE(reader_.connect(name));
        std::filesystem::remove(link);
        lost->unplug();
        ASSERT_TRUE(reader_.read_for_intake().lost);

        FakeReader elsewhere;
        if (by_disconnect) {
            reader_.disconnect();
        } else {
            ASSERT_TRUE(reader_.connect(elsewhere.port_name()));
        }
        EXPECT_FALSE(reader_.reopen_pending());
        FakeReader back;
        std::filesystem::create_symlink(back.port_name().toStdString(), link);
        EXPECT_FALSE(reader_.reopen_lost_port());
        EXPECT_EQ(back.program_handles(), 0);
        EXPECT_EQ(reader_.is_connected(), !by_disconnect);
        std::filesystem::remove(link);
    }
}

TEST_F(ReaderTest, ConnectingWhileConnectedMovesToTheNewPort) {
    auto fake = std::make_unique<FakeReader>();
    connect_fake(*fake);
    fake->unplug();
    FakeReader replacement;
    EXPECT_TRUE(reader_.connect(replacement.port_name()));
    EXPECT_TRUE(reader_.is_connected());
    EXPECT_EQ(replacement.program_handles(), 1);
}

TEST_F(ReaderTest, TheOwnLoopHandsOnBytesAndGivesUpOnAnUnpluggedReader) {
    // Connected through a device link that goes away with the reader, as udev's links do, so
    // that no other test's new pseudo-terminal can take the freed name.
    test::TempFolder dev;
    const auto link = dev / "ttyUSB0";
    auto fake = std::make_unique<FakeReader>();
    std::filesystem::create_symlink(fake->port_name().toStdString(), link);
    ASSERT_TRUE(reader_.connect(QString::fromStdString(link.string())));
    log_.clear();
    std::atomic<int> lost{0};
    reader_.set_connection_lost_callback([&] { ++lost; });
    std::mutex mutex;
    QByteArray delivered;
    reader_.start_reading([&](const QByteArray& bytes) {
        std::lock_guard guard(mutex);
        delivered += bytes;
    });
    fake->send_line("CARD_DETECTED:04A1B2C3");
    EXPECT_TRUE(wait_until([&] {
        std::lock_guard guard(mutex);
        return delivered == "CARD_DETECTED:04A1B2C3\r\n";
    }));

    std::filesystem::remove(link);
    fake->unplug();
    ASSERT_TRUE(log_.wait_for("⏹️ Четенето спря"));
    const QStringList messages = log_.messages();
    EXPECT_THAT(messages, Contains("🔄 Стартиране на четене..."));
    EXPECT_THAT(messages,
                Contains("⚠️ Твърде много грешки (5), спиране на "
                         "четенето"));
    EXPECT_THAT(messages, Contains("🔄 Опит за възстановяване на връзката..."));
    EXPECT_EQ(messages.filter("❌ Грешка при свързване (Serial): ").size(), 3);
    EXPECT_THAT(messages, Contains("❌ Неуспешно възстановяване на връзката"));
    EXPECT_EQ(lost, 1);
    EXPECT_FALSE(reader_.is_connected());
    EXPECT_TRUE(
        wait_until([&] { return !reader_.connection_status().value("thread_alive").toBool(); }));

    FakeReader replacement;
    EXPECT_TRUE(reader_.connect(replacement.port_name()));
    EXPECT_EQ(reader_.read_once(2), QByteArray("CARD_DETECTED:04A1B2C3\r\n"));
}

TEST_F(ReaderTest, TheOwnLoopReconnectsAfterALongSilence) {
    ManualClock clock;
    reader_.set_clock(clock);
    FakeReader fake;
    connect_fake(fake);
    reader_.start_reading([](const QByteArray&) {});
    ASSERT_TRUE(log_.wait_for("✅ Четенето стартира успешно"));
    clock.advance(11s);
    ASSERT_TRUE(log_.wait_for("⏹️ Четенето спря"));
    const QStringList messages = log_.messages();
    EXPECT_EQ(
        messages.count("⚠️ Няма данни от устройството (11.0 сек)"),
        2);
    EXPECT_THAT(messages, Contains("✅ Връзката е възстановена"));
    EXPECT_TRUE(reader_.is_connected());
    EXPECT_EQ(fake.program_handles(), 1);
}

TEST_F(ReaderTest, TheOwnLoopSkipsACardItCannotHandle) {
    FakeReader fake;
    connect_fake(fake);
    reader_.start_reading([](const QByteArray&) { throw std::runtime_error("bad card"); });
    for (int attempt = 1; attempt <= 3; ++attempt) {
        fake.send_line("CARD_DETECTED:04A1B2C3");
        ASSERT_TRUE(log_.wait_for(
            QString(
                "⚠️ Грешка при обработка на карта (опит %1): bad "
                "card")
                .arg(attempt)));
    }
    ASSERT_TRUE(log_.wait_for("⚠️ Проблемна карта - пропускам"));
    const QVariantMap status = reader_.connection_status();
    EXPECT_TRUE(status.value("bad_card_detected").toBool());
    EXPECT_EQ(status.value("bad_card_counter").toInt(), 0);
    EXPECT_TRUE(status.value("reading").toBool());

    reader_.stop_reading();
    ASSERT_TRUE(log_.wait_for("⏹️ Четенето спря"));
    EXPECT_TRUE(reader_.is_connected()) << "stopping the loop leaves the port open";
}

TEST_F(ReaderTest, DebugModeReportsEachChunkOfAOneShotRead) {
    FakeReader fake;
    // A gap wide enough that the two chunks stay two reads on a loaded machine.
    fake.set_reply("READ", {"CARD_", "DETECTED:04A1B2C3\n"}, 1000ms);
    connect_fake(fake);
    reader_.set_debug_mode(true);
    EXPECT_EQ(reader_.read_once(5), QByteArray("CARD_DETECTED:04A1B2C3\n"));
    EXPECT_THAT(log_.messages(), Contains("📥 Прочетени 5 байта"));
    EXPECT_THAT(log_.messages(), Contains("📥 Прочетени 18 байта"));
}

TEST(ReaderLifetime, DestroyingTheReaderEndsItsLoopAndClosesThePort) {
    FakeReader fake;
    ReaderTiming timing = fast_timing();
    timing.loop_idle = 200ms;
    auto reader = std::make_unique<RFIDReader>();
    reader->set_timing(timing);
    ASSERT_TRUE(reader->connect(fake.port_name()));
    reader->start_reading([](const QByteArray&) {});
    std::this_thread::sleep_for(50ms);
    auto destroyed = std::async(std::launch::async, [&] { reader.reset(); });
    if (destroyed.wait_for(5s) != std::future_status::ready) {
        ADD_FAILURE() << "the reader's destructor hangs";
        std::abort();
    }
    EXPECT_EQ(fake.program_handles(), 0);
}

TEST_F(ReaderTest, ResetReopensTheStoredPort) {
    FakeReader fake;
    connect_fake(fake);
    EXPECT_TRUE(reader_.reset_connection());
    EXPECT_TRUE(reader_.is_connected());
    EXPECT_EQ(fake.program_handles(), 1);
    EXPECT_THAT(log_.messages(), Contains("✅ Връзката е нулирана успешно"));
    EXPECT_EQ(reader_.read_once(2), QByteArray("CARD_DETECTED:04A1B2C3\r\n"));
}

TEST(PortList, IsSortedWithoutDuplicatesAndEmptyOnFailure) {
    auto previous = RFIDReader::set_port_enumerator([] {
        return QStringList{"COM3", "COM10", "/dev/ttyUSB0", "COM3"};
    });
    EXPECT_EQ(RFIDReader::get_available_ports(), (QStringList{"/dev/ttyUSB0", "COM10", "COM3"}));

    ConsoleCapture console;
    RFIDReader::set_port_enumerator([]() -> QStringList { throw std::runtime_error("no bus"); });
    EXPECT_EQ(RFIDReader::get_available_ports(), QStringList());
    EXPECT_TRUE(console.contains("Грешка при получаване на списък с портове: no bus"));
    RFIDReader::set_port_enumerator(previous);
}

TEST(PortList, TheSystemListAddsUsbSerialDeviceFiles) {
    test::TempFolder dev;
    for (const char* name : {"ttyUSB0", "ttyACM1", "ttyS7", "tty0", "null"}) {
        std::ofstream(dev / name);
    }
    std::filesystem::create_symlink(dev / "ttyUSB0", dev / "ttyUSB5");
    const QStringList names = RFIDReader::system_port_names(dev.path());
    const auto full = [&](const char* name) {
        return QString::fromStdString((dev / name).string());
    };
    EXPECT_THAT(names, Contains(full("ttyUSB0")));
    EXPECT_THAT(names, Contains(full("ttyACM1")));
    EXPECT_THAT(names, Contains(full("ttyUSB5")));
    EXPECT_THAT(names, ::testing::Not(Contains(full("ttyS7"))));
    EXPECT_THAT(names, ::testing::Not(Contains(full("null"))));
    EXPECT_EQ(names.size(), QSet<QString>(names.begin(), names.end()).size());
}

} // namespace
} // namespace tarvik
