#include "database/db_manager.h"
#include "database/system_info.h"
#include "gui/common/registration_page.h"
#include "gui/common/start_page.h"
#include "gui/settings/instructions_window.h"
#include "rfid/reader.h"
#include "settings_screen.h"
#include "support/file_size_limit.h"
#include "support/store_faults.h"
#include "utils/text_columns.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <fstream>
#include <functional>
#include <memory>
#include <sqlite3.h>

namespace tarvik::test {
namespace {

namespace fs = std::filesystem;

QByteArray file_bytes(const fs::path& file) {
    QFile in(path_to_qstring(file));
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<unreadable>");
}

void write_file(const fs::path& file, const QByteArray& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.constData(), bytes.size());
}

// Types the text into the widget one character (code point) at a time, as the keyboard does.
void type_text(QWidget* widget, const QString& text) {
    for (const char32_t code_point : text.toUcs4()) {
        const QString character = QString::fromUcs4(&code_point, 1);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, character);
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, character);
        QApplication::sendEvent(widget, &release);
    }
}

// What a restore leaves the other screens to do, in order.
struct Journal {
    QStringList calls;
};

class RecordingRegistration : public RegistrationPage {
public:
    RecordingRegistration(QWidget* parent, Journal& journal)
        : RegistrationPage(parent), journal_(journal) {}
    void refresh_users() override { journal_.calls << "refresh_users"; }
    void end_edit_mode() override { journal_.calls << "end_edit_mode"; }

private:
    Journal& journal_;
};

class RecordingStart : public StartPage {
public:
    RecordingStart(QWidget* parent, Journal& journal) : StartPage(parent), journal_(journal) {}
    void refresh_start_groups() override { journal_.calls << "refresh_start_groups"; }
    void close_edit_windows() override { journal_.calls << "close_edit_windows"; }

private:
    Journal& journal_;
};

User participant(const QString& card, const QString& name) {
    User user;
    user.card_uid = card;
    user.name = name;
    user.family = QStringLiteral("Петров");
    user.gender = QStringLiteral("Мъж");
    user.age_group = 4;
    user.settlement = QStringLiteral("Троян");
    return user;
}

class SettingsSystemTest : public SettingsScreenTest {
public:
    SettingsSystemTest()
        : previous_enumerator(RFIDReader::set_port_enumerator([this] { return ports; })) {
        app->put_page(AppInterface::RegistrationPageIndex,
                      new RecordingRegistration(app->notebook, journal));
        app->put_page(AppInterface::StartPageIndex, new RecordingStart(app->notebook, journal));
    }
    ~SettingsSystemTest() override { RFIDReader::set_port_enumerator(previous_enumerator); }

    QLineEdit* info_entry() const {
        return tab->findChild<QLineEdit*>(QStringLiteral("additional_info_entry"));
    }
    QString counter() const {
        return tab->findChild<QLabel*>(QStringLiteral("char_count_label"))->text();
    }

    // Makes an archive with the backup button and gives its path.
    fs::path back_up() {
        prompts().clear();
        click("backup_button");
        EXPECT_EQ(prompts().calls().size(), 1u);
        const QString text = prompts().calls().back().text;
        const QString prefix = QStringLiteral("Резервно копие създадено: ");
        EXPECT_TRUE(text.startsWith(prefix)) << text.toStdString();
        return qstring_to_path(QDir::fromNativeSeparators(text.mid(prefix.size())));
    }

    void restore(const fs::path& source) {
        prompts().clear();
        prompts().answer(source);
        prompts().answer(true);
        click("restore_button");
    }

    Journal journal;
    QStringList ports;
    RFIDReader::PortEnumerator previous_enumerator;
};

TEST_F(SettingsSystemTest, TheTimeZoneChoiceShowsInTheStatusAndTheBox) {
    EXPECT_EQ(tab->system->timezone_combo->count(), 25);
    EXPECT_EQ(tab->system->timezone_combo->itemText(12), "UTC±0");
    EXPECT_EQ(tab->system->timezone_combo->currentText(), "UTC+2 (България)");
    EXPECT_EQ(tab->system->timezone_status->text(), "Текуща зона: UTC+2 (България)");
    choose(tab->system->timezone_combo, "UTC-5");
    click("apply_timezone_button");
    EXPECT_EQ(tab->system->timezone_status->text(), "Текуща зона: UTC-5");
    EXPECT_EQ(prompts().summary(),
              QStringList{"information: Успех / Времевата зона е зададена на UTC-5"});
    EXPECT_EQ(app->time_utils.timezone_offset(), -5);
}

TEST_F(SettingsSystemTest, TheAdditionalLineStopsAtFiftyCodePointsAndItsCounterFollows) {
    QLineEdit* entry = info_entry();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(counter(), "0/50 символа");

    // Typing a 51st character leaves 50; deleting one shows 49.
    type_text(entry, QString(51, QChar(u'ж')));
    EXPECT_EQ(app->additional_info_var.get(), QString(50, QChar(u'ж')));
    EXPECT_EQ(entry->text(), QString(50, QChar(u'ж')));
    EXPECT_EQ(counter(), "50/50 символа");
    QTest::keyClick(entry, Qt::Key_Backspace);
    EXPECT_EQ(counter(), "49/50 символа");

    // A paste past the limit keeps the first 50; an emoji outside the BMP at the cut counts once
    // and is never split.
    entry->clear();
    app->additional_info_var.set(QString());
    const QString emoji = QString::fromUtf8("😀");
    QApplication::clipboard()->setText(QString(49, QChar(u'я')) + emoji + QStringLiteral("края"));
    entry->paste();
    EXPECT_EQ(app->additional_info_var.get(), QString(49, QChar(u'я')) + emoji);
    EXPECT_EQ(entry->text(), app->additional_info_var.get());
    EXPECT_EQ(counter(), "50/50 символа");

    // With the line full, typing in the middle drops the last character.
    entry->setCursorPosition(0);
    type_text(entry, QStringLiteral("Ф"));
    EXPECT_EQ(app->additional_info_var.get(), QStringLiteral("Ф") + QString(49, QChar(u'я')));
    EXPECT_EQ(counter(), "50/50 символа");

    // A write of the variable from elsewhere is cut and shown the same way.
    app->additional_info_var.set(QString(60, QChar(u'a')));
    EXPECT_EQ(entry->text(), QString(50, QChar(u'a')));
    EXPECT_EQ(counter(), "50/50 символа");
}

TEST_F(SettingsSystemTest, BackupWritesAnArchiveAndAFailedOneShowsTheErrorAndLeavesTheStore) {
    const fs::path archive = back_up();
    EXPECT_EQ(archive.parent_path(), app->config.ARCHIVES_DIR);
    EXPECT_TRUE(fs::is_regular_file(archive));
    // The online backup copies every page as it is; only the counters of the file's 100-byte
    // header are the copy's own.
    EXPECT_EQ(file_bytes(archive).mid(100), file_bytes(app->config.DATABASE_PATH).mid(100));

    fs::remove_all(app->config.ARCHIVES_DIR);
    write_file(app->config.ARCHIVES_DIR, "not a folder");
    prompts().clear();
    click("backup_button");
    ASSERT_EQ(prompts().calls().size(), 1u);
    EXPECT_EQ(prompts().calls()[0].kind, Kind::Error);
    EXPECT_TRUE(prompts().calls()[0].text.startsWith("Грешка при създаване на резервно копие: "));
    EXPECT_TRUE(app->db.add_user(participant("AB12CD34", "Иван")));
}

TEST_F(SettingsSystemTest, ARestoredArchiveIsWhatTheScreensShow) {
    ASSERT_TRUE(app->db.add_user(participant("AB12CD34", "Иван")));
    ASSERT_TRUE(app->db.save_route_setting(1, "Мъж", 4, "М21 свой", "13,2,15", ""));
    const fs::path archive = back_up();

    // Changes after the backup: all of them go with the restore.
    ASSERT_TRUE(app->db.add_user(participant("EF56AB78", "Мария")));
    ASSERT_TRUE(app->db.init_route_settings());
    tab->refresh_route_view();
    app->card_sync_cache[QStringLiteral("AB12CD34")] = CardSyncEntry{};
    journal.calls.clear();

    restore(archive);
    EXPECT_EQ(prompts().summary().last(),
              "information: Успех / Базата данни е възстановена успешно!");
    ASSERT_EQ(prompts().calls().size(), 3u);
    EXPECT_EQ(prompts().calls()[0].kind, Kind::OpenFile);
    EXPECT_EQ(prompts().calls()[0].title, "Изберете резервно копие");
    EXPECT_EQ(prompts().calls()[0].text, path_to_qstring(app->config.ARCHIVES_DIR));
    EXPECT_EQ(prompts().calls()[1].kind, Kind::YesNo);
    EXPECT_EQ(prompts().calls()[1].title, "Потвърждение");
    EXPECT_EQ(prompts().calls()[1].text,
              "Сигурни ли сте, че искате да възстановите базата данни?\nТова ще презапише "
              "текущите данни!");

    EXPECT_EQ(app->db.get_all_users().size(), 1u);
    EXPECT_TRUE(app->card_sync_cache.empty());
    // Edit modes end before the screens reload; the archive's own routes, nothing seeded.
    EXPECT_EQ(journal.calls, (QStringList{"end_edit_mode", "close_edit_windows", "refresh_users",
                                          "refresh_start_groups"}));
    EXPECT_EQ(tab->routes->route_view_tree->model()->rowCount(), 9);
    EXPECT_GE(find_row(tab->routes->route_view_tree, {{4, "М21 свой"}}), 0);
    EXPECT_TRUE(app->db.add_user(participant("EF56AB78", "Мария")));
}

struct BadSource {
    const char* name;
    // Makes the file to choose in the folder and gives its path.
    std::function<fs::path(SettingsSystemTest&, const fs::path& folder)> make;
};

void PrintTo(const BadSource& c, std::ostream* out) {
    *out << c.name;
}

class SettingsBadRestoreTest : public SettingsSystemTest,
                               public ::testing::WithParamInterface<BadSource> {};

TEST_P(SettingsBadRestoreTest, IsRefusedAndTheLiveDatabaseStaysWholeAndWritable) {
    ASSERT_TRUE(app->db.add_user(participant("AB12CD34", "Иван")));
    const fs::path source = GetParam().make(*this, app->folder() / "chosen");
    const QByteArray before = file_bytes(app->config.DATABASE_PATH);
    journal.calls.clear();

    restore(source);
    ASSERT_EQ(prompts().calls().size(), 3u) << prompts().summary().join('\n').toStdString();
    const auto& box = prompts().calls()[2];
    EXPECT_EQ(box.kind, Kind::Error);
    EXPECT_EQ(box.title, "Грешка");
    EXPECT_TRUE(box.text.startsWith("Грешка при възстановяване: ")) << box.text.toStdString();
    EXPECT_EQ(file_bytes(app->config.DATABASE_PATH), before);
    EXPECT_TRUE(journal.calls.isEmpty());

    CardInfo record;
    record.card_id = QStringLiteral("AB12CD34");
    record.device_id = 13;
    record.time_seconds = 3600;
    EXPECT_TRUE(app->db.save_checkin("AB12CD34", 13, 3600, record));
    EXPECT_EQ(app->db.get_all_users().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsBadRestoreTest,
    ::testing::Values(
        BadSource{"TextFile",
                  [](SettingsSystemTest&, const fs::path& folder) {
                      fs::create_directories(folder);
                      write_file(folder / "notes.db", "Класиране: 1. Иван\n");
                      return folder / "notes.db";
                  }},
        BadSource{"EmptyFile",
                  [](SettingsSystemTest&, const fs::path& folder) {
                      fs::create_directories(folder);
                      write_file(folder / "empty.db", "");
                      return folder / "empty.db";
                  }},
        BadSource{"TruncatedArchive",
                  [](SettingsSystemTest& t, const fs::path& folder) {
                      fs::create_directories(folder);
                      const QByteArray whole = file_bytes(t.back_up());
                      write_file(folder / "half.db", whole.left(whole.size() / 2));
                      return folder / "half.db";
                  }},
        BadSource{"AnotherProgramsDatabase",
                  [](SettingsSystemTest&, const fs::path& folder) {
                      fs::create_directories(folder);
                      const fs::path file = folder / "other.db";
                      sqlite3* other = nullptr;
                      sqlite3_open(file.string().c_str(), &other);
                      sqlite3_exec(other, "CREATE TABLE notes (id INTEGER, text TEXT)", nullptr,
                                   nullptr, nullptr);
                      sqlite3_close(other);
                      return file;
                  }},
        // Every page reads, so the file passes quick_check; its card index disagrees with its
        // table.
        BadSource{"AnIndexThatDisagreesWithItsTable",
                  [](SettingsSystemTest& t, const fs::path& folder) {
                      fs::create_directories(folder);
                      const fs::path file = folder / "index.db";
                      fs::copy_file(t.back_up(), file);
                      SQLite::Database(file.string(), SQLite::OPEN_READWRITE)
                          .exec("INSERT INTO checkins (card_uid, device_id) VALUES ('AA', 13)");
                      point_the_card_index_at_another_column(file);
                      return file;
                  }},
        BadSource{"TheLiveFileItself", [](SettingsSystemTest& t,
                                          const fs::path&) { return t.app->config.DATABASE_PATH; }},
        BadSource{"ALinkToTheLiveFile",
                  [](SettingsSystemTest& t, const fs::path& folder) {
                      fs::create_directories(folder);
                      fs::create_symlink(t.app->config.DATABASE_PATH, folder / "current.db");
                      return folder / "current.db";
                  }},
        BadSource{"AFolder",
                  [](SettingsSystemTest&, const fs::path& folder) {
                      fs::create_directories(folder / "archive.db");
                      return folder / "archive.db";
                  }}),
    [](const auto& info) { return std::string(info.param.name); });

// Whose copy fails: the backup's, the restore's of an archive, or none, where the restore
// refuses a file that is no database before copying anything.
enum class Copy { Backup, Restore, RestoreOfANonDatabase };

struct FailedCopy {
    const char* name;
    Copy copy;
    std::uintmax_t room_left;
    // The box's whole text; empty where the copy's own error stands after the lead.
    std::function<QString(SettingsSystemTest&)> expected;
};

void PrintTo(const FailedCopy& c, std::ostream* out) {
    *out << c.name;
}

class SettingsFailedCopyTest : public SettingsSystemTest,
                               public ::testing::WithParamInterface<FailedCopy> {};

TEST_P(SettingsFailedCopyTest, NamesAFullDiskAndOtherwiseKeepsTheErrorsOwnText) {
    const FailedCopy& c = GetParam();
    const fs::path archive = back_up();
    ASSERT_GT(fs::file_size(archive), 4096u);
    const fs::path not_a_database = app->folder() / "notes.db";
    write_file(not_a_database, "Класиране: 1. Иван\n");
    const QByteArray before = file_bytes(app->config.DATABASE_PATH);
    app->db.set_free_space_reader([&c](const fs::path&) { return c.room_left; });
    prompts().clear();
    {
        // Files cannot grow past 4 KiB: a copy fails part-way, as on a full disk.
        const FileSizeLimit limit(4096);
        switch (c.copy) {
        case Copy::Backup:
            click("backup_button");
            break;
        case Copy::Restore:
            restore(archive);
            break;
        case Copy::RestoreOfANonDatabase:
            restore(not_a_database);
            break;
        }
    }
    ASSERT_FALSE(prompts().calls().empty());
    const auto& box = prompts().calls().back();
    EXPECT_EQ(box.kind, Kind::Error);
    const QString lead = c.copy == Copy::Backup
                             ? QStringLiteral("Грешка при създаване на резервно копие: ")
                             : QStringLiteral("Грешка при възстановяване: ");
    if (const QString expected = c.expected(*this); !expected.isEmpty()) {
        EXPECT_EQ(box.text, expected);
    } else {
        EXPECT_TRUE(box.text.startsWith(lead)) << box.text.toStdString();
        EXPECT_GT(box.text.size(), lead.size());
        EXPECT_FALSE(box.text.contains(QStringLiteral("място"))) << box.text.toStdString();
    }
    EXPECT_EQ(file_bytes(app->config.DATABASE_PATH), before);
    EXPECT_TRUE(app->db.add_user(participant("AB12CD34", "Иван")));
}

QString native(const fs::path& folder) {
    return QDir::toNativeSeparators(path_to_qstring(folder));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsFailedCopyTest,
    ::testing::Values(
        FailedCopy{"BackupOnAFullDisk", Copy::Backup, 4000,
                   [](SettingsSystemTest& t) {
                       return "Грешка при създаване на резервно копие: няма достатъчно място на "
                              "диска: " +
                              native(t.app->config.ARCHIVES_DIR);
                   }},
        FailedCopy{"BackupWithRoomLeft", Copy::Backup, std::uintmax_t(1) << 40,
                   [](SettingsSystemTest&) { return QString(); }},
        FailedCopy{"RestoreOnAFullDisk", Copy::Restore, 0,
                   [](SettingsSystemTest& t) {
                       return "Грешка при възстановяване: няма достатъчно място на диска: " +
                              native(t.app->config.DATABASE_PATH.parent_path());
                   }},
        FailedCopy{"RestoreWithRoomLeft", Copy::Restore, std::uintmax_t(1) << 40,
                   [](SettingsSystemTest&) { return QString(); }},
        FailedCopy{"NonDatabaseOnAFullDisk", Copy::RestoreOfANonDatabase, 0,
                   [](SettingsSystemTest&) {
                       return QStringLiteral(
                           "Грешка при възстановяване: файлът не е база данни на SQLite");
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

// The archive passed its check, but what reached the file fails it (here the copy is spoiled on
// its way): the earlier data are gone, so the box says the database was replaced, what the check
// found and what to do, and the screens show the restored data as after a success.
TEST_F(SettingsSystemTest, AResultFailingItsCheckIsSaidAsReplacedAndTheScreensShowIt) {
    ASSERT_TRUE(app->db.add_user(participant("AB12CD34", "Иван")));
    ASSERT_TRUE(app->db.save_checkin("AB12CD34", 13, 3600, CardInfo{}));
    const fs::path archive = back_up();
    ASSERT_TRUE(app->db.add_user(participant("EF56AB78", "Мария")));
    app->card_sync_cache[QStringLiteral("AB12CD34")] = CardSyncEntry{};
    journal.calls.clear();
    app->db.set_restore_copy_fault(
        [](const fs::path& written) { point_the_card_index_at_another_column(written); });

    restore(archive);
    ASSERT_EQ(prompts().calls().size(), 3u) << prompts().summary().join('\n').toStdString();
    const auto& box = prompts().calls()[2];
    EXPECT_EQ(box.kind, Kind::Error);
    EXPECT_EQ(box.title, "Грешка");
    EXPECT_EQ(box.text, "Базата данни е заменена от " + native(archive) +
                            ", но проверката на резултата откри повреда: row 1 missing from "
                            "index idx_checkins_card_uid\n\nВъзстановете друго резервно "
                            "копие, преди да продължите работа.");
    EXPECT_EQ(journal.calls, (QStringList{"end_edit_mode", "close_edit_windows", "refresh_users",
                                          "refresh_start_groups"}));
    EXPECT_TRUE(app->card_sync_cache.empty());
    ASSERT_EQ(app->db.get_all_users().size(), 1u);
    EXPECT_EQ(app->db.get_all_users()[0].value("card_uid").to_text(), "AB12CD34");
}

TEST_F(SettingsSystemTest, CancelledRestoreChangesNothing) {
    const QByteArray before = file_bytes(app->config.DATABASE_PATH);
    prompts().answer(ScriptedPrompts::Cancel{});
    click("restore_button");
    const fs::path archive = back_up();
    prompts().clear();
    prompts().answer(archive);
    prompts().answer(false);
    click("restore_button");
    EXPECT_EQ(prompts().calls().size(), 2u);
    EXPECT_EQ(prompts().calls()[0].title, "Изберете резервно копие");
    EXPECT_EQ(prompts().calls()[0].text, path_to_qstring(app->config.ARCHIVES_DIR));
    EXPECT_EQ(prompts().calls()[0].file_types,
              (QStringList{"Database files (*.db)", "All files (*.*)"}));
    EXPECT_EQ(file_bytes(app->config.DATABASE_PATH), before);
    EXPECT_TRUE(journal.calls.isEmpty());
}

TEST_F(SettingsSystemTest, TheRouteResetGivesTheEightDefaultsUnderNewIds) {
    ASSERT_TRUE(app->db.save_route_setting(1, "Жена", 5, "Ж35 свой", "13,1,15", ""));
    tab->refresh_route_view();
    QStringList ids_before;
    for (const DbRow& row : app->db.get_all_route_settings()) {
        ids_before << row.value("id").to_text();
    }
    click("fix_routes_button");
    EXPECT_EQ(prompts().summary(),
              QStringList{"information: Успех / Настройките на маршрутите са поправени!"});
    const DbRows routes = app->db.get_all_route_settings();
    ASSERT_EQ(routes.size(), Config::DEFAULT_ROUTE_SETTINGS.size());
    for (const DbRow& row : routes) {
        EXPECT_FALSE(ids_before.contains(row.value("id").to_text()));
    }
    EXPECT_EQ(tab->routes->route_view_tree->model()->rowCount(), 8);
    EXPECT_EQ(find_row(tab->routes->route_view_tree, {{4, "Ж35 свой"}}), -1);
}

TEST_F(SettingsSystemTest, TheSystemBoxNamesTheRealSystemThePortsAndTheCounts) {
    ASSERT_TRUE(app->db.add_user(participant("AB12CD34", "Иван")));
    auto box_lines = [&] {
        prompts().clear();
        click("system_info_button");
        EXPECT_EQ(prompts().calls().size(), 1u);
        EXPECT_EQ(prompts().calls().back().title, "Системна информация");
        EXPECT_TRUE(prompts().calls().back().text.endsWith('\n'));
        return prompts().calls().back().text.split('\n');
    };

    QStringList lines = box_lines();
    ASSERT_EQ(lines.size(), 14);
    EXPECT_EQ(lines.mid(0, 7),
              (QStringList{"Системна информация:", "ОС: " + os_name_release(),
                           "Qt: " + QString::fromLatin1(qVersion()),
                           "SQLite: " + QString::fromLatin1(sqlite3_libversion()),
                           "База данни: " +
                               QDir::toNativeSeparators(path_to_qstring(app->config.DATABASE_PATH)),
                           "Налични COM портове: Няма", ""}));
    EXPECT_EQ(lines.mid(7, 6),
              (QStringList{"Статистика на базата:", "Потребители: 1", "Чеквания: 0",
                           "Устройства: 13", "Маршрутни настройки: 8", "Стартови групи: 0"}));

    ports = {"/dev/ttyUSB0", "/dev/ttyACM0"};
    EXPECT_EQ(box_lines()[5], "Налични COM портове: /dev/ttyACM0, /dev/ttyUSB0");
}

TEST_F(SettingsSystemTest, CountsThatCannotBeReadAreAnErrorNeverNoData) {
    struct Case {
        const char* fault;
        std::function<void()> make;
        QString line;
    };
    std::unique_ptr<SQLite::Database> other;
    const Case cases[] = {
        {"store closed", [&] { app->db.close(); },
         "Грешка при получаване на статистика: Cannot operate on a closed database."},
        {"a table taken away", [&] { test::drop_table_behind_the_store(app->db, "devices"); },
         "Грешка при получаване на статистика: no such table: devices"},
        {"held by another program",
         [&] {
             other = std::make_unique<SQLite::Database>(app->config.DATABASE_PATH,
                                                        SQLite::OPEN_READWRITE);
             other->exec("BEGIN EXCLUSIVE");
         },
         "Грешка при получаване на статистика: базата данни е заета от друга програма: "
         "затворете програмата, която използва файла на базата данни, и опитайте отново "
         "(database is locked)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        c.make();
        prompts().clear();
        click("system_info_button");
        ASSERT_EQ(prompts().calls().size(), 1u);
        const auto& box = prompts().calls().back();
        EXPECT_EQ(box.kind, ScriptedPrompts::Kind::Error);
        EXPECT_EQ(box.title, "Грешка");
        // The facts that do not need the store still help; the counts give way to the failure.
        const QStringList lines = box.text.split('\n');
        EXPECT_EQ(lines.mid(0, 2),
                  (QStringList{"Системна информация:", "ОС: " + os_name_release()}));
        EXPECT_EQ(lines.mid(7), (QStringList{"Статистика на базата:", c.line, ""}));
        other.reset();
        app->db.reconnect();
    }
}

TEST_F(SettingsSystemTest, TheManualOpensInANewWindowAtEachPress) {
    click("instructions_button");
    click("instructions_button");
    const auto windows = app->root->findChildren<InstructionsWindow*>();
    ASSERT_EQ(windows.size(), 2);
    for (InstructionsWindow* window : windows) {
        EXPECT_TRUE(window->isVisible());
        EXPECT_FALSE(window->isModal());
        EXPECT_TRUE(window->isWindow());
        EXPECT_EQ(window->windowTitle(), "📖 Инструкция за работа - Tarvik");
        EXPECT_TRUE(window->text_area->isReadOnly());
        EXPECT_EQ(window->text_area->toPlainText(), InstructionsWindow::manual_text());
        EXPECT_TRUE(window->text_area->font().fixedPitch());
    }
    // Typing changes nothing; the close button ends the window.
    QTest::keyClicks(windows[0]->text_area, "x");
    EXPECT_EQ(windows[0]->text_area->toPlainText(), InstructionsWindow::manual_text());
    QPointer<InstructionsWindow> closing = windows[0];
    windows[0]->findChild<QPushButton*>("close_button")->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closing.isNull());
    EXPECT_EQ(app->root->findChildren<InstructionsWindow*>().size(), 1);
}

TEST_F(SettingsSystemTest, TheManualStaysOpenOnReturnAndEscapeAndClosesByItsOwnControl) {
    click("instructions_button");
    ASSERT_EQ(app->root->findChildren<InstructionsWindow*>().size(), 1);
    QPointer<InstructionsWindow> window = app->root->findChildren<InstructionsWindow*>().front();
    auto* close_button = window->findChild<QPushButton*>("close_button");
    ASSERT_NE(close_button, nullptr);
    const std::vector<std::pair<const char*, QWidget*>> targets = {
        {"window", window.data()}, {"text", window->text_area}, {"close button", close_button}};
    for (const auto& [name, target] : targets) {
        for (const auto& [key_name, key] :
             {std::pair{"Return", Qt::Key_Return}, std::pair{"Enter", Qt::Key_Enter},
              std::pair{"Escape", Qt::Key_Escape}}) {
            target->setFocus();
            QTest::keyClick(target, key);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            ASSERT_TRUE(window && window->isVisible()) << key_name << " on the " << name;
        }
    }
    // The title bar's close control.
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

} // namespace
} // namespace tarvik::test
