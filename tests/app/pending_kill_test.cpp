// The program killed or closed while check-ins wait for a store that another program holds: the
// next start writes every one it counted as kept, each once and in order, while its window is up,
// and removes the pending file. On a full disk the close question's figures are the truth.

#include "app/main_interface.h"
#include "app/main_window.h"
#include "base/console.h"
#include "config.h"
#include "gui/recording_pages.h"
#include "intake/pending_checkins.h"
#include "prompts_script.h"
#include "support/checkin_lines.h"
#include "support/child_process.h"
#include "support/fake_reader.h"
#include "support/full_disk.h"
#include "support/printers.h"
#include "support/temp_folder.h"
#include "support/wait.h"

#include <QRegularExpression>
#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>
#include <thread>

namespace tarvik {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using test::wait_until;

// The store made beforehand, with a count of every committed check-in write.
void make_counted_store(const Config& config) {
    ConsoleCapture quiet;
    DatabaseManager db(config);
    ASSERT_TRUE(db.execute_safe_query("CREATE TABLE committed_writes (card_uid TEXT)").ok);
    for (const char* kind : {"INSERT", "UPDATE"}) {
        ASSERT_TRUE(db.execute_safe_query(
                          QStringLiteral("CREATE TRIGGER count_%1 AFTER %1 ON checkins BEGIN "
                                         "INSERT INTO committed_writes VALUES "
                                         "(NEW.card_uid); END")
                              .arg(QString::fromLatin1(kind)))
                        .ok);
    }
}

// The program of a child process on the base folder, fed by a fake reader.
struct ChildProgram {
    explicit ChildProgram(const test::TempFolder& base)
        : report(base / "report"),
          child(test::start_child(
              TARVIK_PENDING_KILL_CHILD,
              {base.path().string(), fake.port_name().toStdString(), report.string()})) {}

    bool ready() {
        return child.pid() > 0 &&
               wait_until([&] { return test::report_lines(report).contains("READY"); }, 30s);
    }
    void send(int from, int to) {
        for (int i = from; i < to; ++i) {
            fake.send_line(test::series_checkin_line(QStringLiteral("E00000"), i));
        }
    }
    // The last counts the program reported: waiting, and of those outside the pending file.
    std::pair<int, int> counts() const {
        std::pair<int, int> last{-1, -1};
        for (const QByteArray& line : test::report_lines(report)) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() == 3 && parts[0] == "COUNTS") {
                last = {parts[1].toInt(), parts[2].toInt()};
            }
        }
        return last;
    }
    QString question() const {
        for (const QByteArray& line : test::report_lines(report)) {
            if (line.startsWith("ASKED ")) {
                return QString::fromUtf8(line.mid(6));
            }
        }
        return {};
    }

    test::FakeReader fake;
    fs::path report;
    test::ChildGuard child;
};

std::int64_t committed_writes(DatabaseManager& db) {
    return (*db.execute_safe_query("SELECT COUNT(*) FROM committed_writes", {}, true).row)[0]
        .to_int();
}

// The next start: its window comes first, then the reading thread writes what the file kept,
// each once, in arrival order (the first `kept` lines sent).
void expect_next_start_stores(const Config& config, int kept) {
    ConsoleCapture console;
    DatabaseManager db(config);
    test::ScriptedPrompts prompts;
    test::Journal journal;
    MainWindow window;
    RFIDMainInterface program(&window, config, prompts, test::recording_screens(journal), &db);
    ASSERT_TRUE(wait_until(
        [&] { return committed_writes(db) >= kept && program.waiting_checkins() == 0; }));
    const DbRows rows =
        db.execute_safe_query("SELECT card_uid FROM checkins ORDER BY id", {}, false, true).rows;
    ASSERT_EQ(static_cast<int>(rows.size()), kept);
    for (int i = 0; i < kept; ++i) {
        EXPECT_EQ(rows[i][0].to_text(), test::series_card(QStringLiteral("E00000"), i));
    }
    EXPECT_EQ(committed_writes(db), kept);
    EXPECT_FALSE(fs::exists(PendingCheckins::in_folder(config.DATA_DIR)));
}

TEST(PendingKill, CheckinsWaitingWhenTheProgramIsKilledAreAllStoredAtTheNextStart) {
    constexpr int kLines = 12;
    test::TempFolder base;
    const Config config(base.path());
    const fs::path pending = PendingCheckins::in_folder(config.DATA_DIR);
    make_counted_store(config);
    ChildProgram program(base);
    ASSERT_TRUE(program.ready());
    {
        SQLite::Database other(config.DATABASE_PATH.string(), SQLite::OPEN_READWRITE);
        other.exec("BEGIN EXCLUSIVE");
        program.send(0, kLines);
        ASSERT_TRUE(wait_until(
            [&] { return PendingCheckins(pending).read().entries.size() == kLines; }, 30s));
        const int status = program.child.kill().value_or(0);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    }
    expect_next_start_stores(config, kLines);
}

// A full disk: check-ins are kept in the file while its last page has room, the rest are not;
// every pass meanwhile tries to rewrite the file and fails. Killed or closed with "Да", the next
// start with room stores exactly those the program counted as kept.
TEST(PendingKill, OnAFullDiskTheNextStartStoresExactlyWhatTheProgramCountedAsKept) {
    // The lines past kWithRoom fill the pending file's last page of the disk and more.
    constexpr int kWithRoom = 8;
    constexpr int kLines = kWithRoom + 150;
    for (const bool close : {false, true}) {
        SCOPED_TRACE(close ? "closed with Да" : "killed");
        test::TempFolder base;
        const Config config(base.path());
        test::FullDisk disk(config.DATA_DIR);
        if (!disk.mounted()) {
            GTEST_SKIP() << "no tmpfs can be mounted here";
        }
        // The mount hides the folders the configuration made.
        fs::create_directories(config.DATABASE_DIR);
        make_counted_store(config);
        const fs::path pending = PendingCheckins::in_folder(config.DATA_DIR);
        ChildProgram program(base);
        ASSERT_TRUE(program.ready());
        std::pair<int, int> counts;
        {
            SQLite::Database other(config.DATABASE_PATH.string(), SQLite::OPEN_READWRITE);
            other.exec("BEGIN EXCLUSIVE");
            program.send(0, kWithRoom);
            ASSERT_TRUE(wait_until(
                [&] { return PendingCheckins(pending).read().entries.size() == kWithRoom; }));
            disk.fill();
            program.send(kWithRoom, kLines);
            ASSERT_TRUE(wait_until([&] { return program.counts().first == kLines; }));
            // A retry pass comes every 2 s; each one tries the rewrite of the file.
            std::this_thread::sleep_for(2 * CheckinRecorder::kRetryInterval + 500ms);
            counts = program.counts();
            if (close) {
                QFile(path_to_qstring(base / "close")).open(QIODevice::WriteOnly);
                ASSERT_TRUE(wait_until([&] { return !program.question().isEmpty(); }));
            }
            program.child.kill();
        }
        const auto [waiting, outside] = counts;
        EXPECT_EQ(waiting, kLines);
        EXPECT_GE(outside, 1) << "a full disk takes no whole line";
        if (close) {
            const QRegularExpressionMatch figures =
                QRegularExpression(QStringLiteral("^(\\d+) чеквания .* (\\d+) от тях не можаха"))
                    .match(program.question());
            ASSERT_TRUE(figures.hasMatch()) << program.question().toStdString();
            EXPECT_EQ(figures.captured(1).toInt(), waiting);
            EXPECT_EQ(figures.captured(2).toInt(), outside);
        }
        disk.make_room();
        expect_next_start_stores(config, waiting - outside);
    }
}

} // namespace
} // namespace tarvik
