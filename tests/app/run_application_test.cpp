#include "app/main_interface.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "base/console.h"
#include "config.h"
#include "database/db_manager.h"
#include "gui/recording_pages.h"
#include "prompts_script.h"
#include "support/full_disk.h"
#include "support/printers.h"
#include "support/small_tmpfs.h"
#include "support/store_faults.h"
#include "support/temp_folder.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLockFile>
#include <QMessageBox>
#include <QPushButton>
#include <QSysInfo>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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

// The toolkit's standard buttons read Bulgarian in the program's boxes, from the start's first
// box on, and its English is back once the run has ended.
TEST_F(RunApplicationTest, TheToolkitsButtonsReadBulgarianWhileTheProgramRuns) {
    const auto yes_and_cancel = [] {
        const QMessageBox box(QMessageBox::Question, QStringLiteral("Потвърждение"),
                              QStringLiteral("Продължаване?"),
                              QMessageBox::Yes | QMessageBox::Cancel);
        return QStringList{box.button(QMessageBox::Yes)->text().remove(QLatin1Char('&')),
                           box.button(QMessageBox::Cancel)->text().remove(QLatin1Char('&'))};
    };
    QStringList while_running;
    options.on_running = [&](RFIDMainInterface&, MainWindow& window) {
        while_running = yes_and_cancel();
        window.close();
    };
    EXPECT_EQ(run_application(options), 0);
    EXPECT_EQ(while_running, (QStringList{"Да", "Отказ"}));
    EXPECT_EQ(yes_and_cancel(), (QStringList{"Yes", "Cancel"}));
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

QString native(const fs::path& path) {
    return QDir::toNativeSeparators(path_to_qstring(path));
}

void write_file(const fs::path& path, const QByteArray& bytes = "in the way") {
    QFile file(path_to_qstring(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A folder of the program's tree that cannot be made stops the start before any window, with
// the critical box naming the folder and the reason in the operator's words.
TEST_F(RunApplicationTest, AFolderBesideTheProgramThatCannotBeMadeShowsTheCriticalBox) {
    const struct {
        const char* name;
        fs::path in_the_way;
    } cases[] = {
        {"a file in place of exports/txt", "exports/txt"},
        {"a file in place of data", "data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path base = folder / c.name;
        fs::create_directories((base / c.in_the_way).parent_path());
        write_file(base / c.in_the_way);
        options.config = nullptr;
        options.base_dir = base;
        bool ran = false;
        options.on_running = [&](RFIDMainInterface&, MainWindow& window) {
            ran = true;
            window.close();
        };
        prompts.clear();
        ConsoleCapture console;
        EXPECT_EQ(run_application(options), 1);
        EXPECT_FALSE(ran);
        ASSERT_EQ(prompts.calls().size(), 1u);
        const ScriptedPrompts::Call& box = prompts.calls().front();
        EXPECT_EQ(box.kind, ScriptedPrompts::Kind::Error);
        EXPECT_EQ(box.title, QStringLiteral("Критична грешка"));
        EXPECT_EQ(box.text, "Приложението не може да стартира:\n\nпапката " +
                                native(base / c.in_the_way) +
                                " не може да бъде създадена: на мястото на папка има файл\n\n"
                                "Моля, проверете дали всички необходими файлове са налице.");
        ASSERT_FALSE(console.lines().isEmpty());
        EXPECT_TRUE(
            console.lines().at(0).startsWith(QStringLiteral("Критична грешка при стартиране: ")));
        EXPECT_FALSE(fs::exists(base / "data/database/rfid_database.db"));
    }

    // When even the box cannot be shown, the Enter prompt is printed and never waits here
    // (standard input is no terminal under the test runner).
    prompts.clear();
    prompts.fail_boxes();
    ConsoleCapture console;
    EXPECT_EQ(run_application(options), 1);
    EXPECT_EQ(console.lines().constLast(), QStringLiteral("Натиснете Enter за изход..."));
}

// The per-user folder holds only table sizes and the error log: the program starts without it,
// says so once, and keeps nothing there.
TEST_F(RunApplicationTest, AnUnusablePerUserFolderIsSaidOnceAndTheStartGoesOn) {
    const fs::path user_folder = folder / "home" / ".config" / "tarvik";
    const struct {
        const char* name;
        fs::path in_the_way;
    } cases[] = {
        {"a file in place of the home folder", folder / "home"},
        {"a file in place of the per-user folder", user_folder},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder / "home");
        fs::create_directories(c.in_the_way.parent_path());
        write_file(c.in_the_way);
        bool ran = false;
        options.on_running = [&](RFIDMainInterface& app, MainWindow& window) {
            ran = true;
            app.settings_tab->findChild<QPushButton*>(QStringLiteral("btn_table_up"))->click();
            window.close();
        };
        prompts.clear();
        ConsoleCapture console;
        EXPECT_EQ(run_application(options), 0);
        EXPECT_TRUE(ran);
        const QString warning =
            "Папката за потребителски данни " + native(user_folder) +
            " не може да се използва (на мястото на папка има файл): размерите на таблиците и "
            "дневникът на грешките няма да се запазват.";
        EXPECT_EQ(prompts.summary(), QStringList{"warning: Предупреждение / " + warning});
        EXPECT_EQ(console.lines().count("⚠️ " + warning), 1);
        EXPECT_TRUE(console.contains(QStringLiteral("✅ Tarvik стартира успешно")));
        // Nothing more is said of it, the close included.
        EXPECT_EQ(console.lines().filter(native(user_folder)).size(), 2);
        EXPECT_FALSE(console.contains(QStringLiteral("Грешка при запазване")));
    }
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

// A store with a few thousand check-ins whose check-in table has one leaf page in the middle of
// its b-tree overwritten: its first rows still read, so only a check of every page finds it.
void damage_a_page_deep_in_the_checkins(const Config& config) {
    int page = 0;
    int page_size = 0;
    { DatabaseManager store(config); }
    {
        SQLite::Database db(config.DATABASE_PATH, SQLite::OPEN_READWRITE);
        db.exec("BEGIN");
        SQLite::Statement insert(db, "INSERT INTO checkins (card_uid, device_id, raw_data) "
                                     "VALUES (printf('%08X', ?1), ?1 % 13, printf('%.60c', 'x'))");
        for (int row = 0; row < 3000; ++row) {
            insert.bind(1, row);
            insert.exec();
            insert.reset();
        }
        db.exec("COMMIT");
        SQLite::Statement leaves(db, "SELECT pageno FROM dbstat WHERE name = 'checkins' AND "
                                     "pagetype = 'leaf' ORDER BY pageno");
        std::vector<int> pages;
        while (leaves.executeStep()) {
            pages.push_back(leaves.getColumn(0).getInt());
        }
        ASSERT_GT(pages.size(), 10u);
        page = pages[pages.size() / 2];
        page_size = db.execAndGet("PRAGMA page_size").getInt();
    }
    std::fstream file(config.DATABASE_PATH, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(static_cast<std::streamoff>(page - 1) * page_size);
    std::mt19937 garbage(7);
    for (int i = 0; i < page_size; ++i) {
        file.put(static_cast<char>(garbage() & 0xff));
    }
}

const QString kRestoreChoice = QStringLiteral("Възстановяване от архив…");
const QString kExitChoice = QStringLiteral("Изход");

QByteArray file_bytes(const fs::path& path) {
    QFile file(path_to_qstring(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A database that cannot be opened or read whole is said in one box naming the file, before
// any screen is built to show its tables as empty and before anything is written to it; the box
// offers the restore or the exit, and the exit ends the start with 1.
TEST_F(RunApplicationTest, ADatabaseThatCannotBeReadIsSaidBeforeAnyScreen) {
    const struct {
        const char* name;
        std::function<void()> spoil;
        QString reason;
    } cases[] = {
        {"a folder in place of the file", [&] { fs::create_directories(config.DATABASE_PATH); },
         "unable to open database file"},
        {"a file of random bytes", [&] { test::write_random_bytes(config.DATABASE_PATH); },
         "file is not a database"},
        {"a damaged page deep in the check-ins table",
         [&] { damage_a_page_deep_in_the_checkins(config); },
         "файлът на базата данни е повреден ("},
    };
    int screens_built = 0;
    const ScreenFactory recording = options.screens;
    options.screens.serial = [&](QWidget* parent, AppInterface& app) {
        ++screens_built;
        return recording.serial(parent, app);
    };
    options.on_running = [](RFIDMainInterface&, MainWindow& window) { window.close(); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ignored;
        fs::remove_all(config.DATABASE_PATH, ignored);
        c.spoil();
        const QByteArray before = file_bytes(config.DATABASE_PATH);
        prompts.clear();
        prompts.answer(kExitChoice);
        ConsoleCapture console;
        EXPECT_EQ(run_application(options), 1);
        EXPECT_EQ(screens_built, 0);
        EXPECT_EQ(file_bytes(config.DATABASE_PATH), before);
        EXPECT_TRUE(console.lines().filter(QStringLiteral("инициализиран")).isEmpty())
            << console.lines().join('\n').toStdString();
        ASSERT_EQ(prompts.calls().size(), 1u) << prompts.summary().join('\n').toStdString();
        const ScriptedPrompts::Call& box = prompts.calls().front();
        EXPECT_EQ(box.kind, ScriptedPrompts::Kind::Choice);
        EXPECT_EQ(box.title, QStringLiteral("Грешка"));
        EXPECT_EQ(box.file_types, QStringList({kRestoreChoice, kExitChoice}));
        EXPECT_TRUE(box.text.startsWith(QStringLiteral("Базата данни не може да бъде прочетена: ")))
            << box.text.toStdString();
        EXPECT_TRUE(box.text.contains(c.reason)) << box.text.toStdString();
        EXPECT_TRUE(box.text.endsWith("\n\nФайл: " + native(config.DATABASE_PATH) +
                                      "\n\nМожете да я възстановите от архивно копие."))
            << box.text.toStdString();
        EXPECT_EQ(box.text.count(native(config.DATABASE_PATH)), 1) << box.text.toStdString();
    }
}

const QString kCard = QStringLiteral("04A1B2C3");

// A store file holding one participant of card kCard, made as the program makes its stores.
void store_participant(const Config& config, const fs::path& file, const QString& name) {
    DatabaseManager store(config, file);
    User user;
    user.card_uid = kCard;
    user.name = name;
    EXPECT_TRUE(store.add_user(user).ok);
}

fs::path make_archive(const Config& config, const QString& name) {
    const fs::path archive = config.ARCHIVES_DIR / "rfid_database_20260101_100000.db";
    store_participant(config, archive, name);
    return archive;
}

// The name of the participant of card kCard in the running program's store.
QString stored_name_of_the_card(RFIDMainInterface& app) {
    const std::optional<DbRow> user = app.db.get_user_by_card(kCard);
    return user ? user->value(QStringLiteral("name")).to_text() : QString();
}

// Runs the program, closing its window once it shows: the exit code, and in `name` the name of
// card kCard's participant as the running program's store held it.
int run_reading_the_card(StartupOptions& options, QString& name) {
    options.on_running = [&name](RFIDMainInterface& app, MainWindow& window) {
        name = stored_name_of_the_card(app);
        window.close();
    };
    return run_application(options);
}

// The restore is reachable from the start's box, and works there whatever the file: the archive
// the operator picks in the archive folder replaces a file that is no database, or one that does
// not even open (a link to a drive that is gone), and the program then starts on its rows.
TEST_F(RunApplicationTest, TheStartBoxRestoresAnArchiveAndTheProgramStartsOnIt) {
    const fs::path archive = make_archive(config, QStringLiteral("Мария"));
    const struct {
        const char* name;
        std::function<void()> spoil;
    } cases[] = {
        {"a file of random bytes", [&] { test::write_random_bytes(config.DATABASE_PATH); }},
        {"a link to a drive that is gone",
         [&] {
             fs::create_symlink(folder / "usb-stick-gone" / "rfid_database.db",
                                config.DATABASE_PATH);
             ASSERT_THROW(DatabaseManager{config}, DatabaseError);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(config.DATABASE_PATH);
        c.spoil();
        prompts.clear();
        prompts.answer(kRestoreChoice);
        prompts.answer(archive);
        prompts.answer(true);
        QString stored_name;
        ConsoleCapture console;
        EXPECT_EQ(run_reading_the_card(options, stored_name), 0);
        EXPECT_EQ(stored_name, QStringLiteral("Мария"));
        ASSERT_EQ(prompts.calls().size(), 3u) << prompts.summary().join('\n').toStdString();
        EXPECT_EQ(prompts.calls()[0].kind, ScriptedPrompts::Kind::Choice);
        const ScriptedPrompts::Call& dialog = prompts.calls()[1];
        EXPECT_EQ(dialog.kind, ScriptedPrompts::Kind::OpenFile);
        EXPECT_EQ(dialog.title, QStringLiteral("Изберете резервно копие"));
        EXPECT_EQ(dialog.text, path_to_qstring(config.ARCHIVES_DIR));
        EXPECT_EQ(dialog.file_types, QStringList({"Database files (*.db)", "All files (*.*)"}));
        EXPECT_EQ(prompts.calls()[2].kind, ScriptedPrompts::Kind::YesNo);
        EXPECT_TRUE(console.contains("✅ Базата данни е възстановена от " + native(archive)));
        EXPECT_TRUE(console.contains(QStringLiteral("✅ Tarvik стартира успешно")));
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(config.DATABASE_PATH)));
    }
}

// The scripted prompts, with something done in the world as each choice box comes up, as the
// operator does before pressing its button.
class PromptsActingAtChoices final : public Prompts {
public:
    PromptsActingAtChoices(ScriptedPrompts& script, std::function<void()> act)
        : script_(script), act_(std::move(act)) {}

    void information(QWidget* parent, const QString& title, const QString& text) override {
        script_.information(parent, title, text);
    }
    void warning(QWidget* parent, const QString& title, const QString& text) override {
        script_.warning(parent, title, text);
    }
    void error(QWidget* parent, const QString& title, const QString& text) override {
        script_.error(parent, title, text);
    }
    bool ask_yes_no(QWidget* parent, const QString& title, const QString& text) override {
        return script_.ask_yes_no(parent, title, text);
    }
    int error_with_choices(QWidget* parent, const QString& title, const QString& text,
                           const QStringList& buttons) override {
        act_();
        return script_.error_with_choices(parent, title, text, buttons);
    }
    std::optional<QString> ask_text(QWidget* parent, const QString& title,
                                    const QString& label) override {
        return script_.ask_text(parent, title, label);
    }
    std::optional<int> ask_integer(QWidget* parent, const QString& title, const QString& label,
                                   int value, int minimum, int maximum) override {
        return script_.ask_integer(parent, title, label, value, minimum, maximum);
    }
    std::optional<fs::path> open_file(QWidget* parent, const QString& title, const fs::path& folder,
                                      const std::vector<FileType>& types) override {
        return script_.open_file(parent, title, folder, types);
    }
    std::optional<fs::path> save_file(QWidget* parent, const QString& title, const fs::path& folder,
                                      const QString& initial_name, const QString& default_suffix,
                                      const std::vector<FileType>& types) override {
        return script_.save_file(parent, title, folder, initial_name, default_suffix, types);
    }

private:
    ScriptedPrompts& script_;
    std::function<void()> act_;
};

const QString kBusyText = QStringLiteral("Базата данни е заета от друга програма. Затворете "
                                         "програмата, която я използва, и опитайте отново.");
const QString kRetryChoice = QStringLiteral("Опитай отново");

// Another program holding the database at start is a wait, not damage: the box says so and
// offers to try again, and once that program has let go the start goes on with the live data;
// the archive beside them is never offered.
TEST_F(RunApplicationTest, ADatabaseHeldAtStartIsWaitedForThenUsedAsItIs) {
    store_participant(config, config.DATABASE_PATH, QStringLiteral("Жива"));
    (void)make_archive(config, QStringLiteral("Архивна"));
    auto holder = std::make_unique<SQLite::Database>(config.DATABASE_PATH, SQLite::OPEN_READWRITE);
    holder->exec("BEGIN EXCLUSIVE");
    PromptsActingAtChoices letting_go(prompts, [&] { holder.reset(); });
    options.prompts = &letting_go;
    prompts.answer(kRetryChoice);
    QString stored_name;
    ConsoleCapture console;
    EXPECT_EQ(run_reading_the_card(options, stored_name), 0);
    EXPECT_EQ(stored_name, QStringLiteral("Жива"));
    EXPECT_EQ(prompts.summary(), QStringList{"choice: Грешка / " + kBusyText});
    ASSERT_EQ(prompts.calls().size(), 1u);
    EXPECT_EQ(prompts.calls().front().file_types, QStringList({kRetryChoice, kExitChoice}));
    EXPECT_FALSE(console.contains(QStringLiteral("възстановена")));
    EXPECT_TRUE(console.contains(QStringLiteral("✅ Tarvik стартира успешно")));
}

// Held throughout, exclusively or by a read the start's seeding must wait for, the database is
// only waited for: the exit leaves the file exactly as it was.
TEST_F(RunApplicationTest, ADatabaseHeldThroughoutTheStartIsLeftAsItWas) {
    store_participant(config, config.DATABASE_PATH, QStringLiteral("Жива"));
    const QByteArray before = file_bytes(config.DATABASE_PATH);
    const struct {
        const char* name;
        std::vector<std::string> hold;
    } cases[] = {
        {"an exclusive transaction", {"BEGIN EXCLUSIVE"}},
        {"a read transaction", {"BEGIN", "SELECT COUNT(*) FROM users"}},
    };
    bool ran = false;
    options.on_running = [&](RFIDMainInterface&, MainWindow& window) {
        ran = true;
        window.close();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SQLite::Database holder(config.DATABASE_PATH, SQLite::OPEN_READWRITE);
        for (const std::string& statement : c.hold) {
            holder.exec(statement);
        }
        prompts.clear();
        prompts.answer(kExitChoice);
        EXPECT_EQ(run_application(options), 1);
        EXPECT_FALSE(ran);
        EXPECT_EQ(prompts.summary(), QStringList{"choice: Грешка / " + kBusyText});
        EXPECT_EQ(file_bytes(config.DATABASE_PATH), before);
    }
}

// A new database on a full disk reads, but cannot take the program's tables: no archive mends
// that, so the box says why and offers to try again; with room made the start seeds it and
// goes on.
TEST_F(RunApplicationTest, ADatabaseThatCannotBeMadeReadyIsAFaultToMendNotARestore) {
    for (const bool room_made : {true, false}) {
        SCOPED_TRACE(room_made ? "room made, then tried again" : "exit");
        test::FullDisk disk(config.DATABASE_DIR);
        if (!disk.mounted()) {
            GTEST_SKIP() << "mounting a tmpfs needs root";
        }
        const Config on_tmpfs(folder / "base");
        options.config = &on_tmpfs;
        disk.fill();
        prompts.clear();
        PromptsActingAtChoices making_room(prompts, [&] {
            if (room_made) {
                disk.make_room();
            }
        });
        options.prompts = &making_room;
        prompts.answer(room_made ? kRetryChoice : kExitChoice);
        std::size_t routes = 0;
        options.on_running = [&](RFIDMainInterface& app, MainWindow& window) {
            routes = app.db.get_all_route_settings().size();
            window.close();
        };
        EXPECT_EQ(run_application(options), room_made ? 0 : 1);
        ASSERT_EQ(prompts.calls().size(), 1u) << prompts.summary().join('\n').toStdString();
        const ScriptedPrompts::Call& box = prompts.calls().front();
        EXPECT_EQ(box.file_types, QStringList({kRetryChoice, kExitChoice}));
        EXPECT_TRUE(box.text.startsWith(
            QStringLiteral("Базата данни не може да бъде подготвена: дискът е пълен")))
            << box.text.toStdString();
        EXPECT_TRUE(box.text.endsWith(QStringLiteral("Отстранете причината и опитайте отново.")));
        EXPECT_EQ(routes, room_made ? 8u : 0u);
    }
}

// A cancelled dialog, a declined overwrite or a refused file brings the box back; the database
// stays as it was.
TEST_F(RunApplicationTest, ARefusedRestoreAtStartSaysWhyAndOffersTheBoxAgain) {
    test::write_random_bytes(config.DATABASE_PATH);
    const fs::path not_a_database = config.ARCHIVES_DIR / "notes.db";
    write_file(not_a_database, "not a database at all");
    QFile live(path_to_qstring(config.DATABASE_PATH));
    ASSERT_TRUE(live.open(QIODevice::ReadOnly));
    const QByteArray before = live.readAll();
    live.close();

    prompts.answer(kRestoreChoice);
    prompts.answer(ScriptedPrompts::Cancel{});
    prompts.answer(kRestoreChoice);
    prompts.answer(not_a_database);
    prompts.answer(false);
    prompts.answer(kRestoreChoice);
    prompts.answer(not_a_database);
    prompts.answer(true);
    prompts.answer(kExitChoice);
    bool ran = false;
    options.on_running = [&](RFIDMainInterface&, MainWindow& window) {
        ran = true;
        window.close();
    };
    EXPECT_EQ(run_application(options), 1);
    EXPECT_FALSE(ran);
    QStringList kinds;
    for (const ScriptedPrompts::Call& call : prompts.calls()) {
        kinds << QString::fromLatin1(test::kind_name(call.kind));
    }
    EXPECT_EQ(kinds, QStringList({"choice", "open file", "choice", "open file", "yes/no", "choice",
                                  "open file", "yes/no", "error", "choice"}));
    EXPECT_TRUE(prompts.has(ScriptedPrompts::Kind::Error, QStringLiteral("Грешка"),
                            QStringLiteral("Грешка при възстановяване: файлът не е база данни на "
                                           "SQLite")))
        << prompts.summary().join('\n').toStdString();
    ASSERT_TRUE(live.open(QIODevice::ReadOnly));
    EXPECT_EQ(live.readAll(), before);
}

// A copy that took the lock and was killed: its lock file stays, its process is gone.
void leave_the_lock_of_a_crashed_copy(const fs::path& lock_path) {
    const pid_t crashed = fork();
    ASSERT_GE(crashed, 0);
    if (crashed == 0) {
        QLockFile lock(path_to_qstring(lock_path));
        _exit(lock.tryLock(0) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(crashed, &status, 0), crashed);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// One program per data folder: a second copy is refused before it opens the database or the
// reader, and the lock of a copy that crashed is taken over without a word.
TEST_F(RunApplicationTest, OneProgramRunsOnADataFolder) {
    const fs::path lock_path = config.DATA_DIR / "tarvik.lock";
    leave_the_lock_of_a_crashed_copy(lock_path);
    ASSERT_TRUE(fs::exists(lock_path));

    int second_code = -1;
    QStringList second_lines;
    int screens_built = 0;
    const ScreenFactory recording = options.screens;
    options.screens.serial = [&](QWidget* parent, AppInterface& app) {
        ++screens_built;
        return recording.serial(parent, app);
    };
    options.on_running = [&](RFIDMainInterface&, MainWindow& window) {
        StartupOptions second = options;
        second.on_running = [](RFIDMainInterface&, MainWindow& other) { other.close(); };
        ConsoleCapture console;
        second_code = run_application(second);
        second_lines = console.lines();
        window.close();
    };
    EXPECT_EQ(run_application(options), 0);

    EXPECT_EQ(second_code, 1);
    EXPECT_EQ(screens_built, 1);
    const QString refusal = "Програмата вече работи с тази папка с данни (файл за заключване " +
                            native(lock_path) + ").";
    EXPECT_EQ(prompts.summary(), QStringList{"error: Грешка / " + refusal});
    // The second copy opened neither the per-user folder, the database nor the reader.
    EXPECT_EQ(second_lines,
              QStringList({"✅ Всички директории са създадени/проверени", "❌ " + refusal}));
    // The lock goes with the program.
    EXPECT_FALSE(fs::exists(lock_path));
}

// The lock file as QLockFile writes it, with the owner's computer named `host`.
QByteArray lock_content_of_host(const fs::path& scratch, const QString& host) {
    QLockFile ours(path_to_qstring(scratch));
    EXPECT_TRUE(ours.tryLock(0));
    QFile file(path_to_qstring(scratch));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray content = file.readAll();
    file.close();
    ours.unlock();
    content.replace("\n" + QSysInfo::machineHostName().toUtf8() + "\n",
                    "\n" + host.toUtf8() + "\n");
    EXPECT_TRUE(content.contains(host.toUtf8())) << content.toStdString();
    return content;
}

// A lock file of that content, last written at `since`.
void write_lock_file(const fs::path& lock_path, const QByteArray& content, const QDateTime& since) {
    write_file(lock_path, content);
    QFile lock_file(path_to_qstring(lock_path));
    ASSERT_TRUE(lock_file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(lock_file.setFileTime(since, QFileDevice::FileModificationTime));
}

// A lock left on another computer (the data folder on a USB stick) is named with that computer
// and since when; only the operator's "Да" takes it over.
TEST_F(RunApplicationTest, ALockOfAnotherComputerIsTakenOverOnlyAfterTheQuestion) {
    const fs::path lock_path = config.DATA_DIR / "tarvik.lock";
    const QByteArray foreign = lock_content_of_host(folder / "scratch.lock", "KAMP-LAPTOP");
    const QDateTime since(QDate(2026, 5, 16), QTime(8, 30, 0));
    const QString question = QStringLiteral(
        "Папката с данни е заета от програмата на компютъра KAMP-LAPTOP от 16.05.2026 08:30:00. "
        "Ако там програмата не работи, продължете. Продължаване?");
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "Да" : "Не");
        write_lock_file(lock_path, foreign, since);
        prompts.clear();
        prompts.answer(yes);
        bool ran = false;
        QByteArray lock_while_running;
        options.on_running = [&](RFIDMainInterface&, MainWindow& window) {
            ran = true;
            QFile held(path_to_qstring(lock_path));
            if (held.open(QIODevice::ReadOnly)) {
                lock_while_running = held.readAll();
            }
            window.close();
        };
        EXPECT_EQ(run_application(options), yes ? 0 : 1);
        EXPECT_EQ(ran, yes);
        EXPECT_EQ(prompts.summary(), QStringList{"yes/no: Потвърждение / " + question});
        if (yes) {
            // This copy's own lock while it ran, and none after it.
            EXPECT_TRUE(lock_while_running.contains(QSysInfo::machineHostName().toUtf8()));
            EXPECT_FALSE(fs::exists(lock_path));
        } else {
            QFile left(path_to_qstring(lock_path));
            ASSERT_TRUE(left.open(QIODevice::ReadOnly));
            EXPECT_EQ(left.readAll(), foreign);
        }
    }
}

// A lock whose owner cannot be read, as a power cut right after a start leaves it (empty, its
// record zeroed or garbled, cut short), is asked about naming the file and its time: "Да" takes
// it over, "Не" ends the start and leaves the file as it was.
TEST_F(RunApplicationTest, ALockWhoseOwnerCannotBeReadIsAskedAbout) {
    const fs::path lock_path = config.DATA_DIR / "tarvik.lock";
    const QDateTime since(QDate(2026, 5, 16), QTime(8, 30, 0));
    const QString question = "Файлът за заключване " + native(lock_path) +
                             " от 16.05.2026 08:30:00 не може да бъде прочетен. Ако програмата "
                             "не работи с тази папка с данни, продължете. Продължаване?";
    const struct {
        const char* name;
        QByteArray content;
    } cases[] = {
        {"empty", ""},
        {"zeroed", QByteArray(87, '\0')},
        {"garbled", "\x8f\x13\xff garbage\n\n\n\n"},
        {"cut in the program's name", "4194301\nrun_appl"},
    };
    for (const auto& c : cases) {
        for (const bool yes : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (yes ? ", Да" : ", Не"));
            write_lock_file(lock_path, c.content, since);
            prompts.clear();
            prompts.answer(yes);
            bool ran = false;
            options.on_running = [&](RFIDMainInterface&, MainWindow& window) {
                ran = true;
                window.close();
            };
            EXPECT_EQ(run_application(options), yes ? 0 : 1);
            EXPECT_EQ(ran, yes);
            EXPECT_EQ(prompts.summary(), QStringList{"yes/no: Потвърждение / " + question});
            if (yes) {
                EXPECT_FALSE(fs::exists(lock_path));
            } else {
                EXPECT_EQ(file_bytes(lock_path), c.content);
            }
        }
    }
}

// A crashed copy's lock on a full disk cannot be taken over: the start says the disk is full,
// not that the program runs. With a page left the toolkit takes it over and the program starts.
TEST_F(RunApplicationTest, ACrashedCopysLockOnAFullDiskIsSaidAsAFullDisk) {
    const fs::path lock_path = config.DATA_DIR / "tarvik.lock";
    const struct {
        const char* name;
        std::uintmax_t room_left;
        int code;
        QStringList boxes;
    } cases[] = {
        {"no room",
         0,
         1,
         {"error: Грешка / Програмата не може да работи с папката с данни " +
          native(config.DATA_DIR) + ": дискът е пълен"}},
        {"one page left", 4096, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::FullDisk disk(config.DATA_DIR);
        if (!disk.mounted()) {
            GTEST_SKIP() << "mounting a tmpfs needs root";
        }
        const Config on_tmpfs(folder / "base");
        options.config = &on_tmpfs;
        { DatabaseManager made(on_tmpfs); }
        leave_the_lock_of_a_crashed_copy(lock_path);
        disk.fill();
        const fs::path filler = config.DATA_DIR / "filler";
        fs::resize_file(filler, fs::file_size(filler) - c.room_left);
        prompts.clear();
        bool ran = false;
        options.on_running = [&](RFIDMainInterface&, MainWindow& window) {
            ran = true;
            window.close();
        };
        EXPECT_EQ(run_application(options), c.code);
        EXPECT_EQ(ran, c.code == 0);
        EXPECT_EQ(prompts.summary(), c.boxes);
    }
}

// A data folder that cannot be written says so with its path, whether or not a crashed copy
// left its lock there: nothing runs, and no other copy is claimed.
TEST_F(RunApplicationTest, AReadOnlyDataFolderIsSaidAsSuch) {
    const fs::path lock_path = config.DATA_DIR / "tarvik.lock";
    const QString refusal = "Програмата не може да работи с папката с данни " +
                            native(config.DATA_DIR) + ": папката е само за четене";
    bool ran = false;
    options.on_running = [&](RFIDMainInterface&, MainWindow& window) {
        ran = true;
        window.close();
    };
    for (const bool lock_left : {true, false}) {
        SCOPED_TRACE(lock_left ? "a crashed copy's lock" : "no lock");
        const test::SmallTmpfs data(config.DATA_DIR, 4 * 1024 * 1024);
        if (!data.mounted()) {
            GTEST_SKIP() << "mounting a tmpfs needs root";
        }
        const Config on_tmpfs(folder / "base");
        options.config = &on_tmpfs;
        if (lock_left) {
            leave_the_lock_of_a_crashed_copy(lock_path);
        }
        ASSERT_TRUE(data.make_read_only());
        prompts.clear();
        ConsoleCapture console;
        EXPECT_EQ(run_application(options), 1);
        EXPECT_FALSE(ran);
        EXPECT_EQ(prompts.summary(), QStringList{"error: Грешка / " + refusal});
        EXPECT_TRUE(console.contains("❌ " + refusal));
    }
}

// A backup or restore killed mid-copy leaves a partial file; the next start removes it and says
// so, and leaves the finished archives alone.
TEST_F(RunApplicationTest, LeftOversOfAKilledCopyAreRemovedAtStart) {
    const fs::path archive = config.ARCHIVES_DIR / "rfid_database_20260101_100000.db";
    const fs::path partial = config.ARCHIVES_DIR / "rfid_database_20260102_100000.db.part";
    const fs::path partial_journal =
        config.ARCHIVES_DIR / "rfid_database_20260102_100000.db.part-journal";
    const fs::path restore = config.DATABASE_DIR / "rfid_database.db.restore";
    for (const fs::path& file : {archive, partial, partial_journal, restore}) {
        write_file(file, "some pages");
    }
    options.on_running = [](RFIDMainInterface&, MainWindow& window) { window.close(); };
    ConsoleCapture console;
    EXPECT_EQ(run_application(options), 0);
    EXPECT_TRUE(fs::exists(archive));
    for (const fs::path& file : {partial, partial_journal, restore}) {
        EXPECT_FALSE(fs::exists(file)) << file;
    }
    EXPECT_EQ(
        console.lines().filter(QStringLiteral("🧹")),
        QStringList({"🧹 Изтрит е остатък от прекъснато копие: " +
                         path_to_qstring(restore),
                     "🧹 Изтрит е остатък от прекъснато копие: " +
                         path_to_qstring(partial)}));
    EXPECT_TRUE(prompts.calls().empty());
}

} // namespace
} // namespace tarvik
