// The registration screen with a big event's participants.
//
// 1. Refresh: the screen's participants table reloaded (the store read, the model reset and one
//    processed event, the view shown offscreen) against reading the same rows with
//    get_all_users, with 1,000 and with 10,000 participants, in paired rounds that alternate
//    which side runs first. Figures: refresh / read at each size (ratio of the medians) and how
//    that ratio grows from 1,000 to 10,000.
// 2. Start-up: the program started on a store of 10,000 participants (the registration table
//    filled by its constructor) against an empty Qt window with a five-page tab widget, both
//    timed from the moment the process is started to its first idle event loop after the window
//    is shown (the child reports it; its shutdown is not counted), in paired runs (alternating
//    order). Also timed, for scale: the program on a store without participants, and the empty
//    window with the real registration screen as its second page over the 10,000 participants
//    (what the screen itself adds to a start). Figures: wall time and peak memory (maximum resident
//    set) of each, and the ratios of the wall-time medians (program against the empty window, and
//    against the program without participants).
//
//   bench_registration            runs both and prints the figures
//   bench_registration program BASE_FOLDER | screen BASE_FOLDER | empty
//                                  (one start-up run, used by the above)

#include "app/main_interface.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "base/console.h"
#include "config.h"
#include "database/db_manager.h"
#include "gui/common/app_interface.h"
#include "gui/common/deferred_calls.h"
#include "gui/common/prompts.h"
#include "gui/registration/registration_tab.h"
#include "gui/registration/users_table_model.h"
#include "gui/screen_factory.h"
#include "support/bench_app.h"
#include "support/paired_timing.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <sys/resource.h>
#include <time.h>
#include <vector>

namespace {

using tarvik::bench::BenchApp;
using tarvik::bench::median;
using tarvik::bench::milliseconds_of;

using namespace tarvik;

constexpr int kRounds = 15;
constexpr int kStartRuns = 9;
constexpr int kStartParticipants = 10000;

// Participants as a saved list would bring them: one transaction for all.
void fill(DatabaseManager& db, int participants) {
    DbRows entries;
    entries.reserve(static_cast<std::size_t>(participants));
    for (int n = 0; n < participants; ++n) {
        entries.push_back(DbRow{
            {"card_uid",
             QStringLiteral("%1").arg(0x04A10000 + n, 8, 16, QLatin1Char('0')).toUpper()},
            {"name", "Иван"},
            {"surname", n % 3 == 0 ? "Георгиев" : ""},
            {"family", QStringLiteral("Петров%1").arg(n % 97)},
            {"gender", n % 2 == 0 ? "Мъж" : "Жена"},
            {"age_group", n % 12 + 1},
            {"settlement", Config::DEFAULT_SETTLEMENTS.at(n % Config::DEFAULT_SETTLEMENTS.size())},
            {"start_number", n},
            {"registration_date", QStringLiteral("2026-12-%1 %2:%3:00")
                                      .arg(n % 28 + 1, 2, 10, QLatin1Char('0'))
                                      .arg(n % 24, 2, 10, QLatin1Char('0'))
                                      .arg(n % 60, 2, 10, QLatin1Char('0'))}});
    }
    const WriteResult filled = db.replace_participants(entries);
    if (!filled.ok) {
        std::fprintf(stderr, "filling the store failed: %s\n", qUtf8Printable(filled.error));
        std::exit(1);
    }
}

// The process's own peak resident memory. VmHWM starts anew at exec, where getrusage would
// count the parent's image that the child was forked from.
long peak_kilobytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:")) {
                return line.mid(6).trimmed().split(' ').constFirst().toLong();
            }
        }
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

std::int64_t monotonic_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// What a start-up run reports when its event loop first idles: the time since the parent
// started it (the parent's clock reading comes in TARVIK_BENCH_T0), its peak memory and the
// participants table's rows.
void report_idle(int rows) {
    const std::int64_t started = qEnvironmentVariable("TARVIK_BENCH_T0").toLongLong();
    std::printf("%.3f %ld %d\n", static_cast<double>(monotonic_ns() - started) / 1e6,
                peak_kilobytes(), rows);
    std::fflush(stdout);
}

struct RefreshFigures {
    double read_ms;
    double refresh_ms;
    double ratio;
};

RefreshFigures refresh_figures(int participants) {
    QTemporaryDir folder;
    const Config config(std::filesystem::path(folder.path().toStdString()));
    DatabaseManager db(config);
    fill(db, participants);
    WidgetPrompts prompts;
    TimerDeferredCalls deferred;
    QMainWindow window;
    BenchApp app(&window, config, prompts, db, deferred);
    auto* tab = new RegistrationTab(&window, app);
    window.setCentralWidget(tab);
    window.resize(1000, 800);
    window.show();
    QApplication::processEvents();

    const auto read = [&] {
        if (db.get_all_users().size() != static_cast<std::size_t>(participants)) {
            std::fprintf(stderr, "unexpected row count\n");
        }
    };
    const auto refresh = [&] {
        tab->refresh_users();
        QApplication::processEvents();
    };
    std::vector<double> reads, refreshes;
    for (int round = 0; round < kRounds; ++round) {
        if (round % 2 == 0) {
            reads.push_back(milliseconds_of(read));
            refreshes.push_back(milliseconds_of(refresh));
        } else {
            refreshes.push_back(milliseconds_of(refresh));
            reads.push_back(milliseconds_of(read));
        }
    }
    if (tab->users_model->rowCount() != participants) {
        std::fprintf(stderr, "the table holds %d rows\n", tab->users_model->rowCount());
    }
    const double read_ms = median(reads);
    const double refresh_ms = median(refreshes);
    return {read_ms, refresh_ms, refresh_ms / read_ms};
}

// --- start-up runs (child processes) ---------------------------------------------------------

int run_program(int argc, char** argv) {
    QApplication application(argc, argv);
    Console::set_sink([](const QString&) {});
    const Config config(qstring_to_path(QString::fromLocal8Bit(argv[2])));
    WidgetPrompts prompts;
    StartupOptions options;
    options.platform = PlatformInfo::current();
    options.prompts = &prompts;
    options.screens = default_screens();
    options.config = &config;
    int rows = -1;
    options.on_running = [&](RFIDMainInterface& app, MainWindow& window) {
        if (auto* tab = dynamic_cast<RegistrationTab*>(app.registration_tab)) {
            rows = tab->users_model->rowCount();
        }
        report_idle(rows);
        window.close();
    };
    return run_application(options);
}

// The same window as run_empty, its registration page the real screen over the store.
int run_screen(int argc, char** argv) {
    QApplication application(argc, argv);
    Console::set_sink([](const QString&) {});
    const Config config(qstring_to_path(QString::fromLocal8Bit(argv[2])));
    DatabaseManager db(config);
    WidgetPrompts prompts;
    TimerDeferredCalls deferred;
    QMainWindow window;
    BenchApp app(&window, config, prompts, db, deferred);
    auto* notebook = new QTabWidget(&window);
    app.notebook = notebook;
    auto* tab = new RegistrationTab(notebook, app);
    for (const char* title : {"COM", "Регистрация", "Старт", "Класиране", "Настройки"}) {
        notebook->addTab(notebook->count() == 1 ? tab : new QWidget(notebook),
                         QString::fromUtf8(title));
    }
    notebook->setCurrentIndex(1);
    window.setCentralWidget(notebook);
    window.resize(1000, 600);
    window.show();
    QTimer::singleShot(0, &window, [tab] {
        report_idle(tab->users_model->rowCount());
        QApplication::quit();
    });
    return QApplication::exec();
}

int run_empty(int argc, char** argv) {
    QApplication application(argc, argv);
    QMainWindow window;
    auto* notebook = new QTabWidget(&window);
    for (const char* title : {"COM", "Регистрация", "Старт", "Класиране", "Настройки"}) {
        notebook->addTab(new QWidget(notebook), QString::fromUtf8(title));
    }
    window.setCentralWidget(notebook);
    window.resize(1000, 600);
    window.show();
    QTimer::singleShot(0, &window, [] {
        report_idle(0);
        QApplication::quit();
    });
    return QApplication::exec();
}

struct StartRun {
    double wall_ms = 0;
    double peak_mb = 0;
    int rows = 0;
};

StartRun start_once(const QString& program, const QStringList& arguments,
                    QProcessEnvironment environment) {
    QProcess child;
    environment.insert(QStringLiteral("TARVIK_BENCH_T0"), QString::number(monotonic_ns()));
    child.setProcessEnvironment(environment);
    child.start(program, arguments);
    child.waitForFinished(120000);
    StartRun run;
    // The last line of the child's output holds its figures.
    const QStringList figures = QString::fromLocal8Bit(child.readAllStandardOutput())
                                    .trimmed()
                                    .split(QLatin1Char('\n'))
                                    .constLast()
                                    .split(QLatin1Char(' '));
    if (child.exitCode() != 0 || figures.size() != 3) {
        std::fprintf(stderr, "start-up run failed: %s\n",
                     qUtf8Printable(QString::fromLocal8Bit(child.readAllStandardError())));
        return run;
    }
    run.wall_ms = figures[0].toDouble();
    run.peak_mb = figures[1].toDouble() / 1024.0;
    run.rows = figures[2].toInt();
    return run;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && QByteArray(argv[1]) == "program") {
        return run_program(argc, argv);
    }
    if (argc == 3 && QByteArray(argv[1]) == "screen") {
        return run_screen(argc, argv);
    }
    if (argc == 2 && QByteArray(argv[1]) == "empty") {
        return run_empty(argc, argv);
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    Console::set_sink([](const QString&) {});

    const RefreshFigures small = refresh_figures(1000);
    const RefreshFigures big = refresh_figures(10000);
    std::printf("participants table refresh, %d paired rounds (medians)\n", kRounds);
    for (const auto& [count, figures] : {std::pair{1000, small}, std::pair{10000, big}}) {
        std::printf("  %6d participants: read %8.2f ms, refresh %8.2f ms, refresh/read %5.2f\n",
                    count, figures.read_ms, figures.refresh_ms, figures.ratio);
    }
    std::printf("  refresh/read at 10,000 against 1,000: %5.2f (target at most 1.2)\n",
                big.ratio / small.ratio);
    std::printf("  refresh/read at 10,000: %5.2f (target at most 3)\n", big.ratio);

    QTemporaryDir base;
    QTemporaryDir bare; // the program on a store without participants, for scale
    QTemporaryDir home;
    {
        const Config config(std::filesystem::path(base.path().toStdString()));
        DatabaseManager db(config);
        fill(db, kStartParticipants);
        const Config bare_config(std::filesystem::path(bare.path().toStdString()));
        DatabaseManager bare_db(bare_config);
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const QString self = QApplication::applicationFilePath();
    std::vector<double> program_ms, empty_ms, bare_ms, screen_ms, program_mb, empty_mb, bare_mb,
        screen_mb;
    int rows = 0;
    for (int run = 0; run < kStartRuns; ++run) {
        StartRun program, empty, bare_program, screen;
        const auto start_program = [&] {
            program = start_once(self, {QStringLiteral("program"), base.path()}, environment);
        };
        const auto start_empty = [&] {
            empty = start_once(self, {QStringLiteral("empty")}, environment);
        };
        const auto start_screen = [&] {
            screen = start_once(self, {QStringLiteral("screen"), base.path()}, environment);
        };
        if (run % 2 == 0) {
            start_program();
            start_empty();
            start_screen();
        } else {
            start_screen();
            start_empty();
            start_program();
        }
        bare_program = start_once(self, {QStringLiteral("program"), bare.path()}, environment);
        program_ms.push_back(program.wall_ms);
        empty_ms.push_back(empty.wall_ms);
        bare_ms.push_back(bare_program.wall_ms);
        program_mb.push_back(program.peak_mb);
        empty_mb.push_back(empty.peak_mb);
        bare_mb.push_back(bare_program.peak_mb);
        screen_ms.push_back(screen.wall_ms);
        screen_mb.push_back(screen.peak_mb);
        rows = program.rows;
    }
    std::printf("start-up to the first idle event loop, %d paired runs (medians)\n", kStartRuns);
    std::printf("  program, %d participants (table rows %d): %8.1f ms, peak %6.1f MB\n",
                kStartParticipants, rows, median(program_ms), median(program_mb));
    std::printf("  empty window with five tabs:            %8.1f ms, peak %6.1f MB\n",
                median(empty_ms), median(empty_mb));
    std::printf("  (program without participants:          %8.1f ms, peak %6.1f MB)\n",
                median(bare_ms), median(bare_mb));
    std::printf("  the window above, its registration page the screen over the same store:\n"
                "                                          %8.1f ms, peak %6.1f MB\n",
                median(screen_ms), median(screen_mb));
    std::printf("  program / empty wall time: %5.2f (target at most 3)\n",
                median(program_ms) / median(empty_ms));
    std::printf("  screen window / empty wall time: %5.2f (target at most 3)\n",
                median(screen_ms) / median(empty_ms));
    // The start checks every page of the database: a bigger store may cost it little.
    std::printf("  program / program without participants wall time: %5.2f (target at most 1.5)\n",
                median(program_ms) / median(bare_ms));
    return 0;
}
