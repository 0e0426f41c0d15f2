// Restores that meet the rest of the program: the reading thread writing check-ins while the
// database is swapped, and a registration form left in edit mode.

#include "app/main_interface.h"
#include "app/main_window.h"
#include "config.h"
#include "fake_reader.h"
#include "gui/common/table_view.h"
#include "gui/recording_pages.h"
#include "gui/registration/registration_tab.h"
#include "gui/serial/serial_tab.h"
#include "gui/settings/settings_tab.h"
#include "gui/start/start_group_table_model.h"
#include "gui/start/start_tab.h"
#include "prompts_script.h"
#include "screen_test_app.h"
#include "support/printers.h"
#include "support/store_faults.h"
#include "support/temp_folder.h"

#include <QDir>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <atomic>
#include <climits>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace tarvik {
namespace {

using namespace std::chrono_literals;
using test::FakeReader;
using test::ScriptedPrompts;
using test::wait_until;

// The scripted prompts, noting how many lines the reader had sent when the operator confirmed.
class ConfirmationMark final : public Prompts {
public:
    ConfirmationMark(ScriptedPrompts& script, std::function<void()> on_confirm)
        : script_(script), on_confirm_(std::move(on_confirm)) {}

    void information(QWidget* p, const QString& t, const QString& x) override {
        script_.information(p, t, x);
    }
    void warning(QWidget* p, const QString& t, const QString& x) override {
        script_.warning(p, t, x);
    }
    void error(QWidget* p, const QString& t, const QString& x) override { script_.error(p, t, x); }
    bool ask_yes_no(QWidget* p, const QString& t, const QString& x) override {
        const bool yes = script_.ask_yes_no(p, t, x);
        if (yes) {
            on_confirm_();
        }
        return yes;
    }
    int error_with_choices(QWidget* p, const QString& t, const QString& x,
                           const QStringList& b) override {
        return script_.error_with_choices(p, t, x, b);
    }
    std::optional<QString> ask_text(QWidget* p, const QString& t, const QString& l) override {
        return script_.ask_text(p, t, l);
    }
    std::optional<int> ask_integer(QWidget* p, const QString& t, const QString& l, int v, int mn,
                                   int mx) override {
        return script_.ask_integer(p, t, l, v, mn, mx);
    }
    std::optional<std::filesystem::path> open_file(QWidget* p, const QString& t,
                                                   const std::filesystem::path& f,
                                                   const std::vector<FileType>& y) override {
        return script_.open_file(p, t, f, y);
    }
    std::optional<std::filesystem::path> save_file(QWidget* p, const QString& t,
                                                   const std::filesystem::path& f, const QString& n,
                                                   const QString& s,
                                                   const std::vector<FileType>& y) override {
        return script_.save_file(p, t, f, n, s, y);
    }

private:
    ScriptedPrompts& script_;
    std::function<void()> on_confirm_;
};

ReaderTiming quick_timing() {
    ReaderTiming timing;
    timing.connect_settle = 20ms;
    timing.reopen_pause = 10ms;
    timing.disconnect_pause = 5ms;
    timing.read_poll = 10ms;
    return timing;
}

QString card_of(int line) {
    return QStringLiteral("CA%1").arg(line, 6, 10, QLatin1Char('0'));
}

TEST(SettingsRestoreWithIntakeTest, EveryLineSentFromTheConfirmationOnIsInTheRestoredDatabase) {
    QStringList ports;
    const auto previous = RFIDReader::set_port_enumerator([&] { return ports; });
    test::TempFolder folder;
    Config config(folder.path());
    DatabaseManager db(config);
    ScriptedPrompts script;
    std::atomic<int> sent{0};
    std::atomic<int> stop_after{INT_MAX};
    std::atomic<int> mark{-1};
    ConfirmationMark prompts(script, [&] {
        mark = sent.load();
        stop_after = mark + 150;
    });
    test::Journal journal;
    ScreenFactory screens = test::recording_screens(journal, true);
    screens.settings = [](QWidget* parent, AppInterface& app) -> SettingsPage* {
        return new SettingsTab(parent, app);
    };
    MainWindow window;
    auto app = std::make_unique<RFIDMainInterface>(&window, config, prompts, screens, &db);
    app->rfid_reader.set_timing(quick_timing());
    auto* settings = static_cast<SettingsTab*>(app->settings_tab);
    auto* serial = static_cast<SerialTab*>(app->serial_tab);

    FakeReader fake;
    ports = {fake.port_name()};
    serial->findChild<QPushButton*>("refresh_ports_button")->click();
    serial->port_listbox->setCurrentRow(0);
    serial->findChild<QPushButton*>("connect_button")->click();
    ASSERT_TRUE(app->rfid_reader.is_connected());

    // The archive to restore, made by the backup button.
    settings->findChild<QPushButton*>("backup_button")->click();
    ASSERT_EQ(script.calls().size(), 1u);
    const QString made = script.calls()[0].text.section(QStringLiteral(": "), 1);
    const std::filesystem::path archive = qstring_to_path(QDir::fromNativeSeparators(made));

    std::thread sender([&] {
        for (int line = 0; line < stop_after.load(); ++line) {
            fake.send_line(
                QStringLiteral("CHECKIN_FULL:%1:13:%2:0:1:S").arg(card_of(line)).arg(3600 + line));
            sent = line + 1;
        }
    });
    // Check-ins are arriving when the operator restores.
    ASSERT_TRUE(wait_until([&] { return sent.load() >= 30; }));
    script.answer(archive);
    script.answer(true);
    settings->findChild<QPushButton*>("restore_button")->click();
    sender.join();
    EXPECT_EQ(script.calls().back().text, "Базата данни е възстановена успешно!");
    ASSERT_GE(mark.load(), 30);

    auto stored_cards = [&] {
        QSet<QString> cards;
        const QueryResult rows =
            db.execute_safe_query("SELECT card_uid FROM checkins", {}, false, true);
        for (const DbRow& row : rows.rows) {
            cards.insert(row[0].to_text());
        }
        return cards;
    };
    const int last = sent.load();
    // The intake drains at the disk's pace, which a loaded machine slows down: the wait lasts as
    // long as lines keep being stored, and fails only when the storing stops.
    qsizetype stored = -1;
    while (!stored_cards().contains(card_of(last - 1))) {
        const qsizetype now = stored_cards().size();
        ASSERT_GT(now, stored) << "no line stored for 10 s";
        stored = now;
        wait_until(
            [&] {
                const QSet<QString> cards = stored_cards();
                return cards.contains(card_of(last - 1)) || cards.size() > stored;
            },
            10s);
    }
    const QSet<QString> cards = stored_cards();
    for (int line = mark.load(); line < last; ++line) {
        EXPECT_TRUE(cards.contains(card_of(line))) << card_of(line).toStdString();
    }
    const QueryResult check = db.execute_safe_query("PRAGMA quick_check", {}, true);
    EXPECT_EQ(check.row->values().at(0).to_text(), "ok");

    app.reset();
    RFIDReader::set_port_enumerator(previous);
}

// Another database beside the store's, holding one saved list of that name.
std::filesystem::path database_with_list(test::ScreenTestApp& app, const QString& list_name) {
    const std::filesystem::path file = app.folder() / "other.db";
    DatabaseManager other(app.config, file);
    EXPECT_TRUE(other.save_list(list_name, "[]").ok);
    return file;
}

// Another program holding the database: the restore says why, says no success and leaves the
// data as they were.
TEST(SettingsRestoreWhileHeldTest, TheRefusalSaysTheStoresReasonAndNoSuccess) {
    test::ScreenTestApp app;
    auto* settings = new SettingsTab(app.notebook, app);
    app.put_page(AppInterface::SettingsPageIndex, settings);
    ASSERT_TRUE(app.db.save_list("Пролет", "[]").ok);
    const std::filesystem::path source = database_with_list(app, "Есен");
    {
        const test::StoreHeldElsewhere held(app.db);
        app.scripted().answer(source);
        app.scripted().answer(true);
        settings->findChild<QPushButton*>("restore_button")->click();
    }
    const auto& calls = app.scripted().calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().kind, ScriptedPrompts::Kind::Error);
    EXPECT_EQ(calls.back().text,
              "Грешка при възстановяване: базата данни е заета от друга програма: затворете "
              "програмата, която използва файла на базата данни, и опитайте отново (database is "
              "locked)");
    for (const ScriptedPrompts::Call& call : calls) {
        EXPECT_NE(call.text, "Базата данни е възстановена успешно!");
    }
    const QueryResult lists =
        app.db.execute_safe_query("SELECT list_name FROM saved_lists", {}, false, true);
    ASSERT_EQ(lists.rows.size(), 1u);
    EXPECT_EQ(lists.rows[0][0].to_text(), "Пролет");
}

// After a restore, a form left in edit mode holds an id of the replaced data: saving it must not
// write over the restored row that happens to carry that id.
TEST(SettingsRestoreWithRegistrationTest, SavingAFormLeftInEditModeCannotChangeARestoredRow) {
    test::ScreenTestApp app;
    auto* registration = new RegistrationTab(app.notebook, app);
    app.put_page(AppInterface::RegistrationPageIndex, registration);
    auto* settings = new SettingsTab(app.notebook, app);
    app.put_page(AppInterface::SettingsPageIndex, settings);

    User ivan;
    ivan.card_uid = "AB12CD34";
    ivan.name = "Иван";
    ivan.family = "Петров";
    ivan.gender = "Мъж";
    ivan.age_group = 4;
    ivan.settlement = "Троян";
    ASSERT_TRUE(app.db.add_user(ivan));

    // The copy to restore holds another participant under the same id.
    const std::filesystem::path source = app.folder() / "other.db";
    {
        DatabaseManager other(app.config, source);
        User maria = ivan;
        maria.card_uid = "EF56AB78";
        maria.name = "Мария";
        maria.gender = "Жена";
        ASSERT_TRUE(other.add_user(maria));
    }
    const auto stored_id = app.db.get_user_by_card("AB12CD34")->value("id").to_int();

    registration->refresh_users();
    registration->edit_user(0);
    ASSERT_TRUE(registration->edit_mode);
    ASSERT_EQ(registration->current_edit_id, stored_id);
    registration->line_entry("Име:")->setText("Променен");

    app.scripted().answer(source);
    app.scripted().answer(true);
    settings->findChild<QPushButton*>("restore_button")->click();
    ASSERT_EQ(app.scripted().calls().back().text, "Базата данни е възстановена успешно!");
    EXPECT_FALSE(registration->edit_mode);
    EXPECT_FALSE(registration->current_edit_id.has_value());

    for (QPushButton* button : registration->findChildren<QPushButton*>()) {
        if (button->text() == "💾 Запази") {
            button->click();
        }
    }
    const auto maria = app.db.get_user_by_card("EF56AB78");
    ASSERT_TRUE(maria.has_value());
    EXPECT_EQ(maria->value("id").to_int(), stored_id);
    EXPECT_EQ(maria->value("name").to_text(), "Мария");
    EXPECT_EQ(maria->value("gender").to_text(), "Жена");
}

// The list picker loads a list by its id; after a restore that id may name another list, so a
// restore closes the picker.
TEST(SettingsRestoreWithRegistrationTest, AnOpenListPickerClosesWithARestore) {
    test::ScreenTestApp app;
    auto* registration = new RegistrationTab(app.notebook, app);
    app.put_page(AppInterface::RegistrationPageIndex, registration);
    auto* settings = new SettingsTab(app.notebook, app);
    app.put_page(AppInterface::SettingsPageIndex, settings);

    ASSERT_TRUE(app.db.save_list("Пролет", "[]").ok);
    const std::filesystem::path source = database_with_list(app, "Есен");
    // Two pickers open: both list ids of the replaced data.
    QList<QPointer<QWidget>> pickers;
    for (int i = 0; i < 2; ++i) {
        for (QPushButton* button : registration->findChildren<QPushButton*>()) {
            if (button->text() == "📖 Четене на списък") {
                button->click();
            }
        }
        ASSERT_FALSE(registration->list_picker.isNull());
        pickers.append(registration->list_picker.data());
    }

    app.scripted().answer(source);
    app.scripted().answer(true);
    settings->findChild<QPushButton*>("restore_button")->click();
    ASSERT_EQ(app.scripted().calls().back().text, "Базата данни е възстановена успешно!");
    for (const QPointer<QWidget>& picker : pickers) {
        EXPECT_TRUE(picker.isNull() || picker->isHidden());
    }
}

// An open group window writes its group by id; a restore closes it.
TEST(SettingsRestoreWithStartTest, OpenGroupWindowsCloseWithARestore) {
    test::ScreenTestApp app;
    auto* start = new StartTab(app.notebook, app);
    app.put_page(AppInterface::StartPageIndex, start);
    auto* settings = new SettingsTab(app.notebook, app);
    app.put_page(AppInterface::SettingsPageIndex, settings);
    settings->findChild<QPushButton*>("backup_button")->click();
    const QString made = app.scripted().calls().back().text.section(QStringLiteral(": "), 1);

    ASSERT_TRUE(app.db.add_start_group("I", "300", "09:00", "[]"));
    start->refresh_start_groups();
    ASSERT_GE(start->start_model->rowCount(), 1);
    start->start_tree->selectionModel()->select(
        start->start_model->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    for (QPushButton* button : start->findChildren<QPushButton*>()) {
        if (button->text() == "✏️ Редактирай група") {
            button->click();
        }
    }
    ASSERT_EQ(start->open_windows().size(), 1);

    app.scripted().answer(qstring_to_path(QDir::fromNativeSeparators(made)));
    app.scripted().answer(true);
    settings->findChild<QPushButton*>("restore_button")->click();
    ASSERT_EQ(app.scripted().calls().back().text, "Базата данни е възстановена успешно!");
    EXPECT_TRUE(start->open_windows().isEmpty());
    EXPECT_TRUE(app.db.get_all_start_groups().empty());
}

} // namespace
} // namespace tarvik
