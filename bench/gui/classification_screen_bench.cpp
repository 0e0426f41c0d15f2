// The classification screen with a big event: the run as the screen's button makes it (the
// store read, the classification, both tables filled, the view shown offscreen and its events
// processed) against the run alone (ClassificationRun::run, the same read and classification
// without the tables), on stores of 1,000 and 10,000 participants with 13 check-ins each.
//
// Paired rounds: each round times the run alone and the screen's run at 10,000 and ten screen
// runs at 1,000 back to back, in turning order, so all three see the same load of the shared
// machine. Figures (medians of the rounds' own ratios):
//   ratio  = screen run at 10,000 / run alone at 10,000            (target at most 1.5)
//   growth = screen run at 10,000 / ten screen runs at 1,000       (target at most 1.2), which is
//            the cost per participant at 10,000 over that at 1,000.
// Run with QT_QPA_PLATFORM=offscreen.

#include "base/console.h"
#include "classification/classification_run.h"
#include "config.h"
#include "database/db_manager.h"
#include "gui/classification/classification_tab.h"
#include "gui/classification/results_table_model.h"
#include "gui/common/app_interface.h"
#include "gui/common/deferred_calls.h"
#include "gui/common/prompts.h"
#include "support/bench_app.h"
#include "support/paired_timing.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QTemporaryDir>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

using tarvik::bench::BenchApp;
using tarvik::bench::median;
using tarvik::bench::milliseconds_of;

using namespace tarvik;

constexpr int kSmall = 1000;
constexpr int kLarge = 10000;
constexpr int kRounds = 11;
// The course order of the longest default route: 13 check-ins for a full run.
constexpr int kCourse[] = {13, 1, 2, 3, 4, 5, 14, 6, 7, 8, 9, 10, 15};

// Boxes that nobody answers: the summary box of a run is only counted.
class SilentPrompts final : public Prompts {
public:
    void information(QWidget*, const QString&, const QString&) override { ++boxes; }
    void warning(QWidget*, const QString&, const QString&) override { ++boxes; }
    void error(QWidget*, const QString&, const QString& text) override {
        std::fprintf(stderr, "error box: %s\n", qUtf8Printable(text));
    }
    bool ask_yes_no(QWidget*, const QString&, const QString&) override { return false; }
    int error_with_choices(QWidget*, const QString&, const QString& text,
                           const QStringList& buttons) override {
        std::fprintf(stderr, "error box: %s\n", qUtf8Printable(text));
        return static_cast<int>(buttons.size()) - 1;
    }
    std::optional<QString> ask_text(QWidget*, const QString&, const QString&) override {
        return std::nullopt;
    }
    std::optional<int> ask_integer(QWidget*, const QString&, const QString&, int, int,
                                   int) override {
        return std::nullopt;
    }
    std::optional<std::filesystem::path> open_file(QWidget*, const QString&,
                                                   const std::filesystem::path&,
                                                   const std::vector<FileType>&) override {
        return std::nullopt;
    }
    std::optional<std::filesystem::path> save_file(QWidget*, const QString&,
                                                   const std::filesystem::path&, const QString&,
                                                   const QString&,
                                                   const std::vector<FileType>&) override {
        return std::nullopt;
    }
    int boxes = 0;
};

// One event with its store and its screen, shown offscreen.
struct Event {
    explicit Event(int participants)
        : config(std::filesystem::path(folder.path().toStdString())),
          db(std::make_unique<DatabaseManager>(config)) {
        db->close();
        fill(participants);
        db->reconnect();
        app = std::make_unique<BenchApp>(&window, config, prompts, *db, deferred);
        tab = new ClassificationTab(&window, *app);
        window.setCentralWidget(tab);
        window.resize(1400, 900);
        window.show();
        QApplication::processEvents();
    }

    // Participants over the default settlements, both genders and all age groups, 13 check-ins
    // each with times that give every status and many ties.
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
            const std::string card =
                QStringLiteral("CARD%1").arg(n, 6, 10, QLatin1Char('0')).toStdString();
            user.bind(1, card);
            user.bind(2, QStringLiteral("Петров%1").arg(n % 97).toStdString());
            user.bind(3, n % 2 == 0 ? "Мъж" : "Жена");
            user.bind(4, n % 12 + 1);
            user.bind(5, settlements.at(n % settlements.size()).toStdString());
            user.bind(6, n);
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

    void choose_mode(const QString& mode) {
        classification_by().setCurrentText(mode);
        request.mode = mode;
    }
    QComboBox& classification_by() { return *tab->classification_by; }

    // The screen's run button, until the view has handled what the run posted.
    void screen_run() {
        tab->run_classification();
        QApplication::processEvents();
    }
    void run_alone() {
        ClassificationRun::Report report = run.run(request);
        if (report.kind != ClassificationRun::Kind::Completed) {
            std::fprintf(stderr, "the run did not complete\n");
        }
    }

    QTemporaryDir folder;
    Config config;
    std::unique_ptr<DatabaseManager> db;
    SilentPrompts prompts;
    TimerDeferredCalls deferred;
    QMainWindow window;
    std::unique_ptr<BenchApp> app;
    ClassificationTab* tab = nullptr;
    ClassificationRun run{*db};
    ClassificationRequest request;
};

void print_figures(Event& large, Event& small, const QString& mode, const char* label) {
    large.choose_mode(mode);
    small.choose_mode(mode);
    // Warm both sides once before timing.
    large.run_alone();
    large.screen_run();
    small.screen_run();
    const auto ten_small_runs = [&] {
        for (int i = 0; i < kLarge / kSmall; ++i) {
            small.screen_run();
        }
    };
    std::vector<double> alone_times, screen_times, small_times, ratios, growths;
    for (int round = 0; round < kRounds; ++round) {
        double alone = 0, screen = 0, small_total = 0;
        if (round % 2 == 0) {
            alone = milliseconds_of([&] { large.run_alone(); });
            screen = milliseconds_of([&] { large.screen_run(); });
            small_total = milliseconds_of(ten_small_runs);
        } else {
            small_total = milliseconds_of(ten_small_runs);
            screen = milliseconds_of([&] { large.screen_run(); });
            alone = milliseconds_of([&] { large.run_alone(); });
        }
        alone_times.push_back(alone);
        screen_times.push_back(screen);
        small_times.push_back(small_total / (kLarge / kSmall));
        ratios.push_back(screen / alone);
        growths.push_back(screen / small_total);
    }
    if (large.tab->results_model->rowCount() < kLarge) {
        std::fprintf(stderr, "the results table holds %d lines\n",
                     large.tab->results_model->rowCount());
    }
    const double ratio = median(ratios);
    const double growth = median(growths);
    std::printf("%-14s screen run %8.2f ms, run alone %8.2f ms at %d: ratio %.2f (target at most "
                "1.5: %s); screen run per participant %.2f us at %d, %.2f us at %d: growth %.2f "
                "(target at most 1.2: %s)\n",
                label, median(screen_times), median(alone_times), kLarge, ratio,
                ratio <= 1.5 ? "met" : "NOT met", median(small_times) * 1000.0 / kSmall, kSmall,
                median(screen_times) * 1000.0 / kLarge, kLarge, growth,
                growth <= 1.2 ? "met" : "NOT met");
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    Console::set_sink([](const QString&) {});
    Event small(kSmall);
    Event large(kLarge);
    std::printf("Medians of %d paired rounds, 13 check-ins per participant:\n", kRounds);
    print_figures(large, small, QStringLiteral("Общо класиране"), "overall");
    print_figures(large, small, QStringLiteral("Класиране по селища"), "by settlement");
    return 0;
}
