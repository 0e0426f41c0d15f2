// The start screen's refresh against a baseline, in the same run and on the same database: the
// baseline reads the stored groups and parses every participants array; the refresh also builds
// the table's lines with their labels, resets the model, fits the columns and lets the shown
// view (offscreen) process one event. 1,250 groups of 8 participants, as the automatic grouping
// forms them from 10,000. The figure is the median of paired rounds' ratios.

#include "base/console.h"
#include "config.h"
#include "database/db_manager.h"
#include "gui/common/app_interface.h"
#include "gui/common/deferred_calls.h"
#include "gui/common/prompts.h"
#include "gui/start/start_group_table_model.h"
#include "gui/start/start_tab.h"
#include "start_groups/start_allocation.h"
#include "start_groups/start_group_participant.h"
#include "start_groups/stored_start_group.h"
#include "support/bench_app.h"
#include "support/paired_timing.h"

#include <QApplication>
#include <QMainWindow>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

using tarvik::bench::BenchApp;
using tarvik::bench::median;
using tarvik::bench::milliseconds_of;

using namespace tarvik;

constexpr int kParticipants = 10000;
constexpr int kRounds = 9;

// 10,000 participants whose ages run 1 to 12, grouped once: 1,250 groups of 8.
void fill(DatabaseManager& db) {
    DbRows entries;
    for (int n = 0; n < kParticipants; ++n) {
        entries.push_back(DbRow{
            {"card_uid", QStringLiteral("CARD%1").arg(n, 6, 10, QLatin1Char('0'))},
            {"name", "Иван"},
            {"surname", ""},
            {"family", QStringLiteral("Петров%1").arg(n % 97)},
            {"gender", n % 2 == 0 ? "Мъж" : "Жена"},
            {"age_group", n % 12 + 1},
            {"settlement", Config::DEFAULT_SETTLEMENTS.at(n % Config::DEFAULT_SETTLEMENTS.size())},
            {"start_number", n % 50 == 0 ? DbValue() : DbValue(n + 1)},
            {"registration_date", "2026-06-01 08:00:00"}});
    }
    const WriteResult filled = db.replace_participants(entries);
    if (!filled.ok) {
        std::fprintf(stderr, "filling the store failed: %s\n", qUtf8Printable(filled.error));
        std::exit(1);
    }
    run_auto_grouping(db, "09:00", 60);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    Console::set_sink([](const QString&) {});
    QTemporaryDir folder;
    const Config config(std::filesystem::path(folder.path().toStdString()));
    DatabaseManager db(config);
    fill(db);
    WidgetPrompts prompts;
    TimerDeferredCalls deferred;
    QMainWindow window;
    BenchApp app(&window, config, prompts, db, deferred);
    auto* tab = new StartTab(&window, app);
    window.setCentralWidget(tab);
    window.resize(1000, 600);
    window.show();
    QApplication::processEvents();

    const auto baseline = [&] {
        const DbRows rows = db.get_all_start_groups();
        std::size_t entries = 0;
        for (const DbRow& row : rows) {
            entries += parse_participants(row.value(QStringLiteral("participants"))).size();
        }
        benchmark::DoNotOptimize(entries);
    };
    const auto refresh = [&] {
        tab->refresh_start_groups();
        QApplication::processEvents();
    };
    std::vector<double> base_times, refresh_times, ratios;
    for (int round = 0; round < kRounds; ++round) {
        double base = 0;
        double shown = 0;
        if (round % 2 == 0) {
            base = milliseconds_of(baseline);
            shown = milliseconds_of(refresh);
        } else {
            shown = milliseconds_of(refresh);
            base = milliseconds_of(baseline);
        }
        base_times.push_back(base);
        refresh_times.push_back(shown);
        ratios.push_back(shown / base);
    }
    const double ratio = median(ratios);
    std::printf(
        "Start screen refresh, %d groups of 8, medians of %d paired rounds: refresh %.1f ms, "
        "read and parse %.1f ms, ratio %.2f (target at most 3: %s); %d table lines\n",
        static_cast<int>(db.get_all_start_groups().size()), kRounds, median(refresh_times),
        median(base_times), ratio, ratio <= 3.0 ? "met" : "NOT met", tab->start_model->rowCount());
    std::fflush(stdout);
    return 0;
}
