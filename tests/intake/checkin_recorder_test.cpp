// The check-in recorder when the store refuses: every check-in is kept in arrival order, in
// memory and in the pending file, and written exactly once when the store takes it again, in
// this run or at the next start.

#include "base/console.h"
#include "config.h"
#include "database/db_manager.h"
#include "intake/checkin_recorder.h"
#include "intake/pending_checkins.h"
#include "rfid/parser.h"
#include "support/checkin_lines.h"
#include "support/full_disk.h"
#include "support/immutable_file.h"
#include "support/printers.h"
#include "support/small_tmpfs.h"
#include "support/store_faults.h"
#include "support/temp_folder.h"
#include "utils/whole_file_writer.h"

#include <QElapsedTimer>
#include <QFile>
#include <SQLiteCpp/Database.h>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace tarvik {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

QString checkin_line(int index) {
    return test::series_checkin_line(QStringLiteral("C00000"), index);
}

// A passage of a card at a device: a later one of the same pair has more seconds.
QString passage(int card, int device, int seconds) {
    return QStringLiteral("CHECKIN_FULL:%1:%2:%3:%4:1:C")
        .arg(test::series_card(QStringLiteral("C00000"), card))
        .arg(device)
        .arg(seconds)
        .arg(1700000000 + seconds);
}

// A line cut short by a crash in the middle of its append.
const QByteArray kTornLine = "2026-05-01T10:00:00.000Z\tCHECKIN_FULL:C0000099:1:36";

QByteArray file_bytes(const fs::path& path) {
    QFile file(path_to_qstring(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void append_bytes(const fs::path& path, const QByteArray& bytes) {
    QFile file(path_to_qstring(path));
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write(bytes);
}

class CheckinRecorderTest : public ::testing::Test {
protected:
    CheckinRecorderTest() : config(folder.path()), db(config) {
        db.set_busy_timeout(20ms);
        recorder = make_recorder();
    }

    std::unique_ptr<CheckinRecorder> make_recorder() {
        return make_recorder(PendingCheckins(pending_path));
    }
    std::unique_ptr<CheckinRecorder> make_recorder(PendingCheckins pending) {
        return std::make_unique<CheckinRecorder>(
            db, route_option,
            [this](const QString& card, const CardInfo&) {
                stored.append(card);
                if (on_stored) {
                    on_stored();
                }
            },
            [this](const QString& line) { logs.append(line); }, clock, std::move(pending),
            [this] { ++changes; },
            [this](const CheckinRecorder::Alert& alert) { alerts.push_back(alert); });
    }

    // The reasons of the boxes of one kind, in order.
    QStringList alerted(CheckinRecorder::Alert::Kind kind) const {
        QStringList reasons;
        for (const CheckinRecorder::Alert& alert : alerts) {
            if (alert.kind == kind) {
                reasons.append(alert.reason);
            }
        }
        return reasons;
    }

    // The store refuses the check-ins the condition selects (all without one), as on a full
    // disk, until allow() is called.
    void refuse(const QString& condition = {}) {
        ASSERT_TRUE(db.execute_safe_query(
                          QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON checkins %1 BEGIN "
                                         "SELECT RAISE(ABORT, 'database or disk is full'); END")
                              .arg(condition.isEmpty() ? QString() : "WHEN " + condition))
                        .ok);
    }
    void refuse_card(int index) {
        refuse(QStringLiteral("NEW.card_uid = '%1'").arg(cards({index})[0]));
    }
    void allow() { ASSERT_TRUE(db.execute_safe_query("DROP TRIGGER refuse").ok); }

    void record(int index) { recorder->record(*RFIDParser::parse_data(checkin_line(index))); }
    void record_line(const QString& line) { recorder->record(*RFIDParser::parse_data(line)); }

    // The passage the store holds for the card and device of route option 1.
    std::optional<std::int64_t> stored_seconds(int card, int device) {
        const auto row =
            db.execute_safe_query("SELECT time_in_seconds FROM checkins WHERE card_uid = ? AND "
                                  "device_id = ? AND route_option = 1",
                                  {test::series_card(QStringLiteral("C00000"), card), device}, true)
                .row;
        return row ? std::optional((*row)[0].to_int()) : std::nullopt;
    }

    // Check-in cards in the order the store's rows were made.
    QStringList rows_in_order() {
        QStringList cards;
        for (const DbRow& row :
             db.execute_safe_query("SELECT card_uid FROM checkins ORDER BY id", {}, false, true)
                 .rows) {
            cards.append(row[0].to_text());
        }
        return cards;
    }

    QStringList pending_lines() const {
        QStringList lines;
        for (const PendingCheckins::Entry& entry : PendingCheckins(pending_path).read().entries) {
            lines.append(entry.line);
        }
        return lines;
    }

    std::int64_t store_writes() {
        return (*db.execute_safe_query("SELECT total_changes()", {}, true).row)[0].to_int();
    }

    static QStringList cards(std::initializer_list<int> indexes) {
        QStringList result;
        for (int index : indexes) {
            result.append(RFIDParser::parse_data(checkin_line(index))->card_id);
        }
        return result;
    }
    static QStringList lines(std::initializer_list<int> indexes) {
        QStringList result;
        for (int index : indexes) {
            result.append(checkin_line(index));
        }
        return result;
    }

    test::TempFolder folder;
    ConsoleCapture console;
    ManualClock clock;
    Config config;
    DatabaseManager db;
    const std::atomic<int> route_option{1};
    fs::path pending_path = PendingCheckins::in_folder(config.DATA_DIR);
    QStringList stored;
    QStringList logs;
    std::vector<CheckinRecorder::Alert> alerts;
    int changes = 0;
    std::function<void()> on_stored;
    std::unique_ptr<CheckinRecorder> recorder;
};

TEST_F(CheckinRecorderTest, CheckinsRefusedDuringAHoldAreKeptInOrderAndStoredOnceAfterIt) {
    const std::int64_t writes_before = store_writes();
    {
        SQLite::Database other(db.db_path.string(), SQLite::OPEN_READWRITE);
        other.exec("BEGIN EXCLUSIVE");
        record(1);
        record(2);
        record(3);
        EXPECT_EQ(recorder->waiting(), 3);
        EXPECT_EQ(pending_lines(), lines({1, 2, 3}));
        // Only the first was tried; the others queued behind it without an attempt of their own.
        EXPECT_EQ(recorder->refusals(), 1);
        EXPECT_EQ(recorder->retry(), 0);
        EXPECT_EQ(recorder->waiting(), 3);
    }
    // Free again: a new check-in still goes behind those that wait.
    record(4);
    EXPECT_EQ(rows_in_order(), QStringList());
    EXPECT_EQ(recorder->retry(), 4);
    EXPECT_EQ(rows_in_order(), cards({1, 2, 3, 4}));
    EXPECT_EQ(stored, cards({1, 2, 3, 4}));
    EXPECT_EQ(store_writes() - writes_before, 4);
    EXPECT_EQ(recorder->waiting(), 0);
    EXPECT_FALSE(fs::exists(pending_path));
    EXPECT_TRUE(logs.contains(QStringLiteral("✅ Записани в базата данни чакащи чеквания: 4")));
    EXPECT_GT(changes, 0);
}

TEST_F(CheckinRecorderTest, ARetryStopsAtTheFirstRefusalAndComesWhenDue) {
    // The store refuses one card only: the one behind it must wait all the same.
    refuse_card(2);
    record(1);
    record(2);
    record(3);
    EXPECT_EQ(rows_in_order(), cards({1}));
    EXPECT_EQ(recorder->retry(), 0);
    EXPECT_EQ(rows_in_order(), cards({1}));
    EXPECT_EQ(pending_lines(), lines({2, 3}));

    allow();
    // The periodic retry waits for its interval since the last attempt.
    recorder->retry_if_due();
    EXPECT_EQ(recorder->waiting(), 2);
    clock.advance(CheckinRecorder::kRetryInterval);
    recorder->retry_if_due();
    EXPECT_EQ(recorder->waiting(), 0);
    EXPECT_EQ(rows_in_order(), cards({1, 2, 3}));
}

TEST_F(CheckinRecorderTest, APassOfTheReadingThreadKeepsToItsBudgetAndTheNextGoesOnAtOnce) {
    {
        SQLite::Database other(db.db_path.string(), SQLite::OPEN_READWRITE);
        other.exec("BEGIN EXCLUSIVE");
        for (int index = 1; index <= 6; ++index) {
            record(index);
        }
    }
    // Each write takes a third of the pass's budget or more; the periodic pass keeps to it.
    on_stored = [this] { clock.advance(CheckinRecorder::kRoundBudget / 3 + 1ms); };
    clock.advance(CheckinRecorder::kRetryInterval);
    recorder->retry_if_due();
    EXPECT_EQ(rows_in_order(), cards({1, 2, 3}));
    EXPECT_EQ(recorder->waiting(), 3);
    // No interval to wait for: the port is read in between, then the writing goes on. The file
    // and the log catch up when the run of passes ends, not after every pass.
    recorder->retry_if_due();
    EXPECT_EQ(recorder->waiting(), 0);
    EXPECT_EQ(rows_in_order(), cards({1, 2, 3, 4, 5, 6}));
    EXPECT_FALSE(fs::exists(pending_path));
    EXPECT_EQ(logs.filter(QStringLiteral("✅ Записани")),
              QStringList{QStringLiteral("✅ Записани в базата данни чакащи чеквания: 6")});
}

TEST_F(CheckinRecorderTest, APendingFileThatCannotBeWrittenIsSaidAndCaughtUpWhenItCan) {
    // A folder where the file should be: as on a full disk, neither append nor rewrite works.
    fs::create_directory(pending_path);
    SQLite::Database other(db.db_path.string(), SQLite::OPEN_READWRITE);
    other.exec("BEGIN EXCLUSIVE");
    record(1);
    record(2);
    EXPECT_EQ(recorder->waiting(), 2);
    EXPECT_EQ(recorder->waiting_outside_file(), 2);
    EXPECT_EQ(logs.filter(QStringLiteral("не могат да бъдат записани и във файла")).size(), 1);

    fs::remove(pending_path);
    recorder->retry();
    EXPECT_EQ(recorder->waiting_outside_file(), 0);
    EXPECT_EQ(pending_lines(), lines({1, 2}));
}

TEST_F(CheckinRecorderTest, TheNextStartQueuesThePendingFileFirstAndSetsATornLineAside) {
    const QByteArray torn = "2026-05-01T10:00:00.000Z\tCHECKIN_FULL:C0000099:1:36";
    {
        SQLite::Database other(db.db_path.string(), SQLite::OPEN_READWRITE);
        other.exec("BEGIN EXCLUSIVE");
        record(1);
        record(2);
        record(3);
        // The run ends with them waiting, the last append cut short by the crash.
        recorder.reset();
        QFile file(path_to_qstring(pending_path));
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write(torn);
    }
    // The start writes nothing itself: the file heads the queue, and a new line of the same
    // card and device goes behind it.
    recorder = make_recorder();
    recorder->retry_if_due();
    EXPECT_EQ(recorder->waiting(), 3);
    EXPECT_EQ(rows_in_order(), QStringList());
    record(4);
    EXPECT_EQ(recorder->waiting(), 4);
    EXPECT_EQ(recorder->waiting_outside_file(), 0);
    EXPECT_EQ(pending_lines(), lines({1, 2, 3, 4}));
    const fs::path aside = PendingCheckins(pending_path).damaged_path();
    EXPECT_EQ(aside.filename(), "pending_checkins.damaged.txt");
    EXPECT_EQ(console.lines().filter(path_to_qstring(aside)).size(), 1);

    EXPECT_EQ(recorder->retry(), 4);
    EXPECT_EQ(rows_in_order(), cards({1, 2, 3, 4}));
    EXPECT_FALSE(fs::exists(pending_path));
    // The row is the one the line made when it arrived.
    const DbRows rows = db.get_checkins_by_card(cards({2})[0]);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]["raw_data"].to_text(), checkin_line(2));
    EXPECT_EQ(rows[0]["time_in_seconds"].to_int(), 3602);
    // The damaged line outlives the file it came from, once.
    QFile kept(path_to_qstring(aside));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), torn + '\n');
}

TEST_F(CheckinRecorderTest, AnAppendCountsAsKeptOnlyOnceTheDiskHoldsIt) {
    // A kill keeps the page cache, so only the sync itself shows whether the line is on the disk.
    const struct {
        const char* name;
        bool sync_works;
        int outside_file;
    } cases[] = {{"synced", true, 0}, {"sync refused", false, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(pending_path);
        logs.clear();
        std::vector<qint64> synced_sizes;
        PendingCheckins::Seams seams;
        seams.sync = [&](QFileDevice& file, PendingCheckins::Step) {
            synced_sizes.push_back(fs::file_size(pending_path));
            if (!c.sync_works) {
                errno = EIO;
                return false;
            }
            return WholeFileWriter::sync_to_disk(file);
        };
        recorder = make_recorder(PendingCheckins(pending_path, seams));
        SQLite::Database other(db.db_path.string(), SQLite::OPEN_READWRITE);
        other.exec("BEGIN EXCLUSIVE");
        record(1);
        ASSERT_EQ(synced_sizes.size(), 1u);
        EXPECT_EQ(synced_sizes[0], static_cast<qint64>(fs::file_size(pending_path)));
        EXPECT_EQ(recorder->waiting(), 1);
        EXPECT_EQ(recorder->waiting_outside_file(), c.outside_file);
        EXPECT_EQ(logs.filter(QStringLiteral("грешка при четене или запис на диска")).size(),
                  c.outside_file);
    }
}

TEST_F(CheckinRecorderTest, ARewriteOnAFullDiskKeepsTheFileAndCountsNothingNewAsKept) {
    const fs::path disk_folder = folder / "disk";
    test::FullDisk disk(disk_folder);
    if (!disk.mounted()) {
        GTEST_SKIP() << "no tmpfs can be mounted here";
    }
    const fs::path on_disk = PendingCheckins::in_folder(disk_folder);
    recorder = make_recorder(PendingCheckins(on_disk));
    {
        SQLite::Database other(db.db_path.string(), SQLite::OPEN_READWRITE);
        other.exec("BEGIN EXCLUSIVE");
        for (int index = 1; index <= 3; ++index) {
            record(index);
        }
    }
    ASSERT_EQ(recorder->waiting_outside_file(), 0);
    // Card 2 stays refused, so the pass after card 1 must rewrite the file with 2 and 3.
    refuse_card(2);
    disk.fill();
    EXPECT_EQ(recorder->retry(), 1);
    EXPECT_EQ(recorder->waiting(), 2);
    // The old file stands: card 1 is written again at the next start, which the store takes
    // as the same check-in; cards 2 and 3 are kept.
    std::vector<QString> kept;
    for (const PendingCheckins::Entry& entry : PendingCheckins(on_disk).read().entries) {
        kept.push_back(entry.line);
    }
    EXPECT_EQ(kept, (std::vector<QString>{checkin_line(1), checkin_line(2), checkin_line(3)}));
    EXPECT_EQ(recorder->waiting_outside_file(), 0);
    EXPECT_EQ(logs.filter(QStringLiteral("не може да бъде обновен: дискът е пълен (")).size(), 1);

    // A check-in arriving meanwhile goes behind them where the file's last page has room
    // (the file stays in the queue's order), in memory only once the disk takes no more.
    record(4);
    EXPECT_EQ(recorder->waiting_outside_file(), 0);
    kept.clear();
    for (const PendingCheckins::Entry& entry : PendingCheckins(on_disk).read().entries) {
        kept.push_back(entry.line);
    }
    EXPECT_EQ(kept, (std::vector<QString>{checkin_line(1), checkin_line(2), checkin_line(3),
                                          checkin_line(4)}));
    disk.make_room();
    allow();
    EXPECT_EQ(recorder->retry(), 3);
    EXPECT_EQ(rows_in_order(), cards({1, 2, 3, 4}));
    EXPECT_FALSE(fs::exists(on_disk));
}

TEST_F(CheckinRecorderTest, NoAttemptWaitsTheStoresWholeBusyTimeOut) {
    // The reading thread makes these attempts: the port waits while they wait.
    db.set_busy_timeout(4s);
    SQLite::Database other(db.db_path.string(), SQLite::OPEN_READWRITE);
    other.exec("BEGIN EXCLUSIVE");
    QElapsedTimer first;
    first.start();
    record(1);
    EXPECT_LT(first.elapsed(), 2000) << "the first attempt";
    QElapsedTimer again;
    again.start();
    EXPECT_EQ(recorder->retry(CheckinRecorder::kRoundBudget), 0);
    EXPECT_LT(again.elapsed(), 2000) << "a retry";
    EXPECT_EQ(recorder->waiting(), 1);
}

TEST_F(CheckinRecorderTest, AReasonIsSaidOnceAndOnlyAFaultToMendBringsABox) {
    {
        SQLite::Database other(db.db_path.string(), SQLite::OPEN_READWRITE);
        other.exec("BEGIN EXCLUSIVE");
        record(1);
        record(2);
        for (int pass = 0; pass < 3; ++pass) {
            recorder->retry();
        }
    }
    const QString refusal = QStringLiteral("❌ Грешка при запис на чекване");
    EXPECT_EQ(logs.filter(refusal).size(), 1);
    EXPECT_EQ(logs.filter(QStringLiteral("базата данни е заета от друга програма")).size(), 1);
    EXPECT_EQ(alerts.size(), 0u) << "a busy store frees itself";

    refuse();
    for (int pass = 0; pass < 3; ++pass) {
        recorder->retry();
    }
    EXPECT_EQ(logs.filter(refusal).size(), 2);
    const QStringList refused = alerted(CheckinRecorder::Alert::Kind::store_refuses);
    ASSERT_EQ(refused.size(), 1);
    EXPECT_EQ(alerts.size(), 1u);
    EXPECT_TRUE(refused[0].contains(QStringLiteral("database or disk is full")));

    // Once everything is stored, the next wait is said again.
    allow();
    EXPECT_EQ(recorder->retry(), 2);
    {
        SQLite::Database other(db.db_path.string(), SQLite::OPEN_READWRITE);
        other.exec("BEGIN EXCLUSIVE");
        record(3);
    }
    EXPECT_EQ(logs.filter(refusal).size(), 3);
}

// A folder stands where the damaged lines go: they stay in the pending file, and every rewrite
// writes them back as they stood, while the stored check-ins leave it, so no start writes an
// older passage over a later one.
TEST_F(CheckinRecorderTest, DamagedLinesThatCannotBeSetAsideStayInTheFileAndTheStoredOnesLeaveIt) {
    const PendingCheckins file(pending_path);
    ASSERT_EQ(file.append({passage(1, 3, 1000), clock.now()}), std::nullopt);
    append_bytes(pending_path, kTornLine);
    fs::create_directories(file.damaged_path());

    recorder = make_recorder();
    EXPECT_EQ(recorder->retry(), 1);
    EXPECT_EQ(stored_seconds(1, 3), 1000);
    EXPECT_EQ(file_bytes(pending_path), kTornLine + '\n');
    EXPECT_EQ(logs.filter(QStringLiteral("не могат да бъдат запазени")).size(), 1);
    record_line(passage(1, 3, 2000));
    EXPECT_EQ(stored_seconds(1, 3), 2000);

    // A later wait, and the rewrite after it, keep the damaged line too.
    {
        test::StoreHeldElsewhere held(db);
        record_line(passage(2, 1, 500));
    }
    EXPECT_EQ(pending_lines(), QStringList{passage(2, 1, 500)});
    EXPECT_EQ(recorder->retry(), 1);
    EXPECT_EQ(file_bytes(pending_path), kTornLine + '\n');

    // The next start finds the damaged line alone.
    recorder = make_recorder();
    recorder->retry();
    EXPECT_EQ(stored_seconds(1, 3), 2000);
    EXPECT_EQ(stored_seconds(2, 1), 500);
    EXPECT_EQ(file_bytes(pending_path), kTornLine + '\n');
}

// A pending file that cannot be replaced, appended to or removed (as one another tool holds): its
// stored check-in stays in it, so a later passage of the same card and device waits in memory
// (one box for the file, one for the check-ins in memory only), and no start writes the older
// passage over a later one. Its damaged line is set aside once, not at every start.
TEST_F(CheckinRecorderTest, APendingFileThatCannotBeEmptiedHoldsBackLaterPassagesOfItsCards) {
    const fs::path disk_folder = folder / "disk";
    test::SmallTmpfs disk(disk_folder, 1 << 20);
    if (!disk.mounted()) {
        GTEST_SKIP() << "no tmpfs can be mounted here";
    }
    const PendingCheckins file(PendingCheckins::in_folder(disk_folder));
    ASSERT_EQ(file.append({passage(1, 3, 1000), clock.now()}), std::nullopt);
    append_bytes(file.path(), kTornLine);
    test::ImmutableFile held_file(file.path());
    if (!held_file.made()) {
        GTEST_SKIP() << "no file can be made immutable here";
    }
    using Kind = CheckinRecorder::Alert::Kind;
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        alerts.clear();
        recorder = make_recorder(file);
        EXPECT_EQ(recorder->retry(), 1);
        EXPECT_EQ(stored_seconds(1, 3), 1000);
        const QStringList not_emptied = alerted(Kind::file_not_emptied);
        ASSERT_EQ(not_emptied.size(), 1);
        EXPECT_TRUE(not_emptied[0].startsWith(QStringLiteral("няма права")))
            << not_emptied[0].toStdString();

        // The later passage, and another card behind it in the queue's order.
        record_line(passage(1, 3, 2000));
        record_line(passage(2, 3, 2000));
        for (int pass = 0; pass < 3; ++pass) {
            clock.advance(CheckinRecorder::kRetryInterval);
            recorder->retry_if_due();
        }
        EXPECT_EQ(stored_seconds(1, 3), 1000);
        EXPECT_EQ(recorder->waiting(), 2);
        EXPECT_EQ(recorder->waiting_outside_file(), 2);
        EXPECT_EQ(alerted(Kind::not_kept_on_disk).size(), 1);
        EXPECT_EQ(alerted(Kind::file_not_emptied).size(), 1);
        EXPECT_EQ(file_bytes(file.damaged_path()), kTornLine + '\n');
    }
    // Mended: the next pass writes the file, then stores the later passages from it.
    held_file.release();
    clock.advance(CheckinRecorder::kRetryInterval);
    recorder->retry_if_due();
    EXPECT_EQ(stored_seconds(1, 3), 2000);
    EXPECT_EQ(stored_seconds(2, 3), 2000);
    EXPECT_FALSE(fs::exists(file.path()));
}

// Another program holds the store and the disk is full: the first check-in that cannot be kept in
// the pending file brings one box, whatever the store's reason (busy brings none of its own);
// once the file holds them all again, the next lack of room brings it again.
TEST_F(CheckinRecorderTest, ACheckinKeptInMemoryOnlyIsSaidInOneBoxPerRunOfTheFault) {
    const fs::path disk_folder = folder / "disk";
    test::FullDisk disk(disk_folder);
    if (!disk.mounted()) {
        GTEST_SKIP() << "no tmpfs can be mounted here";
    }
    recorder = make_recorder(PendingCheckins(PendingCheckins::in_folder(disk_folder)));
    using Kind = CheckinRecorder::Alert::Kind;
    test::StoreHeldElsewhere held(db);
    disk.fill();
    for (int index = 0; index < 5; ++index) {
        record(index);
        recorder->retry();
    }
    EXPECT_EQ(recorder->waiting_outside_file(), 5);
    const QStringList said = alerted(Kind::not_kept_on_disk);
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].startsWith(QStringLiteral("дискът е пълен"))) << said[0].toStdString();
    EXPECT_EQ(alerts.size(), 1u);

    disk.make_room();
    recorder->retry();
    EXPECT_EQ(recorder->waiting_outside_file(), 0);
    disk.fill();
    // The file's last page takes a few more lines before the disk refuses one.
    for (int index = 5; index < 200 && recorder->waiting_outside_file() == 0; ++index) {
        record(index);
    }
    EXPECT_EQ(recorder->waiting_outside_file(), 1);
    EXPECT_EQ(alerted(Kind::not_kept_on_disk).size(), 2);
}

// The file is brought up to date every kRewriteEvery stored check-ins of a long run, not only
// when the run ends.
TEST_F(CheckinRecorderTest, ALongRunOfStoredCheckinsRewritesTheFileOnTheWay) {
    constexpr int kLines = CheckinRecorder::kRewriteEvery + 2;
    const fs::path disk_folder = folder / "disk";
    test::SmallTmpfs disk(disk_folder, 4 << 20);
    const fs::path on_disk =
        PendingCheckins::in_folder(disk.mounted() ? disk_folder : folder.path());
    recorder = make_recorder(PendingCheckins(on_disk));
    // Hundreds of commits: the disk's flush of each is not what this test is about.
    ASSERT_TRUE(db.execute_safe_query("PRAGMA synchronous = OFF").ok);
    {
        test::StoreHeldElsewhere held(db);
        for (int index = 0; index < kLines; ++index) {
            record(index);
        }
    }
    QString first_in_file;
    on_stored = [&] {
        if (stored.size() == CheckinRecorder::kRewriteEvery + 1) {
            first_in_file = PendingCheckins(on_disk).read().entries.front().line;
        }
    };
    EXPECT_EQ(recorder->retry(), kLines);
    EXPECT_EQ(first_in_file, checkin_line(CheckinRecorder::kRewriteEvery));
}

// Emptying the file removes the file, never a folder that stands in its place.
TEST(PendingCheckinsFile, EmptyingItLeavesAFolderInItsPlace) {
    test::TempFolder folder;
    const PendingCheckins pending(folder / "pending.txt");
    fs::create_directory(pending.path());
    const std::optional<QString> error = pending.replace({});
    ASSERT_TRUE(error.has_value());
    EXPECT_FALSE(error->isEmpty());
    EXPECT_TRUE(fs::is_directory(pending.path()));
}

TEST(PendingCheckinsFile, ReadsEveryWholeLineAndSkipsCutOrDamagedOnes) {
    const PendingCheckins::Entry first{"CHECKIN:A1:1:100", QDateTime::fromSecsSinceEpoch(1000)};
    const PendingCheckins::Entry second{"CHECKIN:A2:2:200", QDateTime::fromSecsSinceEpoch(2000)};
    struct Case {
        const char* name;
        QByteArray between; // bytes between the two whole lines
        QByteArray after;   // bytes after the last one
        int skipped;
    };
    const std::vector<Case> cases = {
        {"whole", "", "", 0},
        {"cut last line", "", "2026-05-01T10:00:00.000Z\tCHECKIN:A3", 1},
        {"an append after a cut line", "2026-05-01T10:00:00.000Z\tCHECKIN:A3", "", 1},
        {"bytes of a lost append", QByteArray(5, '\0') + "\n", "", 1},
        {"changed text", "1970-01-01T00:00:03.000Z\tCHECKIN:A9:9:900\t0000\n", "", 1},
        {"no time", "\tCHECKIN:A9:9:900\t1234\n", "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder folder;
        const PendingCheckins pending(folder / "pending.txt");
        auto write_raw = [&](const QByteArray& bytes) {
            QFile file(path_to_qstring(pending.path()));
            ASSERT_TRUE(file.open(QIODevice::Append));
            file.write(bytes);
        };
        ASSERT_EQ(pending.append(first), std::nullopt);
        write_raw(c.between);
        ASSERT_EQ(pending.append(second), std::nullopt);
        write_raw(c.after);
        const PendingCheckins::ReadResult read = pending.read();
        EXPECT_EQ(read.damaged.size(), c.skipped);
        EXPECT_EQ(read.error, std::nullopt);
        EXPECT_EQ(read.entries, (PendingCheckins::Entries{first, second}));
    }
}

} // namespace
} // namespace tarvik
