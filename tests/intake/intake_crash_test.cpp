// The intake and the store killed at a random moment while check-ins stream in: the database
// file stays whole and keeps every check-in that was reported stored before the kill.

#include "support/fake_reader.h"
#include "support/printers.h"
#include "support/temp_folder.h"
#include "support/wait.h"

#include <QFile>
#include <QSet>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <random>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace tarvik {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using test::wait_until;

QByteArrayList report_lines(const fs::path& report) {
    QFile file(QString::fromStdString(report.string()));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QByteArrayList lines = file.readAll().split('\n');
    lines.removeAll(QByteArray());
    return lines;
}

pid_t start_child(const fs::path& base, const QString& port, const fs::path& report) {
    const std::string program = TARVIK_CRASH_CHILD;
    const std::string base_text = base.string();
    const std::string port_text = port.toStdString();
    const std::string report_text = report.string();
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(base_text.c_str()),
                    const_cast<char*>(port_text.c_str()), const_cast<char*>(report_text.c_str()),
                    nullptr};
    pid_t child = -1;
    if (::posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
        return -1;
    }
    return child;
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
        const pid_t child = start_child(base.path(), fake.port_name(), report);
        ASSERT_GT(child, 0);
        ASSERT_TRUE(wait_until([&] { return report_lines(report).contains("READY"); }, 30s));

        // Distinct card and device pairs, so each reported line must be a row of its own.
        std::atomic<bool> sending{true};
        std::thread sender([&] {
            for (; sending; ++sent) {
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
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        sending = false;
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
