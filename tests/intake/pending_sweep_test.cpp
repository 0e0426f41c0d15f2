// The pending file's rule, tried the way it breaks: a child stopped with SIGKILL at each point
// where the recorder, the pending file or the store writes, on a free, a nearly full and a full
// disk, while later passages of the same cards arrive. After each, the next start replays what
// the file kept: every check-in kept in the file is stored, and no card and device holds an
// older passage than the last one the store took before the kill.

#include "base/clock.h"
#include "base/console.h"
#include "config.h"
#include "database/db_manager.h"
#include "intake/checkin_recorder.h"
#include "intake/pending_checkins.h"
#include "intake/sweep_lines.h"
#include "rfid/parser.h"
#include "support/child_process.h"
#include "support/full_disk.h"
#include "support/printers.h"
#include "support/small_tmpfs.h"
#include "support/temp_folder.h"

#include <QMap>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <string>

namespace tarvik {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Where a run is stopped: the child's report names each step as it takes it.
const struct {
    const char* name;
    const char* step;
} kKillPoints[] = {
    {"after an append, before its sync", "append"},
    {"after an append's sync", "append_synced"},
    {"before a rewrite's rename", "rewrite_synced"},
    {"after a rewrite's rename or the file's removal", "replaced"},
    {"between a store commit and the file's update", "stored"},
    {"at the end of a run of passes", "run_end"},
};
const char* const kDisks[] = {"free", "nearly", "full"};

// A card and device, and the seconds of its passage.
using Key = std::pair<QString, std::int64_t>;
using Passages = QMap<Key, std::int64_t>;

void keep_latest(Passages& passages, const Key& key, std::int64_t seconds) {
    passages[key] = std::max(passages.value(key, -1), seconds);
}

// One run of the child on a base folder of its own: a roomy file system for the store, with the
// small disk of the pending file inside it.
class SweepRun {
public:
    explicit SweepRun(const std::string& scenario)
        : roomy_(root_ / "base", 64 << 20), disk_(base() / "disk") {
        if (!roomy_.mounted() || !disk_.mounted()) {
            return;
        }
        test::ChildGuard child(test::start_child(
            TARVIK_SWEEP_CHILD, {base().string(), scenario, (root_ / "report").string()}));
        status_ = child.wait_for_exit(60s);
        report_ = test::report_lines(root_ / "report");
    }

    bool mounted() const { return roomy_.mounted() && disk_.mounted(); }
    fs::path base() const { return root_ / "base"; }
    fs::path pending() const { return PendingCheckins::in_folder(base() / "disk"); }
    const std::optional<int>& status() const { return status_; }
    const QByteArrayList& report() const { return report_; }

    int events(const QByteArray& step) const { return report_.count("EVENT " + step); }
    // The latest passage of each card and device the store took before the child ended.
    Passages taken() const {
        Passages passages;
        for (const QByteArray& line : report_) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() == 4 && parts[0] == "STORED") {
                keep_latest(passages, {QString::fromUtf8(parts[1]), parts[2].toLongLong()},
                            parts[3].toLongLong());
            }
        }
        return passages;
    }
    // The latest passage of each card and device the pending file keeps.
    Passages kept() const {
        Passages passages;
        for (const PendingCheckins::Entry& entry : PendingCheckins(pending()).read().entries) {
            const std::optional<CardInfo> record = RFIDParser::parse_data(entry.line);
            keep_latest(passages, {record->card_id, record->device_id}, record->time_seconds);
        }
        return passages;
    }

    // The next start, with room on the disk: the file's check-ins are replayed until none
    // waits; what the store holds then.
    Passages start_again() {
        disk_.make_room();
        ConsoleCapture quiet;
        const Config config(base());
        DatabaseManager db(config);
        // The child's refusal of the store ends with it.
        for (const char* trigger : {"refuse_INSERT", "refuse_UPDATE"}) {
            EXPECT_TRUE(
                db.execute_safe_query(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(trigger)).ok);
        }
        ManualClock clock;
        const std::atomic<int> route_option{1};
        CheckinRecorder recorder(db, route_option, {}, {}, clock, PendingCheckins(pending()));
        for (int pass = 0; pass < 20 && (pass == 0 || recorder.waiting() > 0); ++pass) {
            recorder.retry();
        }
        EXPECT_EQ(recorder.waiting(), 0);
        EXPECT_FALSE(fs::exists(pending()));
        Passages stored;
        for (const DbRow& row : db.execute_safe_query("SELECT card_uid, device_id, "
                                                      "time_in_seconds FROM checkins WHERE "
                                                      "route_option = 1",
                                                      {}, false, true)
                                    .rows) {
            stored.insert({row[0].to_text(), row[1].to_int()}, row[2].to_int());
        }
        return stored;
    }

private:
    test::TempFolder root_;
    test::SmallTmpfs roomy_;
    test::FullDisk disk_;
    std::optional<int> status_;
    QByteArrayList report_;
};

std::string scenario(const std::string& step, int occurrence, const std::string& disk) {
    return step + " " + std::to_string(occurrence) + " " + disk;
}

// After the start: nothing older than what the store took, nothing kept lost.
void expect_start_keeps_the_rule(SweepRun& run) {
    const Passages taken = run.taken();
    const Passages kept = run.kept();
    const Passages stored = run.start_again();
    for (auto it = taken.begin(); it != taken.end(); ++it) {
        EXPECT_GE(stored.value(it.key(), -1), it.value())
            << "the store took " << it.value() << " of device " << it.key().second;
    }
    for (auto it = kept.begin(); it != kept.end(); ++it) {
        EXPECT_GE(stored.value(it.key(), -1), it.value())
            << "the file kept " << it.value() << " of device " << it.key().second;
    }
}

TEST(PendingSweep, AKillAtAnyWriteNeverLetsTheNextStartWriteAnOlderPassageOverALaterOne) {
    for (const char* disk : kDisks) {
        SCOPED_TRACE(std::string("disk ") + disk);
        // The whole run, to learn how often each step comes.
        SweepRun whole(scenario("none", 0, disk));
        if (!whole.mounted()) {
            GTEST_SKIP() << "no tmpfs can be mounted here";
        }
        ASSERT_EQ(whole.status(), 0) << whole.report().join('\n').toStdString();
        ASSERT_TRUE(whole.report().contains("DONE"));
        expect_start_keeps_the_rule(whole);
        for (const auto& point : kKillPoints) {
            const int occurrences = whole.events(point.step);
            for (int occurrence = 1; occurrence <= occurrences; ++occurrence) {
                SCOPED_TRACE(std::string(point.name) + ", occurrence " +
                             std::to_string(occurrence));
                SweepRun run(scenario(point.step, occurrence, disk));
                ASSERT_TRUE(run.status().has_value());
                ASSERT_TRUE(WIFSIGNALED(*run.status()) && WTERMSIG(*run.status()) == SIGKILL)
                    << run.report().join('\n').toStdString();
                expect_start_keeps_the_rule(run);
            }
        }
    }
}

} // namespace
} // namespace tarvik
