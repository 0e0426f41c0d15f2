// The program killed while check-ins wait for a store that another program holds: the next
// start writes every one of them, each once, before it reads the reader, and removes the
// pending file.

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
#include "support/printers.h"
#include "support/temp_folder.h"
#include "support/wait.h"

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

namespace tarvik {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using test::wait_until;

TEST(PendingKill, CheckinsWaitingWhenTheProgramIsKilledAreAllStoredAtTheNextStart) {
    constexpr int kLines = 12;
    test::TempFolder base;
    const Config config(base.path());
    const fs::path pending = PendingCheckins::in_folder(config.DATA_DIR);
    {
        // The store made beforehand, with a count of every committed check-in write.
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

    test::FakeReader fake;
    const fs::path report = base / "report";
    test::ChildGuard child(
        test::start_child(TARVIK_PENDING_KILL_CHILD,
                          {base.path().string(), fake.port_name().toStdString(), report.string()}));
    ASSERT_GT(child.pid(), 0);
    ASSERT_TRUE(wait_until([&] { return test::report_lines(report).contains("READY"); }, 30s));
    {
        SQLite::Database other(config.DATABASE_PATH.string(), SQLite::OPEN_READWRITE);
        other.exec("BEGIN EXCLUSIVE");
        for (int i = 0; i < kLines; ++i) {
            fake.send_line(test::series_checkin_line(QStringLiteral("E00000"), i));
        }
        ASSERT_TRUE(wait_until(
            [&] { return PendingCheckins(pending).read().entries.size() == kLines; }, 30s));
        const int status = child.kill().value_or(0);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    }

    ConsoleCapture console;
    DatabaseManager db(config);
    test::ScriptedPrompts prompts;
    test::Journal journal;
    MainWindow window;
    RFIDMainInterface program(&window, config, prompts, test::recording_screens(journal), &db);
    // Written before the constructor returned, in arrival order, each once.
    const DbRows rows =
        db.execute_safe_query("SELECT card_uid FROM checkins ORDER BY id", {}, false, true).rows;
    ASSERT_EQ(rows.size(), kLines);
    for (int i = 0; i < kLines; ++i) {
        EXPECT_EQ(rows[i][0].to_text(), test::series_card(QStringLiteral("E00000"), i));
    }
    EXPECT_EQ(
        (*db.execute_safe_query("SELECT COUNT(*) FROM committed_writes", {}, true).row)[0].to_int(),
        kLines);
    EXPECT_EQ(program.waiting_checkins(), 0);
    EXPECT_FALSE(fs::exists(pending));
}

} // namespace
} // namespace tarvik
