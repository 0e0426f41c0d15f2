// The classification PDF of an 11-device route. Three kinds of rows: an event's (every row's
// device list wraps; a long status on every fifth row, a 50-character name on every tenth and a
// long settlement on every seventh), the same rows with short cells (every cell fits on one line)
// and, to show the worst case, rows with every one of those long cells. Run without arguments,
// the program first starts itself once per size and kind, so each has a process (and a peak
// memory) of its own, and lists the time, memory and file size of each. The figures then come
// from paired rounds: the event's 10,000 rows as a ratio of the same rows with short cells
// (wrapping may cost at most 1.5 times as much), and the time per row at 10,000 rows as a ratio of
// the time per row at 1,000 (the cost should grow linearly with the rows: at most 1.2). The worst
// case is shown the same way, without a target: the writer's cost grows with the characters
// drawn, and those rows hold three times as many as the short ones.

#include "base/console.h"
#include "support/paired_timing.h"
#include "utils/pdf_utils.h"
#include "utils/report_layouts.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#ifdef _WIN32
#include <psapi.h>
#include <windows.h>
#else
#include <sys/resource.h>
#endif

namespace {

using namespace tarvik;
using tarvik::bench::median;
using tarvik::bench::milliseconds_of;

enum class Cells { Short, Event, EveryLong };

struct Run {
    int rows;
    Cells cells;
};

constexpr Run kRuns[] = {{1000, Cells::Event},
                         {5000, Cells::Event},
                         {10000, Cells::Event},
                         {10000, Cells::Short},
                         {10000, Cells::EveryLong}};
constexpr double kLinearLimit = 1.2;
constexpr double kWrappingLimit = 1.5;
constexpr int kRepetitions = 5;
constexpr int kRounds = 7;

double peak_memory_mib() {
#ifdef _WIN32
    PROCESS_MEMORY_COUNTERS counters{};
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
    return static_cast<double>(counters.PeakWorkingSetSize) / (1024.0 * 1024.0);
#else
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
#endif
}

// Whether row i holds the long text that an event has on every period-th row.
bool long_in(Cells cells, int i, int period) {
    return cells == Cells::EveryLong || (cells == Cells::Event && i % period == 0);
}

std::vector<ClassificationRow> rows_of(int count, Cells cells) {
    const QStringList settlements = {"Велико Търново", "Пловдив", "Стара Загора", "Русе"};
    const QStringList long_settlements = {
        "Горна Оряховица, община Горна Оряховица", "Велико Търново, област Велико Търново",
        "с. Ново Паничарево, община Созопол", "Стара Загора, кв. Железник"};
    const QStringList long_statuses = {
        "Извън контролно време (+00:12:30)",
        "Некласиран (липсва поне едно от 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, МФ14)"};
    std::vector<ClassificationRow> rows;
    rows.reserve(static_cast<size_t>(count));
    for (int i = 1; i <= count; ++i) {
        const QString name =
            long_in(cells, i, 10)
                ? QStringLiteral("Христиана-Александра Константинова-Попхристова %1").arg(i)
                : QStringLiteral("Участник%1 Петров").arg(i);
        const QString settlement = long_in(cells, i, 7)
                                       ? long_settlements.at(i % long_settlements.size())
                                       : settlements.at(i % settlements.size());
        const QString status = long_in(cells, i, 5) ? long_statuses.at(i % long_statuses.size())
                                                    : QStringLiteral("Класиран");
        const QString devices = cells == Cells::Short
                                    ? QStringLiteral("3/11 (1,2,МФ14)")
                                    : QStringLiteral("11/11 (1,2,3,4,5,6,7,8,9,10,МФ14)");
        rows.push_back({QString::number(i), QString::number(1000 + i), name, settlement, devices,
                        "01:02:03", "21М", status, "00:00:00", "01:02:03", false});
    }
    return rows;
}

void BM_ClassificationPdf(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const std::vector<ClassificationRow> rows = rows_of(count, static_cast<Cells>(state.range(1)));
    QTemporaryDir folder;
    const std::filesystem::path file = folder.filePath("classification.pdf").toStdString();
    for (auto _ : state) {
        PDFUtils::export_classification_pdf(file, rows, std::nullopt, "КЛАСИРАНЕ", "Маршрут 1",
                                            "<b>Генерирано на:</b> 15.12.2026");
    }
    state.SetItemsProcessed(state.iterations() * count);
    // Microseconds per row: the counter's rate is inverted, so it is given rows in millions.
    state.counters["us_per_row"] = benchmark::Counter(
        static_cast<double>(count) / 1e6,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["peak_MiB"] = peak_memory_mib();
    state.counters["file_KiB"] = static_cast<double>(std::filesystem::file_size(file)) / 1024.0;
}

BENCHMARK(BM_ClassificationPdf)
    ->ArgNames({"rows", "cells"})
    ->Args({1000, 1})
    ->Args({5000, 1})
    ->Args({10000, 1})
    ->Args({10000, 0})
    ->Args({10000, 2})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

// The pages laid out and not written: the table engine's own share of the report.
void BM_ClassificationLayout(benchmark::State& state) {
    const std::vector<ClassificationRow> rows =
        rows_of(static_cast<int>(state.range(0)), static_cast<Cells>(state.range(1)));
    const ReportLayouts layouts(PDFUtils::registered_fonts());
    for (auto _ : state) {
        benchmark::DoNotOptimize(layouts
                                     .classification(rows, std::nullopt, "КЛАСИРАНЕ", "Маршрут 1",
                                                     "<b>Генерирано на:</b> 15.12.2026", "")
                                     .layout());
    }
}

BENCHMARK(BM_ClassificationLayout)
    ->ArgNames({"rows", "cells"})
    ->Args({10000, 1})
    ->Args({10000, 0})
    ->Args({10000, 2})
    ->Unit(benchmark::kMillisecond);

const char* kind_of(Cells cells) {
    switch (cells) {
    case Cells::Short:
        return "short cells";
    case Cells::Event:
        return "event's cells";
    case Cells::EveryLong:
        return "every cell long";
    }
    return "";
}

QString name_of(const Run& run) {
    return QStringLiteral("%1 rows, %2").arg(run.rows).arg(kind_of(run.cells));
}

// Runs one configuration in a child process and reads its JSON report. Of the repetitions the
// fastest counts: the machine is shared, and other work only ever makes a run slower.
std::optional<nlohmann::json> run_alone(const QString& program, const Run& run) {
    QProcess child;
    child.start(program,
                {QStringLiteral("--benchmark_filter=BM_ClassificationPdf/rows:%1/cells:%2/")
                     .arg(run.rows)
                     .arg(static_cast<int>(run.cells)),
                 QStringLiteral("--benchmark_repetitions=%1").arg(kRepetitions),
                 QStringLiteral("--benchmark_format=json")});
    if (!child.waitForFinished(-1) || child.exitCode() != 0) {
        std::fprintf(stderr, "%s: the run failed\n%s\n", name_of(run).toUtf8().constData(),
                     child.readAllStandardError().constData());
        return std::nullopt;
    }
    const auto report =
        nlohmann::json::parse(child.readAllStandardOutput().toStdString(), nullptr, false);
    if (report.is_discarded()) {
        return std::nullopt;
    }
    std::optional<nlohmann::json> fastest;
    for (const nlohmann::json& result : report["benchmarks"]) {
        if (result.value("run_type", "") != "iteration") {
            continue;
        }
        if (!fastest ||
            result["us_per_row"].get<double>() < (*fastest)["us_per_row"].get<double>()) {
            fastest = result;
        }
    }
    return fastest;
}

void print_figure(const char* what, double ratio, double limit) {
    std::printf("%s: %.3f (target at most %.1f): %s\n", what, ratio, limit,
                ratio <= limit ? "met" : "NOT MET");
}

// The sizes' table: each run in its own process.
bool print_each_alone(const QString& program) {
    std::vector<nlohmann::json> results;
    for (const Run& run : kRuns) {
        auto result = run_alone(program, run);
        if (!result) {
            return false;
        }
        results.push_back(*result);
    }
    std::printf("%-28s %12s %12s %12s %10s\n", "run (fastest of 5)", "ms/report", "us/row",
                "peak MiB", "file KiB");
    for (size_t i = 0; i < results.size(); ++i) {
        const nlohmann::json& r = results[i];
        std::printf("%-28s %12.1f %12.2f %12.1f %10.0f\n", name_of(kRuns[i]).toUtf8().constData(),
                    r["real_time"].get<double>(), r["us_per_row"].get<double>(),
                    r["peak_MiB"].get<double>(), r["file_KiB"].get<double>());
    }
    return true;
}

// The figures: each round writes the event's 10,000 rows, the same rows with short cells, the
// 10,000 rows of every long cell and ten times the event's first 1,000 rows back to back, in
// turning order, so all of them see the same load of the shared machine; the figures are the
// medians of the rounds' own ratios.
void print_paired_figures() {
    const std::vector<ClassificationRow> event_rows = rows_of(10000, Cells::Event);
    const std::vector<ClassificationRow> short_rows = rows_of(10000, Cells::Short);
    const std::vector<ClassificationRow> every_long_rows = rows_of(10000, Cells::EveryLong);
    const std::vector<ClassificationRow> small_rows = rows_of(1000, Cells::Event);
    QTemporaryDir folder;
    const std::filesystem::path file = folder.filePath("classification.pdf").toStdString();
    const auto timed = [&file](const std::vector<ClassificationRow>& rows, int times = 1) {
        return milliseconds_of([&] {
            for (int i = 0; i < times; ++i) {
                PDFUtils::export_classification_pdf(file, rows, std::nullopt, "КЛАСИРАНЕ",
                                                    "Маршрут 1",
                                                    "<b>Генерирано на:</b> 15.12.2026");
            }
        });
    };
    // Ten reports of 1,000 rows hold as many rows as one of 10,000.
    const int small_runs = static_cast<int>(event_rows.size() / small_rows.size());
    std::vector<double> event_times, short_times, every_long_times, wrapping, worst, growth;
    for (int round = 0; round < kRounds; ++round) {
        double event_ms = 0, short_ms = 0, every_long_ms = 0, small_ms = 0;
        if (round % 2 == 0) {
            event_ms = timed(event_rows);
            short_ms = timed(short_rows);
            every_long_ms = timed(every_long_rows);
            small_ms = timed(small_rows, small_runs);
        } else {
            small_ms = timed(small_rows, small_runs);
            every_long_ms = timed(every_long_rows);
            short_ms = timed(short_rows);
            event_ms = timed(event_rows);
        }
        event_times.push_back(event_ms);
        short_times.push_back(short_ms);
        every_long_times.push_back(every_long_ms);
        wrapping.push_back(event_ms / short_ms);
        worst.push_back(every_long_ms / short_ms);
        growth.push_back(event_ms / small_ms);
    }
    std::printf("\nMedians of %d paired rounds, 10000 rows: event's cells %.1f ms, short cells "
                "%.1f ms, every cell long %.1f ms\n",
                kRounds, median(event_times), median(short_times), median(every_long_times));
    print_figure("10000 rows of the event's cells / of short cells", median(wrapping),
                 kWrappingLimit);
    print_figure("time per row at 10000 rows / at 1000 rows (event's cells)", median(growth),
                 kLinearLimit);
    std::printf("10000 rows of every cell long / of short cells: %.3f (no target)\n",
                median(worst));
}

void register_fonts() {
    // The face is found and registered once, before anything is timed; its console lines go to
    // the error stream so the report on standard output stays readable.
    Console::set_sink(
        [](const QString& line) { std::fprintf(stderr, "%s\n", line.toUtf8().constData()); });
    PDFUtils::register_cyrillic_fonts();
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    if (argc == 1) {
        if (!print_each_alone(QCoreApplication::applicationFilePath())) {
            return 1;
        }
        register_fonts();
        print_paired_figures();
        return 0;
    }
    register_fonts();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
