#pragma once

#include "base/clock.h"
#include "base/console.h"
#include "gui/common/app_interface.h"
#include "gui/common/table_view.h"
#include "gui/registration/reg_checkins_model.h"
#include "gui/registration/registration_tab.h"
#include "gui/registration/users_table_model.h"
#include "model_checks.h"
#include "screen_test_app.h"
#include "support/printers.h"
#include "support/widget_actions.h"

#include <QApplication>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <gtest/gtest.h>
#include <memory>

namespace tarvik::test {

using Kind = ScriptedPrompts::Kind;

// The registration screen on a temporary store, with scripted prompts and deferred calls
// advanced by hand; the fields, buttons and tables are found as an operator (or a screen reader)
// finds them, by their labels and texts.
class RegistrationTest : public ::testing::Test {
protected:
    RegistrationTest() : app(clock), tab(new RegistrationTab(app.notebook, app)) {
        models.check(tab->users_model, "users_model");
        models.check(tab->checkins_model, "checkins_model");
        app.put_page(AppInterface::RegistrationPageIndex, tab);
        console.clear();
    }

    ScriptedPrompts& prompts() { return app.scripted(); }
    ManualDeferredCalls& calls() { return app.manual_calls(); }

    QLineEdit* entry(const QString& label) { return named<QLineEdit>(tab, label); }
    QComboBox* combo(const QString& label) { return named<QComboBox>(tab, label); }
    void click(const QString& text, QWidget* within = nullptr) {
        click_named(within ? within : tab, text);
    }

    void type(const QString& label, const QString& text) { entry(label)->setText(text); }
    // Picks an entry as the operator does (the custom settlement row reacts only to a pick).
    void pick(const QString& label, const QString& text) { choose(combo(label), text); }

    struct Form {
        QString uid;
        QString name;
        QString surname;
        QString family;
        QString gender;
        QString age;
        QString settlement;
        QString custom;
        QString start_number;
    };
    static Form complete_form(const QString& uid) {
        return {uid, "Иван", "", "Петров", "Мъж", "4. 21", "Троян", "", "7"};
    }
    void fill(const Form& form) {
        type("Card UID:", form.uid);
        type("Име:", form.name);
        type("Презиме:", form.surname);
        type("Фамилия:", form.family);
        type("Стартов номер:", form.start_number);
        for (const auto& [label, value] : {std::pair{QString("Пол:"), form.gender},
                                           {QString("Възрастова група:"), form.age},
                                           {QString("Селище:"), form.settlement}}) {
            if (value.isEmpty()) {
                combo(label)->setCurrentIndex(-1);
            } else {
                pick(label, value);
            }
        }
        tab->custom_settlement_entry->setText(form.custom);
    }
    QString field(const QString& label) { return entry(label)->text(); }
    QString chosen(const QString& label) { return combo(label)->currentText(); }

    // A participant stored straight into the table, with a registration date of its own.
    std::int64_t store_user(const QString& uid, const QString& name, const QString& family,
                            const DbValue& date, const DbValue& start_number = 7,
                            const QString& surname = "", int age_group = 4,
                            const QString& gender = "Мъж", const QString& settlement = "Троян") {
        const QueryResult done = app.db.execute_safe_query(
            "INSERT INTO users (card_uid, name, surname, family, gender, age_group, settlement, "
            "start_number, registration_date) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {uid, name, surname, family, gender, age_group, settlement, start_number, date});
        EXPECT_TRUE(done.ok) << done.error.toStdString();
        return done.last_insert_id;
    }
    void store_checkin(const QString& uid, int device, int seconds, const QString& type = "C",
                       int route_option = 1) {
        CardInfo info;
        info.checkpoint_type = type;
        ASSERT_TRUE(app.db.save_checkin(uid, device, seconds, info, route_option));
    }
    std::int64_t count(const QString& sql) {
        return app.db.execute_safe_query(sql, {}, true).row.value()[0].to_int();
    }
    void fail_writes(const QString& trigger) { ASSERT_TRUE(app.db.execute_safe_query(trigger).ok); }

    QString user_cell(int row, int column) {
        return tab->users_model->index(row, column).data().toString();
    }
    QString checkin_cell(int row, int column) {
        return tab->checkins_model->index(row, column).data().toString();
    }
    void select_user_row(int row) {
        tab->user_tree->selectionModel()->select(tab->users_model->index(row, 0),
                                                 QItemSelectionModel::ClearAndSelect |
                                                     QItemSelectionModel::Rows);
    }
    QStringList logs() { return app.log_page().logs(); }
    // The boxes shown so far, "kind: title / text", and forgets them.
    QStringList take_boxes() {
        const QStringList shown = prompts().summary();
        prompts().clear();
        return shown;
    }

    ManualClock clock{QDateTime(QDate(2026, 12, 15), QTime(18, 30, 5), Qt::LocalTime)};
    ConsoleCapture console;
    ScreenTestApp app;
    RegistrationTab* tab;
    ModelChecks models;
};

} // namespace tarvik::test
