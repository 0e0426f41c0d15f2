#include "app/main_interface.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "base/console.h"
#include "config.h"
#include "gui/recording_pages.h"
#include "prompts_script.h"
#include "support/printers.h"
#include "support/temp_folder.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>

namespace tarvik {
namespace {

using test::ScriptedPrompts;
namespace fs = std::filesystem;

int thread_count() {
    return static_cast<int>(QDir(QStringLiteral("/proc/self/task"))
                                .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                                .size());
}

class RunApplicationTest : public ::testing::Test {
protected:
    RunApplicationTest() : config(folder / "base") {
        options.platform.system = QStringLiteral("linux");
        options.platform.environment = [](const char*) { return std::optional<QString>(); };
        options.platform.home = folder / "home";
        options.platform.working_folder = folder / "work";
        options.prompts = &prompts;
        options.screens = test::recording_screens(journal);
        options.config = &config;
    }

    fs::path table_config() const {
        return folder / "home" / ".config" / "tarvik" / "table_config.json";
    }

    QByteArray read_table_config() const {
        QFile file(path_to_qstring(table_config()));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    test::TempFolder folder;
    Config config;
    ScriptedPrompts prompts;
    test::Journal journal;
    StartupOptions options;
};

TEST_F(RunApplicationTest, StartsAndClosesCleanly) {
    // A stored size never changes the size at which the window opens.
    fs::create_directories(table_config().parent_path());
    QFile stored(path_to_qstring(table_config()));
    ASSERT_TRUE(stored.open(QIODevice::WriteOnly));
    stored.write(R"({"table_height": 20, "window_size": {"width": 700, "height": 500}})");
    stored.close();

    const int threads_before = thread_count();
    bool ran = false;
    options.on_running = [&](RFIDMainInterface& app, MainWindow& window) {
        ran = true;
        EXPECT_EQ(window.windowTitle(), QStringLiteral("🎯 Tarvik за Управление"));
        EXPECT_EQ(window.size(), QSize(1000, 600));
        EXPECT_TRUE(app.reading_thread_running());
        EXPECT_EQ(app.app_data_dir, folder / "home" / ".config" / "tarvik");
        EXPECT_EQ(app.current_size_label->text(), QStringLiteral("20"));
        // Two steps without saving: the close stores them.
        auto* up = app.settings_tab->findChild<QPushButton*>(QStringLiteral("btn_table_up"));
        up->click();
        up->click();
        window.resize(1010, 610);
        window.close();
    };
    ConsoleCapture console;
    EXPECT_EQ(run_application(options), 0);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(console.contains(QStringLiteral("✅ Tarvik стартира успешно")));
    EXPECT_TRUE(console.contains(QStringLiteral("📏 Размер на таблицата: 20 реда")));
    EXPECT_TRUE(prompts.calls().empty());
    const QByteArray saved = read_table_config();
    EXPECT_TRUE(saved.contains("\"table_height\": 24")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("\"width\": 1010")) << saved.toStdString();
    // A helper thread of the toolkit may take a moment to end on a loaded machine.
    test::wait_until([&] { return thread_count() == threads_before; });
    EXPECT_EQ(thread_count(), threads_before);
}

TEST_F(RunApplicationTest, StartUpMakesTheDataAndExportFoldersFirst) {
    const std::vector<fs::path> folders = {config.BACKUPS_DIR,    config.DATABASE_DIR,
                                           config.ARCHIVES_DIR,   config.USER_PROFILES_DIR,
                                           config.USER_LISTS_DIR, config.PDF_EXPORTS_DIR,
                                           config.TXT_EXPORTS_DIR};
    for (const fs::path& folder : folders) {
        fs::remove_all(folder);
    }
    options.on_running = [](RFIDMainInterface&, MainWindow& window) { window.close(); };
    ConsoleCapture console;
    EXPECT_EQ(run_application(options), 0);
    for (const fs::path& folder : folders) {
        EXPECT_TRUE(fs::is_directory(folder)) << folder;
    }
    ASSERT_FALSE(console.lines().isEmpty());
    EXPECT_EQ(console.lines().constFirst(),
              QStringLiteral("✅ Всички директории са създадени/проверени"));
    EXPECT_EQ(console.lines().count(QStringLiteral("✅ Всички директории са създадени/проверени")),
              1);
}

TEST_F(RunApplicationTest, AFolderThatCannotBeMadeIsReportedAndTheStartGoesOn) {
    // A file where the PDF exports folder should be.
    fs::remove_all(config.PDF_EXPORTS_DIR);
    QFile blocker(path_to_qstring(config.PDF_EXPORTS_DIR));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    bool ran = false;
    options.on_running = [&](RFIDMainInterface&, MainWindow& window) {
        ran = true;
        window.close();
    };
    ConsoleCapture console;
    EXPECT_EQ(run_application(options), 0);
    EXPECT_TRUE(ran);
    ASSERT_FALSE(console.lines().isEmpty());
    EXPECT_TRUE(console.lines().constFirst().startsWith(QStringLiteral(
        "⚠️ Грешка при създаване на директории: ")))
        << console.lines().constFirst().toStdString();
    EXPECT_FALSE(console.contains(QStringLiteral("✅ Всички директории са създадени/проверени")));
    EXPECT_TRUE(console.contains(QStringLiteral("✅ Tarvik стартира успешно")));
    EXPECT_TRUE(prompts.calls().empty());
}

TEST_F(RunApplicationTest, StartupFailureShowsTheCriticalBoxAndExitsOne) {
    // A file where the home folder should be: the per-user folder cannot be made.
    QFile blocker(path_to_qstring(folder / "home"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    bool ran = false;
    options.on_running = [&](RFIDMainInterface&, MainWindow&) { ran = true; };

    ConsoleCapture console;
    EXPECT_EQ(run_application(options), 1);
    EXPECT_FALSE(ran);
    ASSERT_EQ(prompts.calls().size(), 1u);
    const ScriptedPrompts::Call& box = prompts.calls().front();
    EXPECT_EQ(box.kind, ScriptedPrompts::Kind::Error);
    EXPECT_EQ(box.title, QStringLiteral("Критична грешка"));
    EXPECT_TRUE(box.text.startsWith(QStringLiteral("Приложението не може да стартира:\n\n")));
    EXPECT_TRUE(box.text.endsWith(
        QStringLiteral("\n\nМоля, проверете дали всички необходими файлове са налице.")));
    // The folder check comes before the guarded steps; the failure is the first line after it.
    ASSERT_GE(console.lines().size(), 2);
    EXPECT_EQ(console.lines().at(0), QStringLiteral("✅ Всички директории са създадени/проверени"));
    EXPECT_TRUE(
        console.lines().at(1).startsWith(QStringLiteral("Критична грешка при стартиране: ")));

    // When even the box cannot be shown, the Enter prompt is printed and never waits here
    // (standard input is no terminal under the test runner).
    prompts.clear();
    prompts.fail_boxes();
    console.clear();
    EXPECT_EQ(run_application(options), 1);
    EXPECT_EQ(console.lines().constLast(), QStringLiteral("Натиснете Enter за изход..."));
}

TEST_F(RunApplicationTest, InterruptionFromTheConsoleReachesTheGlobalHook) {
    options.on_running = [](RFIDMainInterface&, MainWindow&) { std::raise(SIGINT); };
    EXPECT_EQ(run_application(options), 1);
    const fs::path log = folder / "home" / ".config" / "tarvik" / "error.log";
    QFile file(path_to_qstring(log));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()),
              "\n" + QString(50, QLatin1Char('=')) + "\nГрешка: KeyboardInterrupt: \n\n");
    EXPECT_EQ(prompts.summary(),
              QStringList{"error: Грешка в приложението / Възникна неочаквана грешка:\n\n\n\n"
                          "Грешката е записана във файл: " +
                          path_to_qstring(log)});
}

TEST_F(RunApplicationTest, StoreThatCannotOpenTakesTheCriticalExit) {
    // A folder where the database file should be.
    fs::create_directories(config.DATABASE_PATH);
    ConsoleCapture console;
    EXPECT_EQ(run_application(options), 1);
    ASSERT_EQ(prompts.calls().size(), 1u);
    EXPECT_EQ(prompts.calls().front().title, QStringLiteral("Критична грешка"));
}

} // namespace
} // namespace tarvik
