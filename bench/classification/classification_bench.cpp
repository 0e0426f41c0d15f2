// The classification run against a baseline, in the same run and on the same database: the
// baseline only reads the run's participants and check-ins from the store; the run reads them
// (with the control times and routes) and classifies. Databases of 1,000 and 10,000
// participants with 13 check-ins each show how the run grows with the field.

#include "classification/classification_engine.h"
#include "classification/classification_run.h"
#include "config.h"
#include "database/db_manager.h"
#include "utils/console.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#if defined(__unix__)
#include <unistd.h>
#endif

namespace {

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
        ->Repetitions(9)
        // The machine is shared: the fastest repetition is the one least disturbed by others.
        ->ComputeStatistics(
            "min",
            [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
        ->ReportAggregatesOnly(true);
}

BENCHMARK(BM_ReadOnly)->Apply(configure);
BENCHMARK(BM_ReadInputs)->Apply(configure);
BENCHMARK(BM_EngineOnly)->Apply(configure);
BENCHMARK(BM_RunOverall)->Apply(configure);
BENCHMARK(BM_RunBySettlement)->Apply(configure);

// Keeps the fastest time of each benchmark and size so main can print the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min") {
                fastest[run.run_name.function_name + "/" + run.run_name.args] =
                    run.GetAdjustedRealTime();
            }
        }
    }
    double best(const std::string& name, int size) const {
        const auto found = fastest.find(name + "/" + std::to_string(size));
        return found == fastest.end() ? 0.0 : found->second;
    }
    std::map<std::string, double> fastest;
};

void print_mode(const RatioReporter& reporter, const std::string& name) {
    const double read_large = reporter.best("BM_ReadOnly", kLarge);
    const double run_large = reporter.best(name, kLarge);
    const double run_small = reporter.best(name, kSmall);
    if (read_large <= 0 || run_small <= 0) {
        return;
    }
    const double ratio = run_large / read_large;
    // Cost per participant at 10,000 against that at 1,000.
    const double growth = (run_large / kLarge) / (run_small / kSmall);
    std::printf("%-20s run %8.2f ms, read only %8.2f ms, ratio %.2f (target at most 2.0: %s); "
                "per participant %.1f us at %d, %.1f us at %d, growth %.2f (target at most 1.2: "
                "%s)\n",
                name.c_str() + 3, run_large, read_large, ratio, ratio <= 2.0 ? "met" : "NOT met",
                run_small * 1000.0 / kSmall, kSmall, run_large * 1000.0 / kLarge, kLarge, growth,
                growth <= 1.2 ? "met" : "NOT met");
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Both events exist before the first measurement.
    event_of(kSmall);
    event_of(kLarge);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nFastest of 9 repetitions at %d participants with 13 check-ins each:\n", kLarge);
    print_mode(reporter, "BM_RunOverall");
    print_mode(reporter, "BM_RunBySettlement");
    benchmark::Shutdown();
    return 0;
}
