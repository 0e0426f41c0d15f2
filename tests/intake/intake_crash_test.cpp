// The intake and the store killed at a random moment while check-ins stream in: the database
// file stays whole and keeps every check-in that was reported stored before the kill.

#include "support/child_process.h"
#include "support/fake_reader.h"
#include "support/printers.h"
#include "support/temp_folder.h"
#include "support/wait.h"

#include <QSet>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <random>
#include <thread>

namespace tarvik {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using test::ChildGuard;
using test::report_lines;
using test::wait_until;

pid_t start_child(const fs::path& base, const QString& port, const fs::path& report) {
    return test::start_child(TARVIK_CRASH_CHILD,
                             {base.string(), port.toStdString(), report.string()});
}

TEST(IntakeCrash, AKilledIntakeLeavesAWholeDatabaseWithEveryReportedCheckin) {
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    test::TempFolder base;
    int sent = 0;
    QByteArrayList reported;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        test::FakeReader fake;
        const fs::path report = base / ("report" + std::to_string(round));
        ChildGuard child(start_child(base.path(), fake.port_name(), report));
        ASSERT_GT(child.pid(), 0);
        ASSERT_TRUE(wait_until([&] { return report_lines(report).contains("READY"); }, 30s));

        // Distinct card and device pairs, so each reported line must be a row of its own.
        // Stopped and joined on every way out, before the fake it writes to goes.
        std::jthread sender([&](std::stop_token sending) {
            for (; !sending.stop_requested(); ++sent) {
                fake.send_line(QStringLiteral("CHECKIN_FULL:%1:%2:%3:0:1:C")
                                   .arg(0x0A000000 + sent / 10, 8, 16, QLatin1Char('0'))
                                   .arg(sent % 10 + 1)
                                   .arg(sent)
                                   .toUpper());
                std::this_thread::sleep_for(1ms);
            }
        });
        ASSERT_TRUE(wait_until([&] { return report_lines(report).size() > 1; }, 30s));
        std::this_thread::sleep_for(
            std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 800)(random)));
        const int status = child.kill().value_or(0);
        sender.request_stop();
        sender.join();
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        QByteArrayList lines = report_lines(report);
        lines.removeAll("READY");
        reported += lines;
    }

    SQLite::Database db(base / "data" / "database" / "rfid_database.db", SQLite::OPEN_READWRITE);
    EXPECT_EQ(db.execAndGet("PRAGMA integrity_check").getString(), "ok");
    QSet<QByteArray> stored;
    SQLite::Statement rows(db, "SELECT raw_data FROM checkins");
    while (rows.executeStep()) {
        stored.insert(QByteArray(rows.getColumn(0).getText()));
    }
    ASSERT_FALSE(reported.isEmpty());
    for (const QByteArray& line : reported) {
        EXPECT_TRUE(stored.contains(line)) << line.toStdString();
    }
    EXPECT_LE(stored.size(), sent);
}

} // namespace
} // namespace tarvik
