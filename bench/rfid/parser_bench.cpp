// Lines per second of the reader line parser over a mix of real reader lines, against a baseline
// that only splits the same lines at their colons. The line carries at most about 20 check-in
// lines per second, so the parser may cost up to 20 times the split.

#include "rfid/parser.h"

#include <QStringList>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>

namespace {

const QStringList& reader_lines() {
    static const QStringList lines = {
        "CARD_DETECTED:04A1B2C3",
        "CHECKIN_FULL:04A1B2C3:5:36125:30000000:7",
        "CHECKIN_FULL:04A1B2C3:15:41003:30004878:9:F",
        "CHECKIN:04A1B2C3:13:36000:S",
        "CHECKIN:04D7E8F9:3:37211:C",
        "WRITE_SUCCESS:04A1B2C3:14:39000",
        "READER_READY",
        "04 a1 b2 c3",
        "SYNC_HISTORY start",
        "CHECKIN_FULL:04D7E8F9:2:38017:30001990:5:C",
    };
    return lines;
}

void parse_lines(benchmark::State& state) {
    const QStringList& lines = reader_lines();
    for (auto _ : state) {
        for (const QString& line : lines) {
            benchmark::DoNotOptimize(tarvik::RFIDParser::parse_data(line));
        }
    }
    state.SetItemsProcessed(state.iterations() * lines.size());
}

void split_lines_baseline(benchmark::State& state) {
    const QStringList& lines = reader_lines();
    for (auto _ : state) {
        for (const QString& line : lines) {
            benchmark::DoNotOptimize(line.split(u':', Qt::KeepEmptyParts));
        }
    }
    state.SetItemsProcessed(state.iterations() * lines.size());
}

BENCHMARK(parse_lines);
BENCHMARK(split_lines_baseline);

// Keeps the lines-per-second figure of each benchmark so main can print their ratio.
class RateReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto rate = run.counters.find("items_per_second");
            if (rate != run.counters.end()) {
                rates[run.benchmark_name()] = rate->second.value;
            }
        }
    }
    std::map<std::string, double> rates;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double parse = reporter.rates["parse_lines"];
    const double split = reporter.rates["split_lines_baseline"];
    if (parse > 0 && split > 0) {
        const double ratio = split / parse;
        std::printf("parse_data: %.0f lines/s; split at colons: %.0f lines/s; ratio %.1f (target "
                    "at most 20: %s)\n",
                    parse, split, ratio, ratio <= 20 ? "met" : "NOT met");
    }
    benchmark::Shutdown();
    return 0;
}
