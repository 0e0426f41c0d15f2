// The classification run against a baseline, in the same run and on the same database: the
// baseline only reads the run's participants and check-ins from the store; the run reads them
// (with the control times and routes) and classifies. Databases of 1,000 and 10,000
// participants with 13 check-ins each show how the run grows with the field. The Google
// Benchmark table gives the times of each part; the target figures printed at the end come from
// paired rounds (see print_paired_figures).

#include "base/console.h"
#include "classification/classification_engine.h"
#include "classification/classification_run.h"
#include "config.h"
#include "database/db_manager.h"
#include "support/paired_timing.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#if defined(__unix__)
#include <unistd.h>
#endif

namespace {

using tarvik::bench::median;
using tarvik::bench::milliseconds_of;

using namespace tarvik;
namespace fs = std::filesystem;

constexpr int kSmall = 1000;
constexpr int kLarge = 10000;
// The course order of the longest default route: 13 check-ins for a full run.
constexpr int kCourse[] = {13, 1, 2, 3, 4, 5, 14, 6, 7, 8, 9, 10, 15};

QString card_of(int n) {
    return QStringLiteral("CARD%1").arg(n, 6, 10, QLatin1Char('0'));
}

// An event of `participants` runners spread over the default settlements, both genders and all
// age groups, each with 13 check-ins; the times vary so that every status and many ties occur.
struct EventStore {
    explicit EventStore(int participants) : config(fs::path(folder.path().toStdString())) {
        Console::set_sink([](const QString&) {});
        db = std::make_unique<DatabaseManager>(config);
        db->close();
        fill(participants);
        db->reconnect();
    }

    void fill(int participants) const {
        SQLite::Database sql(config.DATABASE_PATH, SQLite::OPEN_READWRITE);
        sql.exec("BEGIN");
        SQLite::Statement user(sql, "INSERT INTO users (card_uid, name, surname, family, gender, "
                                    "age_group, settlement, start_number) "
                                    "VALUES (?, 'Иван', '', ?, ?, ?, ?, ?)");
        SQLite::Statement checkin(
            sql, "INSERT INTO checkins (card_uid, device_id, checkin_time, route_option, "
                 "time_in_seconds, unix_time, raw_data, device_description) "
                 "VALUES (?, ?, '10:00:00', 1, ?, ?, 'CHECKIN_FULL:...', 'Контролна точка')");
        const QStringList& settlements = Config::DEFAULT_SETTLEMENTS;
        for (int n = 0; n < participants; ++n) {
            const std::string card = card_of(n).toStdString();
            user.bind(1, card);
            user.bind(2, QStringLiteral("Петров%1").arg(n % 97).toStdString());
            user.bind(3, n % 2 == 0 ? "Мъж" : "Жена");
            user.bind(4, n % 12 + 1);
            user.bind(5, settlements.at(n % settlements.size()).toStdString());
            if (n % 50 == 0) {
                user.bind(6);
            } else {
                user.bind(6, n);
            }
            user.exec();
            user.reset();
            const int start = 32400 + (n % 360) * 10;
            const int leg = 180 + n % 7 * 30;
            for (int i = 0; i < 13; ++i) {
                checkin.bind(1, card);
                checkin.bind(2, kCourse[i]);
                checkin.bind(3, static_cast<int64_t>(start + i * leg));
                checkin.bind(
                    4, static_cast<int64_t>(i == 0 || i == 12 ? 30000000 + start + i * leg : 0));
                checkin.exec();
                checkin.reset();
            }
        }
        sql.exec("COMMIT");
    }

    QTemporaryDir folder;
    Config config;
    std::unique_ptr<DatabaseManager> db;
};

EventStore& event_of(int participants) {
    static std::map<int, std::unique_ptr<EventStore>> events;
    auto& event = events[participants];
    if (!event) {
        event = std::make_unique<EventStore>(participants);
#if defined(__unix__)
        // Writes the new file out now, so the system's write-back does not run during the
        // first benchmark that reads it.
        ::sync();
#endif
        // One read and one run before any timing, so whichever benchmark comes first does not
        // pay alone for the cold page cache and the first growth of the heap.
        benchmark::DoNotOptimize(event->db->get_all_checkins_for_route(1));
        ClassificationRun(*event->db).run(ClassificationRequest{});
    }
    return *event;
}

void BM_ReadOnly(benchmark::State& state) {
    DatabaseManager& db = *event_of(static_cast<int>(state.range(0))).db;
    for (auto _ : state) {
        DbRows users = db.get_users_by_filters();
        DbRows checkins = db.get_all_checkins_for_route(1);
        benchmark::DoNotOptimize(users);
        benchmark::DoNotOptimize(checkins);
    }
}

void run_in_mode(benchmark::State& state, const QString& mode) {
    ClassificationRun run(*event_of(static_cast<int>(state.range(0))).db);
    ClassificationRequest request;
    request.mode = mode;
    for (auto _ : state) {
        ClassificationRun::Report report = run.run(request);
        if (report.kind != ClassificationRun::Kind::Completed) {
            state.SkipWithError("the run did not complete");
            return;
        }
        benchmark::DoNotOptimize(report);
    }
}

// The two halves of a run, to show where its time goes: reading and converting the inputs, and
// the classification in memory.
void BM_ReadInputs(benchmark::State& state) {
    DatabaseManager& db = *event_of(static_cast<int>(state.range(0))).db;
    for (auto _ : state) {
        ClassificationInputs inputs = ClassificationRun::read_inputs(db, ClassificationRequest{});
        benchmark::DoNotOptimize(inputs);
    }
}

void BM_EngineOnly(benchmark::State& state) {
    DatabaseManager& db = *event_of(static_cast<int>(state.range(0))).db;
    const ClassificationInputs inputs = ClassificationRun::read_inputs(db, ClassificationRequest{});
    for (auto _ : state) {
        ClassificationOutcome outcome =
            ClassificationEngine::classify(ClassificationRequest{}, inputs);
        benchmark::DoNotOptimize(outcome);
    }
}

void BM_RunOverall(benchmark::State& state) {
    run_in_mode(state, "Общо класиране");
}
void BM_RunBySettlement(benchmark::State& state) {
    run_in_mode(state, "Класиране по селища");
}

void configure(benchmark::internal::Benchmark* bench) {
    bench->Arg(kSmall)
        ->Arg(kLarge)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
}

BENCHMARK(BM_ReadOnly)->Apply(configure);
BENCHMARK(BM_ReadInputs)->Apply(configure);
BENCHMARK(BM_EngineOnly)->Apply(configure);
BENCHMARK(BM_RunOverall)->Apply(configure);
BENCHMARK(BM_RunBySettlement)->Apply(configure);

// The target figures come from paired rounds: each round times the plain read and the run at
// 10,000 and ten runs at 1,000 back to back, in turning order, so all three see the same load of
// the shared machine; the figures are the medians of the rounds' own ratios.
void print_paired_figures(const QString& mode, const char* label) {
    constexpr int kRounds = 11;
    DatabaseManager& large = *event_of(kLarge).db;
    DatabaseManager& small = *event_of(kSmall).db;
    ClassificationRequest request;
    request.mode = mode;
    ClassificationRun large_run(large);
    ClassificationRun small_run(small);
    const auto read_only = [&] {
        DbRows users = large.get_users_by_filters();
        DbRows checkins = large.get_all_checkins_for_route(1);
        benchmark::DoNotOptimize(users);
        benchmark::DoNotOptimize(checkins);
    };
    const auto run_large = [&] { benchmark::DoNotOptimize(large_run.run(request)); };
    const auto ten_small_runs = [&] {
        for (int i = 0; i < kLarge / kSmall; ++i) {
            benchmark::DoNotOptimize(small_run.run(request));
        }
    };
    std::vector<double> read_times, run_times, small_times, ratios, growths;
    for (int round = 0; round < kRounds; ++round) {
        double read = 0, run = 0, small_total = 0;
        if (round % 2 == 0) {
            read = milliseconds_of(read_only);
            run = milliseconds_of(run_large);
            small_total = milliseconds_of(ten_small_runs);
        } else {
            small_total = milliseconds_of(ten_small_runs);
            run = milliseconds_of(run_large);
            read = milliseconds_of(read_only);
        }
        read_times.push_back(read);
        run_times.push_back(run);
        small_times.push_back(small_total / (kLarge / kSmall));
        ratios.push_back(run / read);
        // Per-participant cost at 10,000 over that at 1,000: ten runs at 1,000 cover as many
        // participants as one run at 10,000.
        growths.push_back(run / small_total);
    }
    const double ratio = median(ratios);
    const double growth = median(growths);
    std::printf("%-20s run %8.2f ms, read only %8.2f ms, ratio %.2f (target at most 2.0: %s); "
                "per participant %.1f us at %d, %.1f us at %d, growth %.2f (target at most 1.2: "
                "%s)\n",
                label, median(run_times), median(read_times), ratio,
                ratio <= 2.0 ? "met" : "NOT met", median(small_times) * 1000.0 / kSmall, kSmall,
                median(run_times) * 1000.0 / kLarge, kLarge, growth,
                growth <= 1.2 ? "met" : "NOT met");
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Both events exist before the first measurement.
    event_of(kSmall);
    event_of(kLarge);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("\nMedians of paired rounds, %d participants with 13 check-ins each:\n", kLarge);
    print_paired_figures("Общо класиране", "overall");
    print_paired_figures("Класиране по селища", "by settlement");
    benchmark::Shutdown();
    return 0;
}
