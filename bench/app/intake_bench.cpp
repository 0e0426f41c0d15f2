// The serial intake under load: check-in lines stream from a fake reader on a pseudo-terminal at
// five times the serial line's byte rate (4,800 bytes/s), through the reading thread, the line
// assembly, the parser and the check-in recorder into the store. Every line must be recorded
// once: each line carries a device time, so the store writes it once more (an update) whenever
// it is handled twice; the store's count of written rows per line sent is exactly 1 when no
// line is lost or doubled. The figures are the delay from the fake reader writing a line's last
// byte to its row being readable through the store, as a ratio against the reading thread's 0.1 s
// pause: the 99th percentile must stay at most 2.5 times that pause.
//
// Each commit of the store flushes to disk, so on a slow disk the store, not the intake, sets the
// pace; the run on /dev/shm shows the intake alone. TARVIK_INTAKE_LINES shortens the run
// (default 10,000 lines, about 95 s of streaming each).
//
// write_after_hold: check-ins per second written again after a hold of the store (see there).
// start_with_pending: the time to the shown window with 6,000 check-ins in the pending file.

#include "app/main_interface.h"
#include "app/main_window.h"
#include "base/console.h"
#include "config.h"
#include "fake_reader.h"
#include "gui/screen_factory.h"
#include "intake/checkin_recorder.h"
#include "intake/pending_checkins.h"
#include "prompts_script.h"
#include "rfid/parser.h"
#include "support/paired_timing.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <SQLiteCpp/Database.h>
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr double kBytesPerSecond = 4800;
constexpr double kReadingPauseMs = 100;

int line_count() {
    bool ok = false;
    const int count = qEnvironmentVariableIntValue("TARVIK_INTAKE_LINES", &ok);
    return ok && count > 0 ? count : 10000;
}

QByteArray checkin_line(int index) {
    return QStringLiteral("CHECKIN_FULL:%1:%2:%3:%4:1:C\r\n")
        .arg(0x04000000 + index, 8, 16, QLatin1Char('0'))
        .arg(1 + index % 10)
        .arg(36000 + index)
        .arg(30000000 + index)
        .toUpper()
        .toLatin1();
}

std::int64_t stored_rows(tarvik::DatabaseManager& db, const char* query) {
    const tarvik::QueryResult result = db.execute_safe_query(QString::fromLatin1(query), {}, true);
    return result.row ? (*result.row)[0].to_int() : -1;
}

double percentile(std::vector<double> values, double fraction) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const auto at = static_cast<size_t>(fraction * static_cast<double>(values.size() - 1));
    return values[at];
}

void stream_checkins(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    const bool in_memory_folder = state.range(1) != 0;
    for (auto _ : state) {
        QTemporaryDir folder(in_memory_folder ? QStringLiteral("/dev/shm/tarvik-bench-XXXXXX")
                                              : QDir::tempPath() + "/tarvik-bench-XXXXXX");
        const tarvik::Config config(tarvik::qstring_to_path(folder.path()));
        tarvik::ConsoleCapture quiet;
        tarvik::DatabaseManager db(config);
        tarvik::test::ScriptedPrompts prompts;
        tarvik::MainWindow window;
        tarvik::RFIDMainInterface app(&window, config, prompts, tarvik::default_screens(), &db);
        tarvik::ReaderTiming timing;
        timing.connect_settle = 20ms;
        timing.reopen_pause = 10ms;
        app.rfid_reader.set_timing(timing);
        tarvik::test::FakeReader fake;
        // Rows written through the store's connection from here on are the recorder's alone.
        const std::int64_t changes_before = stored_rows(db, "SELECT total_changes()");
        if (!app.rfid_reader.connect(fake.port_name())) {
            state.SkipWithError("the fake reader did not connect");
            return;
        }

        std::vector<Clock::time_point> written(static_cast<size_t>(lines));
        std::vector<Clock::time_point> readable(static_cast<size_t>(lines));
        std::atomic<int> sent{0};
        std::thread sender([&] {
            const Clock::time_point start = Clock::now();
            double bytes = 0;
            for (int i = 0; i < lines; ++i) {
                const QByteArray line = checkin_line(i);
                bytes += static_cast<double>(line.size());
                // Each line is due when the line rate has carried its last byte.
                std::this_thread::sleep_until(
                    start + std::chrono::duration_cast<Clock::duration>(
                                std::chrono::duration<double>(bytes / kBytesPerSecond)));
                fake.send(line);
                written[static_cast<size_t>(i)] = Clock::now();
                sent = i + 1;
            }
        });

        // Rows arrive in line order (one reading thread, one line after another), so the row
        // count tells which lines have become readable.
        std::int64_t seen = 0;
        const Clock::time_point give_up = Clock::now() + 600s;
        while (seen < lines && Clock::now() < give_up) {
            QCoreApplication::processEvents();
            const std::int64_t now_stored = stored_rows(db, "SELECT COUNT(*) FROM checkins");
            const Clock::time_point now = Clock::now();
            for (; seen < now_stored && seen < lines; ++seen) {
                readable[static_cast<size_t>(seen)] = now;
            }
            std::this_thread::sleep_for(2ms);
        }
        sender.join();
        app.stop_auto_reading();

        std::vector<double> delays;
        for (int i = 0; i < std::min<std::int64_t>(seen, lines); ++i) {
            delays.push_back(std::chrono::duration<double, std::milli>(
                                 readable[static_cast<size_t>(i)] - written[static_cast<size_t>(i)])
                                 .count());
        }
        const std::int64_t writes = stored_rows(db, "SELECT total_changes()") - changes_before;
        const std::int64_t distinct =
            stored_rows(db, "SELECT COUNT(DISTINCT card_uid || ':' || device_id) FROM checkins");
        const double median = percentile(delays, 0.5);
        const double p99 = percentile(delays, 0.99);
        state.counters["lines"] = lines;
        state.counters["recorded"] = static_cast<double>(distinct);
        state.counters["lost"] = static_cast<double>(lines - distinct);
        state.counters["writes_per_line"] = static_cast<double>(writes) / lines;
        state.counters["doubled"] = static_cast<double>(writes - distinct);
        state.counters["median_ms"] = median;
        state.counters["p99_ms"] = p99;
        state.counters["p99_per_pause"] = p99 / kReadingPauseMs;
        std::printf("lines %d, store writes %lld (%.3f per line, target exactly 1), recorded "
                    "%lld, lost %lld, doubled %lld; delay median %.1f ms, p99 %.1f ms = %.2f x "
                    "the 0.1 s pause (target at most 2.50)\n",
                    lines, static_cast<long long>(writes), static_cast<double>(writes) / lines,
                    static_cast<long long>(distinct), static_cast<long long>(lines - distinct),
                    static_cast<long long>(writes - distinct), median, p99, p99 / kReadingPauseMs);
    }
}

// A store of its own in a new temporary folder; a hold makes every attempt fail at once.
struct BenchStore {
    explicit BenchStore(bool in_memory_folder)
        : folder(in_memory_folder ? QStringLiteral("/dev/shm/tarvik-bench-XXXXXX")
                                  : QDir::tempPath() + "/tarvik-bench-XXXXXX"),
          config(tarvik::qstring_to_path(folder.path())), db(config) {
        db.set_busy_timeout(0ms);
    }
    std::unique_ptr<tarvik::CheckinRecorder> recorder(const std::atomic<int>& route_option) {
        return std::make_unique<tarvik::CheckinRecorder>(
            db, route_option, tarvik::CheckinRecorder::Stored{}, tarvik::CheckinRecorder::Log{},
            tarvik::system_clock(),
            tarvik::PendingCheckins(tarvik::PendingCheckins::in_folder(config.DATA_DIR)));
    }
    QTemporaryDir folder;
    const tarvik::Config config;
    tarvik::ConsoleCapture quiet;
    tarvik::DatabaseManager db;
};

double seconds_of(const std::function<void()>& steps) {
    const Clock::time_point start = Clock::now();
    steps();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Check-ins per second written from the pending file after a hold of the store, against writing
// the same check-ins directly. A hold by another program (BEGIN EXCLUSIVE) while the lines arrive
// leaves them all waiting in the pending file; then the hold ends and they are written, once
// while the program runs on (the retry) and once after a new start, in the budgeted passes of
// the reading thread (replay of the file). Each is one commit per check-in, like a direct write,
// so the ratio of the times must stay at most 1.3.
void write_after_hold(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    const bool in_memory_folder = state.range(1) != 0;
    std::vector<tarvik::CardInfo> records;
    for (int i = 0; i < lines; ++i) {
        records.push_back(*tarvik::RFIDParser::parse_data(QString::fromLatin1(checkin_line(i))));
    }
    const std::atomic<int> route_option{1};
    auto record_all = [&](tarvik::CheckinRecorder& recorder) {
        for (const tarvik::CardInfo& record : records) {
            recorder.record(record);
        }
    };
    // The lines recorded while another program holds the store.
    auto record_held = [&](BenchStore& store) {
        auto recorder = store.recorder(route_option);
        SQLite::Database other(store.db.db_path.string(), SQLite::OPEN_READWRITE);
        other.exec("BEGIN EXCLUSIVE");
        record_all(*recorder);
        return recorder;
    };
    auto all_written = [&](BenchStore& store) {
        return stored_rows(store.db, "SELECT COUNT(*) FROM checkins") == lines;
    };
    for (auto _ : state) {
        BenchStore direct_store(in_memory_folder);
        auto direct_recorder = direct_store.recorder(route_option);
        const double direct = seconds_of([&] { record_all(*direct_recorder); });

        BenchStore retry_store(in_memory_folder);
        auto retry_recorder = record_held(retry_store);
        const double retried = seconds_of([&] { retry_recorder->retry(); });

        BenchStore replay_store(in_memory_folder);
        record_held(replay_store).reset();
        auto replay_recorder = replay_store.recorder(route_option);
        // The start takes the file in at the first pass; the reading thread's passes (one after
        // each round, the next at once while a pass runs out of its budget) write it away.
        const double replayed = seconds_of([&] {
            replay_recorder->retry_if_due();
            while (replay_recorder->waiting() > 0) {
                replay_recorder->retry_if_due();
            }
        });

        if (!all_written(direct_store) || !all_written(retry_store) || !all_written(replay_store)) {
            state.SkipWithError("not every check-in was written");
            return;
        }
        state.counters["direct_per_s"] = lines / direct;
        state.counters["retry_per_s"] = lines / retried;
        state.counters["replay_per_s"] = lines / replayed;
        state.counters["retry_time_ratio"] = retried / direct;
        state.counters["replay_time_ratio"] = replayed / direct;
        std::printf("%d check-ins after a hold: direct %.0f/s; written again while running %.0f/s "
                    "(time %.2f x direct), from the pending file at the next start %.0f/s (time "
                    "%.2f x direct; target at most 1.30)\n",
                    lines, lines / direct, lines / retried, retried / direct, lines / replayed,
                    replayed / direct);
    }
}

// The time from the program's start to its shown window with `lines` check-ins in the pending
// file, against the same start with none: the window must not wait for them (ratio at most
// 1.5); the reading thread writes them afterwards. Medians of paired rounds.
void start_with_pending(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    const bool in_memory_folder = state.range(1) != 0;
    tarvik::PendingCheckins::Entries entries;
    for (int i = 0; i < lines; ++i) {
        entries.push_back(
            {QString::fromLatin1(checkin_line(i)).trimmed(), QDateTime::currentDateTimeUtc()});
    }
    auto start_shown = [&](bool with_pending) {
        BenchStore store(in_memory_folder);
        if (with_pending) {
            const tarvik::PendingCheckins file(
                tarvik::PendingCheckins::in_folder(store.config.DATA_DIR));
            if (file.replace(entries)) {
                return -1.0;
            }
        }
        tarvik::test::ScriptedPrompts prompts;
        std::unique_ptr<tarvik::MainWindow> window;
        std::unique_ptr<tarvik::RFIDMainInterface> app;
        const double shown = tarvik::bench::milliseconds_of([&] {
            window = std::make_unique<tarvik::MainWindow>();
            app = std::make_unique<tarvik::RFIDMainInterface>(window.get(), store.config, prompts,
                                                              tarvik::default_screens(), &store.db);
            window->show();
            QCoreApplication::processEvents();
        });
        // Taken whole: every check-in of the file waits or is stored (read with the reading
        // thread stopped, so none is between the two).
        // The reading thread takes the file in at its first round.
        while (with_pending && app->waiting_checkins() == 0) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(1ms);
        }
        app->stop_auto_reading();
        if (with_pending &&
            app->waiting_checkins() + stored_rows(store.db, "SELECT COUNT(*) FROM checkins") !=
                lines) {
            return -1.0;
        }
        app.reset();
        return shown;
    };
    for (auto _ : state) {
        std::vector<double> empty;
        std::vector<double> pending;
        for (int round = 0; round < 5; ++round) {
            empty.push_back(start_shown(false));
            pending.push_back(start_shown(true));
        }
        if (std::find(pending.begin(), pending.end(), -1.0) != pending.end()) {
            state.SkipWithError("the pending file was not taken whole");
            return;
        }
        const double ratio = tarvik::bench::median(pending) / tarvik::bench::median(empty);
        state.counters["empty_ms"] = tarvik::bench::median(empty);
        state.counters["pending_ms"] = tarvik::bench::median(pending);
        state.counters["ratio"] = ratio;
        std::printf("start to the shown window: %.1f ms with an empty pending file, %.1f ms with "
                    "%d pending check-ins (ratio %.2f; target at most 1.50)\n",
                    tarvik::bench::median(empty), tarvik::bench::median(pending), lines, ratio);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    // Second argument: 0 keeps the database in the temporary folder on disk, 1 in /dev/shm, which
    // takes the disk's flush out of the figure and leaves the intake's own delay.
    benchmark::RegisterBenchmark("stream_checkins", stream_checkins)
        ->Args({line_count(), 0})
        ->Args({line_count(), 1})
        ->Iterations(1)
        ->Unit(benchmark::kSecond);
    benchmark::RegisterBenchmark("write_after_hold", write_after_hold)
        ->Args({10000, 0})
        ->Args({10000, 1})
        ->Iterations(1)
        ->Unit(benchmark::kSecond);
    benchmark::RegisterBenchmark("start_with_pending", start_with_pending)
        ->Args({6000, 0})
        ->Args({6000, 1})
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
