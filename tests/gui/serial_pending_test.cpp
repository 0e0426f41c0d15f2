// Check-ins that arrive through the reader while the store refuses them (held by another
// program, or its disk full): the COM port screen shows how many wait, each is stored exactly
// once when the store takes it again, and closing with check-ins waiting asks first.

#include "app/main_interface.h"
#include "app/main_window.h"
#include "base/console.h"
#include "config.h"
#include "fake_reader.h"
#include "gui/recording_pages.h"
#include "gui/serial/serial_tab.h"
#include "intake/pending_checkins.h"
#include "prompts_script.h"
#include "support/checkin_lines.h"
#include "support/full_disk.h"
#include "support/printers.h"
#include "support/temp_folder.h"
#include "support/wait.h"

#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QThread>
#include <SQLiteCpp/Database.h>
#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace tarvik {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using test::FakeReader;
using test::wait_until;

QString checkin_line(int index) {
    return test::series_checkin_line(QStringLiteral("D00000"), index);
}

// The program on a folder of its own, its database folder a small file system that can be
// filled, connected to a fake reader through the COM port screen.
struct Program {
    Program() : disk(folder / "data" / "database"), config(folder.path()), db(config) {
        // A hold of the store costs each attempt this long, not the program's 5 s.
        db.set_busy_timeout(50ms);
        // Every committed write of a check-in row, so a check-in written twice shows.
        db.execute_safe_query("CREATE TABLE committed_writes (card_uid TEXT)");
        for (const char* kind : {"INSERT", "UPDATE"}) {
            db.execute_safe_query(QStringLiteral("CREATE TRIGGER count_%1 AFTER %1 ON checkins "
                                                 "BEGIN INSERT INTO committed_writes VALUES "
                                                 "(NEW.card_uid); END")
                                      .arg(QString::fromLatin1(kind)));
        }
        previous_enumerator = RFIDReader::set_port_enumerator([this] { return ports; });
        app = std::make_unique<RFIDMainInterface>(
            &window, config, prompts, test::recording_screens(journal, true), &db, clock);
        ReaderTiming timing;
        timing.connect_settle = 20ms;
        app->rfid_reader.set_timing(timing);
        tab = static_cast<SerialTab*>(app->serial_tab);
    }
    ~Program() {
        app.reset();
        RFIDReader::set_port_enumerator(previous_enumerator);
    }

    void connect_to(const FakeReader& fake) {
        ports = {fake.port_name()};
        tab->findChild<QPushButton*>(QStringLiteral("refresh_ports_button"))->click();
        tab->port_listbox->setCurrentRow(0);
        tab->findChild<QPushButton*>(QStringLiteral("connect_button"))->click();
    }
    std::int64_t count(const char* query) {
        return (*db.execute_safe_query(QString::fromLatin1(query), {}, true).row)[0].to_int();
    }
    QString waiting_text() const {
        return tab->waiting_checkins_label->isVisibleTo(tab) ? tab->waiting_checkins_label->text()
                                                             : QString();
    }
    int pending_entries() const {
        return static_cast<int>(
            PendingCheckins(PendingCheckins::in_folder(config.DATA_DIR)).read().entries.size());
    }
    bool logged(const QString& line) const {
        return tab->status_text->toPlainText().contains(line);
    }

    test::TempFolder folder;
    test::FullDisk disk;
    ConsoleCapture console;
    ManualClock clock;
    Config config;
    DatabaseManager db;
    test::ScriptedPrompts prompts;
    test::Journal journal;
    MainWindow window;
    QStringList ports;
    RFIDReader::PortEnumerator previous_enumerator;
    std::unique_ptr<RFIDMainInterface> app;
    SerialTab* tab = nullptr;
};

// What refuses the store's writes while it lasts.
struct Refusal {
    const char* name;
    std::function<std::function<void()>(Program&)> begin; // gives the end of the refusal
    // After it, a new line brings the retry; otherwise the periodic retry does.
    bool new_line_after;
    // What the one box says when check-ins start waiting; none for a store that frees itself.
    QString box;
};

std::function<void()> hold_with(Program& program, const char* statement) {
    auto other =
        std::make_shared<SQLite::Database>(program.db.db_path.string(), SQLite::OPEN_READWRITE);
    other->exec(statement);
    // A read transaction keeps its shared lock once it has read.
    other->execAndGet("SELECT COUNT(*) FROM checkins");
    return [other] { other->exec("ROLLBACK"); };
}

const std::vector<Refusal> kRefusals = {
    {"another program's exclusive lock",
     [](Program& program) { return hold_with(program, "BEGIN EXCLUSIVE"); },
     true,
     {}},
    {"another program's read transaction",
     [](Program& program) { return hold_with(program, "BEGIN"); },
     false,
     {}},
    {"a full disk",
     [](Program& program) -> std::function<void()> {
         program.disk.fill();
         return [&program] { program.disk.make_room(); };
     },
     false, QStringLiteral("дискът е пълен")},
};

TEST(SerialPending, CheckinsTheStoreRefusesWaitOnScreenAndAreEachStoredOnceAfterwards) {
    constexpr int kLines = 5;
    for (const Refusal& refusal : kRefusals) {
        SCOPED_TRACE(refusal.name);
        Program program;
        FakeReader fake;
        program.connect_to(fake);
        ASSERT_TRUE(program.app->rfid_reader.is_connected());
        EXPECT_EQ(program.waiting_text(), QString());

        const std::function<void()> end = refusal.begin(program);
        for (int i = 0; i < kLines; ++i) {
            fake.send_line(checkin_line(i));
        }
        EXPECT_TRUE(wait_until([&] {
            return program.waiting_text() ==
                   QStringLiteral("⏳ Чакащи за запис чеквания: %1").arg(kLines);
        }));
        EXPECT_EQ(program.pending_entries(), kLines);
        EXPECT_TRUE(
            program.logged(QStringLiteral("❌ Грешка при запис на чекване (карта D0000000")));
        test::pump_events();
        QStringList boxes;
        for (const test::ScriptedPrompts::Call& call : program.prompts.calls()) {
            boxes.append(call.text);
        }
        if (refusal.box.isEmpty()) {
            EXPECT_EQ(boxes, QStringList());
        } else {
            ASSERT_EQ(boxes.size(), 1) << boxes.join('\n').toStdString();
            EXPECT_TRUE(boxes[0].contains(refusal.box)) << boxes[0].toStdString();
        }

        end();
        const int stored = refusal.new_line_after ? kLines + 1 : kLines;
        if (refusal.new_line_after) {
            fake.send_line(checkin_line(kLines));
        } else {
            program.clock.advance(CheckinRecorder::kRetryInterval);
        }
        // A retry under way as the hold ends may store the waiting ones before the new line
        // comes, which is then written at once. The count on screen is read when its call runs,
        // so it may be gone before the line that says they were stored is shown.
        const QString stored_line = QStringLiteral("✅ Записани в базата данни чакащи чеквания: %1");
        EXPECT_TRUE(wait_until([&] {
            return program.logged(stored_line.arg(stored)) ||
                   program.logged(stored_line.arg(kLines));
        }));
        EXPECT_TRUE(wait_until([&] {
            return program.waiting_text().isEmpty() &&
                   program.count("SELECT COUNT(*) FROM checkins") == stored;
        }));
        EXPECT_EQ(program.count("SELECT COUNT(*) FROM committed_writes"), stored);
        EXPECT_EQ(program.count("SELECT COUNT(DISTINCT card_uid) FROM committed_writes"), stored);
        EXPECT_FALSE(fs::exists(PendingCheckins::in_folder(program.config.DATA_DIR)));
    }
}

TEST(SerialPending, ClosingWithCheckinsWaitingAsksAndNoKeepsTheWindowOpen) {
    struct Case {
        const char* name;
        bool pending_file_writable;
        QString question;
    };
    const std::vector<Case> cases = {
        {"kept in the pending file", true,
         "2 чеквания още не са записани в базата данни и ще бъдат записани при следващото "
         "стартиране. Затваряне?"},
        {"the pending file cannot be written", false,
         "2 чеквания още не са записани в базата данни. 2 от тях не можаха да бъдат записани и "
         "във файла %1 и ще бъдат загубени при затваряне. Затваряне?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Program program;
        const fs::path pending = PendingCheckins::in_folder(program.config.DATA_DIR);
        if (!c.pending_file_writable) {
            // A folder in the file's place refuses every write, also to root.
            fs::create_directory(pending);
        }
        FakeReader fake;
        program.connect_to(fake);
        const std::function<void()> end = hold_with(program, "BEGIN EXCLUSIVE");
        fake.send_line(checkin_line(1));
        fake.send_line(checkin_line(2));
        ASSERT_TRUE(wait_until([&] { return program.app->waiting_checkins() == 2; }));

        program.window.show();
        program.prompts.answer(false);
        program.window.close();
        EXPECT_TRUE(program.window.isVisible());
        EXPECT_TRUE(program.prompts.has(
            test::ScriptedPrompts::Kind::YesNo, QStringLiteral("Потвърждение"),
            c.question.contains(QStringLiteral("%1")) ? c.question.arg(path_to_qstring(pending))
                                                      : c.question))
            << program.prompts.summary().join('\n').toStdString();
        program.prompts.answer(true);
        program.window.close();
        EXPECT_FALSE(program.window.isVisible());
        end();
    }
}

// Sends a check-in line every 20 ms while it lives, so every round of the reading thread has
// bytes to hand over.
class SteadyStream {
public:
    explicit SteadyStream(FakeReader& fake)
        : thread_([&fake](std::stop_token stop) {
              for (int i = 0; !stop.stop_requested(); ++i) {
                  fake.send_line(checkin_line(i));
                  std::this_thread::sleep_for(20ms);
              }
          }) {}

private:
    std::jthread thread_;
};

// The longest gap between the reading thread's port reads while another program holds the
// store and the stream goes on; `meanwhile` runs on the window thread during the hold.
std::chrono::steady_clock::duration
longest_port_gap_while_held(const std::function<void(Program&)>& meanwhile) {
    Program program;
    // The program's own busy time-out: an attempt that waited it would stop the reading as long.
    constexpr auto kStoreBusyTimeout = 5s;
    program.db.set_busy_timeout(kStoreBusyTimeout);
    std::mutex reads_mutex;
    std::vector<std::chrono::steady_clock::time_point> reads;
    program.app->stop_auto_reading();
    program.app->set_hand_over_hook([&](const QByteArray&) {
        std::lock_guard lock(reads_mutex);
        reads.push_back(std::chrono::steady_clock::now());
    });
    FakeReader fake;
    program.connect_to(fake);
    program.app->start_auto_reading();
    const std::function<void()> end = hold_with(program, "BEGIN EXCLUSIVE");
    {
        SteadyStream stream(fake);
        // The first refusal, then passes of the periodic retry.
        EXPECT_TRUE(wait_until([&] { return program.app->waiting_checkins() > 0; }));
        for (int pass = 0; pass < 2; ++pass) {
            program.clock.advance(CheckinRecorder::kRetryInterval);
            test::pump_events(600ms);
        }
        meanwhile(program);
        test::pump_events(600ms);
    }
    program.app->stop_auto_reading();
    end();
    program.app->set_hand_over_hook({});
    EXPECT_GT(reads.size(), 10u);
    std::chrono::steady_clock::duration longest{};
    for (std::size_t i = 1; i < reads.size(); ++i) {
        longest = std::max(longest, reads[i] - reads[i - 1]);
    }
    return longest;
}

TEST(SerialPending, TheReadingThreadReadsThePortOnWhileAnotherProgramHoldsTheStore) {
    const struct {
        const char* name;
        std::function<void(Program&)> meanwhile;
    } cases[] = {
        {"the store held", [](Program&) {}},
        // A read of the window waits the store's whole busy time-out under the store's own lock.
        {"and the window waiting on it",
         [](Program& program) { EXPECT_FALSE(program.db.read_all_users().ok); }},
    };
    for (const auto& held : cases) {
        SCOPED_TRACE(held.name);
        const auto longest = longest_port_gap_while_held(held.meanwhile);
        // A pass keeps the port waiting 300 ms at most; the bound leaves a loaded machine its
        // room and still tells a wait of the store's whole time-out (5 s).
        EXPECT_LT(longest, 2500ms)
            << std::chrono::duration_cast<std::chrono::milliseconds>(longest).count() << " ms";
    }
}

TEST(SerialPending, WaitingCheckinsAreWrittenByTheReadingThreadNeverTheWindowThread) {
    Program program;
    std::atomic<int> on_window_thread{0};
    std::atomic<int> stored{0};
    program.app->stop_auto_reading();
    program.app->set_stored_hook([&](const QString&) {
        ++stored;
        if (QThread::currentThread() == program.app->thread()) {
            ++on_window_thread;
        }
    });
    FakeReader fake;
    program.connect_to(fake);
    program.app->start_auto_reading();
    {
        const std::function<void()> end = hold_with(program, "BEGIN EXCLUSIVE");
        for (int i = 0; i < 3; ++i) {
            fake.send_line(checkin_line(i));
        }
        ASSERT_TRUE(wait_until([&] { return program.app->waiting_checkins() == 3; }));
        end();
    }
    // Both ways a retry comes: the periodic pass, and a new line while check-ins wait.
    program.clock.advance(CheckinRecorder::kRetryInterval);
    ASSERT_TRUE(wait_until([&] { return program.app->waiting_checkins() == 0; }));
    {
        const std::function<void()> end = hold_with(program, "BEGIN EXCLUSIVE");
        fake.send_line(checkin_line(3));
        ASSERT_TRUE(wait_until([&] { return program.app->waiting_checkins() == 1; }));
        end();
    }
    fake.send_line(checkin_line(4));
    ASSERT_TRUE(wait_until([&] { return stored == 5; }));
    program.app->stop_auto_reading();
    program.app->set_stored_hook({});
    EXPECT_EQ(on_window_thread, 0);
}

} // namespace
} // namespace tarvik
