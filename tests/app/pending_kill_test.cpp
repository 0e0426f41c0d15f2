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
#include "rfid/parser.h"
#include "support/checkin_lines.h"
#include "support/child_process.h"
#include "support/fake_reader.h"
#include "support/full_disk.h"
#include "support/immutable_file.h"
#include "support/printers.h"
#include "support/small_tmpfs.h"
#include "support/store_faults.h"
#include "support/temp_folder.h"
#include "support/wait.h"

#include <QMap>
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
    // The same cards at the same devices, an hour later.
    void send_later(int from, int to) {
        for (int i = from; i < to; ++i) {
            fake.send_line(later_line(i));
        }
    }
    static QString later_line(int i) {
        return QStringLiteral("CHECKIN_FULL:%1:%2:%3:%4:1:C")
            .arg(test::series_card(QStringLiteral("E00000"), i))
            .arg(i % 10 + 1)
            .arg(7200 + i)
            .arg(1700003600 + i);
    }
    bool ended() { return child.ended(); }
    // The last counts the program reported: waiting, of those outside the pending file, and
    // the store's refusals of them so far.
    struct Counts {
        int waiting = -1;
        int outside = -1;
        int refusals = -1;
    };
    Counts counts() const {
        Counts last;
        for (const QByteArray& line : test::report_lines(report)) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() == 4 && parts[0] == "COUNTS") {
                last = {parts[1].toInt(), parts[2].toInt(), parts[3].toInt()};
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

// A base folder whose data folder is a small disk that can be filled, with the store's folder on
// it (the mount hides the folders the configuration made).
struct DataOnFullDisk {
    DataOnFullDisk() : config(base.path()), disk(config.DATA_DIR) {
        fs::create_directories(config.DATABASE_DIR);
    }

    test::TempFolder base;
    const Config config;
    test::FullDisk disk;
};

std::int64_t committed_writes(DatabaseManager& db) {
    return (*db.execute_safe_query("SELECT COUNT(*) FROM committed_writes", {}, true).row)[0]
        .to_int();
}

// The program in this process, on the folder of the configuration, with scripted prompts.
struct ProgramHere {
    explicit ProgramHere(const Config& config)
        : db(config), program(&window, config, prompts, test::recording_screens(journal), &db) {}

    ConsoleCapture console;
    DatabaseManager db;
    test::ScriptedPrompts prompts;
    test::Journal journal;
    MainWindow window;
    RFIDMainInterface program;
};

// The next start: its window comes first, then the reading thread writes what the file kept,
// each once, in arrival order (the first `kept` lines sent).
void expect_next_start_stores(const Config& config, int kept) {
    ProgramHere next(config);
    DatabaseManager& db = next.db;
    RFIDMainInterface& program = next.program;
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
        DataOnFullDisk folder;
        auto& [base, config, disk] = folder;
        if (!disk.mounted()) {
            GTEST_SKIP() << "no tmpfs can be mounted here";
        }
        make_counted_store(config);
        const fs::path pending = PendingCheckins::in_folder(config.DATA_DIR);
        ChildProgram program(base);
        ASSERT_TRUE(program.ready());
        ChildProgram::Counts counts;
        {
            SQLite::Database other(config.DATABASE_PATH.string(), SQLite::OPEN_READWRITE);
            other.exec("BEGIN EXCLUSIVE");
            program.send(0, kWithRoom);
            ASSERT_TRUE(wait_until(
                [&] { return PendingCheckins(pending).read().entries.size() == kWithRoom; }));
            disk.fill();
            program.send(kWithRoom, kLines);
            ASSERT_TRUE(wait_until([&] { return program.counts().waiting == kLines; }));
            // Two more retry passes (one every 2 s), each refused by the store, each trying the
            // rewrite of the file.
            const int refusals = program.counts().refusals;
            ASSERT_TRUE(wait_until([&] { return program.counts().refusals >= refusals + 2; }));
            counts = program.counts();
            if (close) {
                QFile(path_to_qstring(base / "close")).open(QIODevice::WriteOnly);
                ASSERT_TRUE(wait_until([&] { return !program.question().isEmpty(); }));
            }
            program.child.kill();
        }
        const auto [waiting, outside, refusals] = counts;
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

// The passage of each card and device the store holds, by card.
QMap<QString, std::int64_t> stored_passages(const Config& config) {
    ConsoleCapture quiet;
    DatabaseManager db(config);
    QMap<QString, std::int64_t> passages;
    for (const DbRow& row :
         db.execute_safe_query("SELECT card_uid, time_in_seconds FROM checkins", {}, false, true)
             .rows) {
        passages.insert(row[0].to_text(), row[1].to_int());
    }
    return passages;
}

// A nearly full disk: the pending file cannot be rewritten or appended to, while the store (on a
// disk of its own) takes check-ins. Later passages of cards whose stored passages the file still
// holds wait until the file can be brought up to date, so a kill right after one of them is
// stored leaves no older passage in the file for the next start to write over it.
TEST(PendingKill, AKillAfterALaterPassageIsStoredLeavesNoOlderOneForTheNextStart) {
    // The lines of the first round fill the pending file's last page but for less than a line.
    constexpr int kCards = 54;
    DataOnFullDisk folder;
    auto& [base, config, disk] = folder;
    test::SmallTmpfs store_disk(config.DATABASE_DIR, 64 << 20);
    if (!disk.mounted() || !store_disk.mounted()) {
        GTEST_SKIP() << "no tmpfs can be mounted here";
    }
    make_counted_store(config);
    const auto order = [&](int after) {
        QFile file(path_to_qstring(base / "kill_after_stored"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::number(after));
    };
    // Read at the first stored check-in, once the hold has ended.
    order(0);
    int kept_later = 0;
    const fs::path pending = PendingCheckins::in_folder(config.DATA_DIR);
    ChildProgram program(base);
    ASSERT_TRUE(program.ready());
    {
        SQLite::Database other(config.DATABASE_PATH.string(), SQLite::OPEN_READWRITE);
        other.exec("BEGIN EXCLUSIVE");
        program.send(0, kCards);
        ASSERT_TRUE(
            wait_until([&] { return PendingCheckins(pending).read().entries.size() == kCards; }));
        disk.fill();
        program.send_later(0, kCards);
        ASSERT_TRUE(wait_until([&] { return program.counts().waiting == 2 * kCards; }));
        // The file's last page may have taken a later passage or two.
        kept_later = kCards - program.counts().outside;
        EXPECT_LE(kept_later, 2);
        // The program stops itself right after the first later passage the file did not take
        // is stored.
        order(kCards + kept_later + 1);
    }
    // The first round is stored from the file; a later passage the file does not hold is stored
    // only once the file's stored lines are out of it (a removal, which the full disk allows).
    ASSERT_TRUE(wait_until(
        [&] { return program.counts().waiting == kCards - kept_later || program.ended(); }));
    disk.make_room();
    ASSERT_TRUE(wait_until([&] { return program.ended(); }));
    const QMap<QString, std::int64_t> taken = stored_passages(config);
    ASSERT_EQ(taken.value(test::series_card(QStringLiteral("E00000"), 0)), 7200);

    ProgramHere next(config);
    ASSERT_TRUE(
        wait_until([&] { return !fs::exists(pending) && next.program.waiting_checkins() == 0; }));
    const QMap<QString, std::int64_t> after = stored_passages(config);
    for (auto it = taken.begin(); it != taken.end(); ++it) {
        EXPECT_GE(after.value(it.key()), it.value()) << it.key().toStdString();
    }
}

// Another program holds the store and the disk is full: the check-ins the pending file cannot
// take are said in one box, though the store's reason (busy) brings none of its own.
TEST(PendingNotOnDisk, CheckinsKeptInMemoryOnlyAreSaidInOneBox) {
    DataOnFullDisk folder;
    auto& [base, config, disk] = folder;
    if (!disk.mounted()) {
        GTEST_SKIP() << "no tmpfs can be mounted here";
    }
    ProgramHere here(config);
    RFIDMainInterface& program = here.program;
    const test::ScriptedPrompts& prompts = here.prompts;
    test::StoreHeldElsewhere held(here.db);
    disk.fill();
    for (int i = 0; i < 4; ++i) {
        const std::optional<CardInfo> record =
            RFIDParser::parse_data(test::series_checkin_line(QStringLiteral("F00000"), i));
        EXPECT_EQ(
            program.save_checkin(record->card_id, record->device_id, record->time_seconds, *record),
            false);
    }
    EXPECT_EQ(program.waiting_checkins_outside_file(), 4);
    test::pump_events();
    const std::vector<test::ScriptedPrompts::Call>& calls = prompts.calls();
    ASSERT_EQ(calls.size(), 1u) << prompts.summary().join('\n').toStdString();
    const QString text = calls[0].text;
    const QString pending = path_to_qstring(PendingCheckins::in_folder(config.DATA_DIR));
    EXPECT_TRUE(text.startsWith(QStringLiteral("Чакащите чеквания не се пазят на диска: файлът %1 "
                                               "не може да бъде записан: дискът е пълен")
                                    .arg(pending)))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral(".\n\nТе са само в паметта на програмата и ще бъдат "
                                             "загубени, ако тя бъде затворена.")))
        << text.toStdString();
    EXPECT_EQ(calls[0].kind, test::ScriptedPrompts::Kind::Error);
}

// A pending file that cannot be emptied once its check-in is stored (as one another tool
// holds): one box names it and the reason; a later passage of its card and device then waits in
// memory, which the box of check-ins not kept on disk says.
TEST(PendingNotOnDisk, APendingFileThatCannotBeEmptiedIsSaidInABoxNamingIt) {
    DataOnFullDisk folder;
    auto& [base, config, disk] = folder;
    if (!disk.mounted()) {
        GTEST_SKIP() << "no tmpfs can be mounted here";
    }
    const fs::path pending = PendingCheckins::in_folder(config.DATA_DIR);
    ASSERT_EQ(
        PendingCheckins(pending).append({test::series_checkin_line(QStringLiteral("G00000"), 1),
                                         QDateTime::currentDateTimeUtc()}),
        std::nullopt);
    test::ImmutableFile held_file(pending);
    if (!held_file.made()) {
        GTEST_SKIP() << "no file can be made immutable here";
    }
    ProgramHere here(config);
    ASSERT_TRUE(wait_until([&] {
        return (*here.db.execute_safe_query("SELECT COUNT(*) FROM checkins", {}, true).row)[0]
                   .to_int() == 1;
    }));
    const std::optional<CardInfo> later =
        RFIDParser::parse_data(QStringLiteral("CHECKIN_FULL:G0000001:2:7201:1700003601:1:C"));
    EXPECT_EQ(
        here.program.save_checkin(later->card_id, later->device_id, later->time_seconds, *later),
        false);
    test::pump_events();
    QStringList boxes;
    for (const test::ScriptedPrompts::Call& call : here.prompts.calls()) {
        EXPECT_EQ(call.kind, test::ScriptedPrompts::Kind::Error);
        boxes.append(call.text);
    }
    ASSERT_EQ(boxes.size(), 2) << boxes.join('\n').toStdString();
    const QString file = path_to_qstring(pending);
    EXPECT_TRUE(boxes[0].startsWith(
        QStringLiteral("Файлът с чакащи чеквания %1 не може да бъде изпразнен: няма права")
            .arg(file)))
        << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].endsWith(
        QStringLiteral(".\n\nЧекванията в него вече са записани в базата данни. Докато файлът не "
                       "бъде изпразнен, новите чеквания на същите карти и устройства чакат и не "
                       "се записват. Отстранете причината.")))
        << boxes[0].toStdString();
    EXPECT_TRUE(boxes[1].startsWith(
        QStringLiteral(
            "Чакащите чеквания не се пазят на диска: файлът %1 не може да бъде записан: ")
            .arg(file)))
        << boxes[1].toStdString();
}

} // namespace
} // namespace tarvik
