// Not a test by itself: the pending-file sweep runs this as its child. It is the check-in
// recorder with its store and pending file, driven through one fixed run of check-ins (a
// refusing store, later passages of the same cards, budgeted passes, a disk that fills and gets
// room again), and it kills itself with SIGKILL at the chosen occurrence of one disk or store
// step, through the recorder's own seams.
//
//   pending_sweep_child <base folder> "<step> <occurrence> <disk>" <report file>
//
// The store is the base folder's, the pending file is in <base folder>/disk (a small file system
// the test mounts). <step> is one of kSteps (or "none"); <disk> is "free", "nearly" (filled once
// the first check-ins are in the file) or "full" (filled before any). The report file gets, with
// one write(2) each: "EVENT {step}" at every step, "STORED {card} {device} {seconds}" once the
// store has committed a check-in, and "DONE" at the end of the run.

#include "base/clock.h"
#include "base/console.h"
#include "config.h"
#include "database/db_manager.h"
#include "intake/checkin_recorder.h"
#include "intake/pending_checkins.h"
#include "intake/sweep_lines.h"
#include "rfid/parser.h"
#include "support/child_start.h"
#include "support/full_disk.h"
#include "support/report_line.h"
#include "utils/whole_file_writer.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using tarvik::test::report_line;

// Where the run stops: the n-th occurrence of a step.
struct KillPoint {
    QByteArray step;
    int occurrence = 0;
    int seen = 0;
};

class SweepRun {
public:
    SweepRun(const fs::path& base, KillPoint kill, QByteArray disk, int report_fd)
        : config_(base), disk_folder_(base / "disk"), db_(config_), kill_(std::move(kill)),
          disk_(std::move(disk)), report_fd_(report_fd),
          recorder_(
              db_, route_option_,
              [this](const QString&, const tarvik::CardInfo& record) { stored(record); },
              [this](const QString& message) {
                  if (message.startsWith(QStringLiteral("✅"))) {
                      event("run_end");
                  }
              },
              clock_,
              tarvik::PendingCheckins(tarvik::PendingCheckins::in_folder(disk_folder_), seams())) {}

    void run() {
        if (disk_ == "full") {
            tarvik::test::fill_up(disk_folder_);
        }
        refuse(true);
        record_round(1);
        if (disk_ == "nearly") {
            tarvik::test::fill_up(disk_folder_);
        }
        refuse(false);
        // Passes of a budget that two writes use up, a later passage of each card between them,
        // and once a pass that the store refuses, so a run of passes ends with check-ins waiting.
        for (int round = 2; round <= 3; ++round) {
            for (int card = 0; card < tarvik::test::kSweepCards; ++card) {
                record(card, round);
                refuse(round == 2 && card == 3);
                recorder_.retry(tarvik::CheckinRecorder::kRoundBudget);
            }
            refuse(false);
        }
        tarvik::test::remove_filler(disk_folder_);
        for (int pass = 0; pass < 100 && recorder_.waiting() > 0; ++pass) {
            recorder_.retry();
        }
        // Nothing waits: the last passages go to the store at once.
        record_round(4);
        report_line(report_fd_, "DONE");
    }

private:
    tarvik::PendingCheckins::Seams seams() {
        tarvik::PendingCheckins::Seams seams;
        seams.sync = [this](QFileDevice& file, tarvik::PendingCheckins::Step step) {
            const bool append = step == tarvik::PendingCheckins::Step::append;
            if (append) {
                event("append");
            }
            const bool synced = tarvik::WholeFileWriter::sync_to_disk(file);
            if (synced) {
                event(append ? "append_synced" : "rewrite_synced");
            }
            return synced;
        };
        seams.replaced = [this] { event("replaced"); };
        return seams;
    }

    void event(const QByteArray& step) {
        report_line(report_fd_, "EVENT " + step);
        if (step == kill_.step && ++kill_.seen == kill_.occurrence) {
            std::raise(SIGKILL);
        }
    }

    void stored(const tarvik::CardInfo& record) {
        report_line(report_fd_, QStringLiteral("STORED %1 %2 %3")
                                    .arg(record.card_id)
                                    .arg(record.device_id)
                                    .arg(record.time_seconds)
                                    .toUtf8());
        // Each write uses half of a pass's budget.
        clock_.advance(tarvik::CheckinRecorder::kRoundBudget / 2);
        event("stored");
    }

    void record(int card, int round) {
        recorder_.record(*tarvik::RFIDParser::parse_data(tarvik::test::sweep_line(card, round)));
    }
    void record_round(int round) {
        for (int card = 0; card < tarvik::test::kSweepCards; ++card) {
            record(card, round);
        }
    }

    // The store refuses every check-in while `on` (as a disk of its own that is full).
    void refuse(bool on) {
        for (const char* kind : {"INSERT", "UPDATE"}) {
            db_.execute_safe_query(
                on ? QStringLiteral("CREATE TRIGGER IF NOT EXISTS refuse_%1 BEFORE %1 ON checkins "
                                    "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END")
                         .arg(QString::fromLatin1(kind))
                   : QStringLiteral("DROP TRIGGER IF EXISTS refuse_%1")
                         .arg(QString::fromLatin1(kind)));
        }
    }

    tarvik::ConsoleCapture quiet_;
    const tarvik::Config config_;
    fs::path disk_folder_;
    tarvik::DatabaseManager db_;
    KillPoint kill_;
    QByteArray disk_;
    int report_fd_;
    tarvik::ManualClock clock_;
    const std::atomic<int> route_option_{1};
    tarvik::CheckinRecorder recorder_;
};

} // namespace

int main(int argc, char** argv) {
    if (!tarvik::test::start_child(argc, argv)) {
        return 2;
    }
    const QList<QByteArray> scenario = QByteArray(argv[2]).split(' ');
    if (scenario.size() != 3) {
        std::fprintf(stderr, "the scenario is \"<step> <occurrence> <disk>\"\n");
        return 2;
    }
    const int report_fd = ::open(argv[3], O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (report_fd < 0) {
        std::perror(argv[3]);
        return 2;
    }
    SweepRun run(argv[1], KillPoint{scenario[0], scenario[1].toInt()}, scenario[2], report_fd);
    run.run();
    return 0;
}
