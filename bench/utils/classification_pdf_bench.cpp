// The classification PDF at 1,000, 5,000 and 10,000 rows. Run without arguments, the program
// starts itself once per size, so each size has a process (and a peak memory) of its own, and
// prints the time per row of each size as a ratio of the 1,000-row time. The cost should grow
// linearly with the rows: at 10,000 rows at most 1.2 times the time per row at 1,000.

#include "utils/console.h"
#include "utils/pdf_utils.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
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

constexpr int kSizes[] = {1000, 5000, 10000};
constexpr double kLinearLimit = 1.2;
constexpr int kRepetitions = 5;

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

std::vector<ClassificationRow> rows_of(int count) {
    const QStringList settlements = {"Велико Търново", "Пловдив", "Стара Загора", "Русе"};
    std::vector<ClassificationRow> rows;
    rows.reserve(static_cast<size_t>(count));
    for (int i = 1; i <= count; ++i) {
        const bool full = i % 3 == 0;
        rows.push_back({QString::number(i), QString::number(1000 + i),
                        QStringLiteral("Участник%1 Петров-Иванов").arg(i),
                        settlements.at(i % settlements.size()),
                        full ? "11/11 (1,2,3,4,5,6,7,8,9,10,МФ14)" : "3/11 (1,2,МФ14)", "01:02:03",
                        "21М", i % 5 == 0 ? "Извън контролно време (+00:12:30)" : "Класиран",
                        "00:00:00", "01:02:03", false});
    }
    return rows;
}

void BM_ClassificationPdf(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const std::vector<ClassificationRow> rows = rows_of(count);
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
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

// Runs one size in a child process and reads its JSON report. Of the repetitions the fastest
// counts: the machine is shared, and other work only ever makes a run slower.
std::optional<nlohmann::json> run_size(const QString& program, int rows) {
    QProcess child;
    child.start(program, {QStringLiteral("--benchmark_filter=BM_ClassificationPdf/%1/").arg(rows),
                          QStringLiteral("--benchmark_repetitions=%1").arg(kRepetitions),
                          QStringLiteral("--benchmark_format=json")});
    if (!child.waitForFinished(-1) || child.exitCode() != 0) {
        std::fprintf(stderr, "%d rows: the run failed\n%s\n", rows,
                     child.readAllStandardError().constData());
        return std::nullopt;
    }
    const auto report =
        nlohmann::json::parse(child.readAllStandardOutput().toStdString(), nullptr, false);
    if (report.is_discarded()) {
        return std::nullopt;
    }
    std::optional<nlohmann::json> fastest;
    for (const nlohmann::json& run : report["benchmarks"]) {
        if (run.value("run_type", "") != "iteration") {
            continue;
        }
        if (!fastest || run["us_per_row"].get<double>() < (*fastest)["us_per_row"].get<double>()) {
            fastest = run;
        }
    }
    return fastest;
}

int run_each_size_alone(const QString& program) {
    std::map<int, nlohmann::json> results;
    for (int rows : kSizes) {
        auto result = run_size(program, rows);
        if (!result) {
            return 1;
        }
        results[rows] = *result;
    }
    const double baseline = results[kSizes[0]]["us_per_row"].get<double>();
    std::printf("%8s %12s %12s %14s %12s %10s\n", "rows", "ms/report", "us/row", "ratio to 1000",
                "peak MiB", "file KiB");
    for (int rows : kSizes) {
        const nlohmann::json& r = results[rows];
        std::printf("%8d %12.1f %12.2f %14.3f %12.1f %10.0f\n", rows, r["real_time"].get<double>(),
                    r["us_per_row"].get<double>(), r["us_per_row"].get<double>() / baseline,
                    r["peak_MiB"].get<double>(), r["file_KiB"].get<double>());
    }
    const double ratio = results[kSizes[2]]["us_per_row"].get<double>() / baseline;
    std::printf("time per row at 10000 rows / at 1000 rows: %.3f (target at most %.1f): %s\n",
                ratio, kLinearLimit, ratio <= kLinearLimit ? "met" : "NOT MET");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    if (argc == 1) {
        return run_each_size_alone(QCoreApplication::applicationFilePath());
    }
    // The face is found and registered once, before anything is timed; its console lines go to
    // the error stream so the report on standard output stays readable.
    Console::set_sink(
        [](const QString& line) { std::fprintf(stderr, "%s\n", line.toUtf8().constData()); });
    PDFUtils::register_cyrillic_fonts();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
