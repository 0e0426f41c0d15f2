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
#include <cerrno>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <optional>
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

// The child process, killed and reaped when the guard goes, so a check that fails and leaves the
// test early leaves no child behind (one would keep the test's output open, and the run waiting
// for it until its time-out).
class ChildGuard {
public:
    explicit ChildGuard(pid_t pid) : pid_(pid) {}
    ~ChildGuard() { kill(); }
    ChildGuard(const ChildGuard&) = delete;
    ChildGuard& operator=(const ChildGuard&) = delete;

    pid_t pid() const { return pid_; }
    // Kills the child and reaps it; its wait status, or nothing when there was no child.
    std::optional<int> kill() {
        if (pid_ <= 0) {
            return std::nullopt;
        }
        ::kill(pid_, SIGKILL);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        return status;
    }

private:
    pid_t pid_;
};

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
