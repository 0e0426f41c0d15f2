#include "base/console.h"
#include "gui/common/prompts.h"
#include "settings_screen.h"
#include "support/store_faults.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

namespace tarvik::test {
namespace {

enum RouteColumn { Id, Option, Gender, Age, Name, Devices, Description };

class SettingsRoutesTest : public SettingsScreenTest {
protected:
    int route_count() { return static_cast<int>(app->db.get_all_route_settings().size()); }

    void set_key(const QString& gender, const QString& age) {
        tab->routes->edit_gender->setCurrentText(gender);
        tab->routes->edit_age_group->setCurrentText(age);
    }

    void fill(const QString& name, const QString& devices, const QString& description = {}) {
        tab->routes->edit_route_name->setText(name);
        tab->routes->edit_required_devices->setPlainText(devices);
        tab->routes->edit_route_description->setText(description);
    }

    QStringList editor() const {
        return {tab->routes->edit_route_name->text(),
                tab->routes->edit_required_devices->toPlainText(),
                tab->routes->edit_route_description->text()};
    }
};

TEST_F(SettingsRoutesTest, BuildsFourPagesFillsItsTablesAndLeavesTheEditorEmpty) {
    QStringList pages;
    for (int i = 0; i < tab->inner_notebook->count(); ++i) {
        pages << tab->inner_notebook->tabText(i);
    }
    EXPECT_EQ(pages,
              (QStringList{"🛣️ Маршрути", "⏱️ Контролни времена",
                           "🏙️ Селища", "🔧 Системна"}));
    EXPECT_EQ(tab->routes->route_view_tree->model()->rowCount(), 8);
    EXPECT_EQ(tab->control_times->control_time_tree->model()->rowCount(), 24);
    EXPECT_EQ(tab->settlements->settlement_tree->model()->rowCount(), 29);
    EXPECT_EQ(editor(), (QStringList{"", "", ""}));
    EXPECT_EQ(tab->routes->edit_route_option->currentText(), "1");
    EXPECT_EQ(tab->routes->edit_gender->currentText(), "Мъж");
    EXPECT_EQ(tab->routes->edit_age_group->currentText(), "Всички");
    EXPECT_EQ(tab->routes->edit_age_group->count(), 13);
    // The shell's table-size row goes below the inner notebook.
    EXPECT_EQ(tab->page_layout()->indexOf(tab->inner_notebook), 0);

    // Every field, table and button can be told apart by a screen reader.
    for (QWidget* widget : tab->findChildren<QWidget*>()) {
        if (qobject_cast<QPushButton*>(widget) || qobject_cast<QLineEdit*>(widget) ||
            qobject_cast<QComboBox*>(widget) || qobject_cast<QPlainTextEdit*>(widget) ||
            qobject_cast<TableView*>(widget)) {
            if (qobject_cast<QLineEdit*>(widget) && qobject_cast<QComboBox*>(widget->parent())) {
                continue;
            }
            EXPECT_FALSE(widget->accessibleName().isEmpty()) << widget->objectName().toStdString();
        }
    }
}

TEST_F(SettingsRoutesTest, RouteTableShowsTheStoredRowsWithTheirColumns) {
    const int row = find_row(tab->routes->route_view_tree, {{Gender, "Мъж"}, {Age, "14"}});
    ASSERT_GE(row, 0);
    const QStringList cells = row_cells(tab->routes->route_view_tree, row);
    EXPECT_EQ(cells.mid(1), (QStringList{"Маршрут 1", "Мъж", "14", "М14 Старт-1-2-3-4-Финал",
                                         "13,1,2,3,4,15", "М14 Старт-1-2-3-4-Финал"}));
    QStringList headers;
    for (int column = 0; column < 7; ++column) {
        headers
            << tab->routes->route_view_tree->model()->headerData(column, Qt::Horizontal).toString();
    }
    EXPECT_EQ(headers, (QStringList{"ID", "Маршрут", "Пол", "Възрастова група", "Име на маршрута",
                                    "Задължителни устройства", "Описание"}));
}

TEST_F(SettingsRoutesTest, AgeGroupsOutsideTheLabelsShowAsTheirNumber) {
    // A restored or foreign database may hold any number.
    ASSERT_TRUE(app->db.execute_safe_query(
        "INSERT INTO route_settings (route_option, gender, age_group, route_name, "
        "required_devices) VALUES (1, 'Мъж', 13, 'Чужд', '13,15'), (1, 'Жена', -1, 'Друг', "
        "'13,15')"));
    tab->refresh_route_view();
    EXPECT_EQ(tab->routes->route_view_tree->model()->rowCount(), 10);
    EXPECT_GE(find_row(tab->routes->route_view_tree, {{Age, "13"}, {Name, "Чужд"}}), 0);
    EXPECT_GE(find_row(tab->routes->route_view_tree, {{Age, "-1"}, {Name, "Друг"}}), 0);
}

TEST_F(SettingsRoutesTest, LoadShowsTheStoredRouteOrAProposalAndStoresNothing) {
    fill("стар", "стар", "описание");
    set_key("Жена", "Всички");
    click("load_route_button");
    EXPECT_EQ(editor(), (QStringList{"Маршрут 1: Старт-1-2-3-4-5-МФ14-6-7-8-9-10-Финал",
                                     "13,1,2,3,4,5,14,6,7,8,9,10,15", ""}));

    // No route of its own for "21": the proposal.
    set_key("Мъж", "21");
    click("load_route_button");
    EXPECT_EQ(editor(), (QStringList{"М21 Старт,1,2,3,4,МФ14,6,7,8,9,10,Финал",
                                     "13,1,2,3,4,14,6,7,8,9,10,15", ""}));
    EXPECT_EQ(route_count(), 8);

    // Changing the gender or the age group alone loads nothing; choosing a route option does.
    fill("свой", "13,15");
    choose(tab->routes->edit_gender, "Жена");
    choose(tab->routes->edit_age_group, "14");
    EXPECT_EQ(tab->routes->edit_route_name->text(), "свой");
    choose(tab->routes->edit_route_option, "1");
    EXPECT_EQ(tab->routes->edit_route_name->text(), "Ж14 Старт-1-2-3-4-Финал");
    EXPECT_TRUE(prompts().calls().empty());
}

TEST_F(SettingsRoutesTest, NewProposesForTheKeyEvenWhenARouteIsStored) {
    set_key("Жена", "Всички");
    click("new_route_button");
    EXPECT_EQ(editor(), (QStringList{"Маршрут 1 (Жена)", "13,1,2,3,4,5,14,6,7,8,9,10,15", ""}));
    EXPECT_EQ(route_count(), 8);
}

TEST_F(SettingsRoutesTest, SaveStoresTheReadDevicesUnderTheKeyAndShowsIt) {
    set_key("Мъж", "14");
    click("load_route_button");
    tab->routes->edit_required_devices->setPlainText(" 13, 1 ,x,2,015");
    click("save_route_button");
    EXPECT_EQ(prompts().summary(),
              QStringList{"information: Успех / Маршрутните настройки са запазени!"});

    // One row for the key, replaced, with an empty description; the editor keeps its text.
    const int row = find_row(tab->routes->route_view_tree, {{Gender, "Мъж"}, {Age, "14"}});
    ASSERT_GE(row, 0);
    EXPECT_EQ(cell(tab->routes->route_view_tree, row, Devices), "13,1,2,15");
    EXPECT_EQ(cell(tab->routes->route_view_tree, row, Description), "");
    EXPECT_EQ(route_count(), 8);
    EXPECT_EQ(app->db.get_route_settings(1, "Мъж", 1)->value("required_devices").to_text(),
              "13,1,2,15");
    EXPECT_EQ(tab->routes->edit_required_devices->toPlainText(), " 13, 1 ,x,2,015");
}

TEST_F(SettingsRoutesTest, SavingAfterChangingTheAgeStoresASecondRow) {
    select(tab->routes->route_view_tree,
           find_row(tab->routes->route_view_tree, {{Gender, "Жена"}, {Age, "16"}}));
    EXPECT_EQ(tab->routes->edit_gender->currentText(), "Жена");
    EXPECT_EQ(tab->routes->edit_age_group->currentText(), "16");
    EXPECT_EQ(tab->routes->edit_route_name->text(), "Ж16 Старт-1-2-3-4-МФ14-6-7-8-9-10-Финал");

    tab->routes->edit_age_group->setCurrentText("21");
    tab->routes->edit_route_description->setText("  за 21  ");
    click("save_route_button");
    EXPECT_EQ(route_count(), 9);
    const int added = find_row(tab->routes->route_view_tree, {{Gender, "Жена"}, {Age, "21"}});
    ASSERT_GE(added, 0);
    EXPECT_EQ(cell(tab->routes->route_view_tree, added, Name),
              "Ж16 Старт-1-2-3-4-МФ14-6-7-8-9-10-Финал");
    EXPECT_EQ(cell(tab->routes->route_view_tree, added, Description), "за 21");
    EXPECT_GE(find_row(tab->routes->route_view_tree, {{Gender, "Жена"}, {Age, "16"}}), 0);
}

TEST_F(SettingsRoutesTest, ARowOfAnotherRouteOptionIsShownAndSavedUnderItsOwnKey) {
    // A restored or copied database may hold route options the drop-down does not offer.
    ASSERT_TRUE(app->db.execute_safe_query(
        "INSERT INTO route_settings (route_option, gender, age_group, route_name, "
        "required_devices, description) VALUES (2, 'Жена', 0, 'Втори', '13,5,15', 'д')"));
    tab->refresh_route_view();
    RoutesPage& routes = *tab->routes;
    select(routes.route_view_tree,
           find_row(routes.route_view_tree, {{Option, "Маршрут 2"}, {Gender, "Жена"}}));
    EXPECT_EQ(routes.edit_route_option->currentText(), "2");
    EXPECT_EQ(editor(), (QStringList{"Втори", "13,5,15", "д"}));

    routes.edit_route_name->setText("Втори, сменен");
    click("save_route_button");
    EXPECT_EQ(prompts().summary(),
              QStringList{"information: Успех / Маршрутните настройки са запазени!"});
    EXPECT_EQ(route_count(), 9);
    EXPECT_EQ(app->db.get_route_settings(2, "Жена", 0)->value("route_name").to_text(),
              "Втори, сменен");
    EXPECT_EQ(app->db.get_route_settings(1, "Жена", 0)->value("route_name").to_text(),
              "Маршрут 1: Старт-1-2-3-4-5-МФ14-6-7-8-9-10-Финал");

    // A row of option 1 brings the drop-down back to it; the other option stays offered once.
    select(routes.route_view_tree,
           find_row(routes.route_view_tree, {{Option, "Маршрут 1"}, {Gender, "Жена"}}));
    EXPECT_EQ(routes.edit_route_option->currentText(), "1");
    select(routes.route_view_tree, find_row(routes.route_view_tree, {{Option, "Маршрут 2"}}));
    EXPECT_EQ(routes.edit_route_option->count(), 2);
}

TEST_F(SettingsRoutesTest, ANewRouteIsInsertedAndDeleteRemovesIt) {
    set_key("Мъж", "70+");
    click("new_route_button");
    click("save_route_button");
    ASSERT_EQ(route_count(), 9);
    const int row = find_row(tab->routes->route_view_tree, {{Gender, "Мъж"}, {Age, "70+"}});
    ASSERT_GE(row, 0);
    EXPECT_EQ(cell(tab->routes->route_view_tree, row, Name),
              "М70+ Старт,1,2,3,4,МФ14,6,7,8,9,10,Финал");

    // "No" keeps it.
    select(tab->routes->route_view_tree, row);
    prompts().clear();
    prompts().answer(false);
    click("delete_route_button");
    EXPECT_EQ(route_count(), 9);
    ASSERT_EQ(prompts().calls().size(), 1u);
    EXPECT_EQ(prompts().calls()[0].title, "Потвърждение за изтриване");
    EXPECT_EQ(prompts().calls()[0].text,
              "Сигурни ли сте, че искате да изтриете този маршрут?\n\nМаршрут: Маршрут 1\nПол: "
              "Мъж\nВъзрастова група: 70+\nИме: М70+ Старт,1,2,3,4,МФ14,6,7,8,9,10,Финал");

    prompts().clear();
    prompts().answer(true);
    click("delete_route_button");
    EXPECT_EQ(route_count(), 8);
    EXPECT_EQ(find_row(tab->routes->route_view_tree, {{Gender, "Мъж"}, {Age, "70+"}}), -1);
    EXPECT_TRUE(prompts().has(Kind::Information, "Успех", "Маршрутът е изтрит успешно!"));
    // The key stays, the fields are emptied.
    EXPECT_EQ(editor(), (QStringList{"", "", ""}));
    EXPECT_EQ(tab->routes->edit_age_group->currentText(), "70+");

    prompts().clear();
    click("delete_route_button");
    EXPECT_EQ(prompts().summary(),
              QStringList{"warning: Предупреждение / Моля, изберете маршрут за изтриване!"});
}

struct RefusedSave {
    const char* name;
    QString route_name;
    QString devices;
    QString box;
};

void PrintTo(const RefusedSave& c, std::ostream* out) {
    *out << c.name;
}

class SettingsRefusedSaveTest : public SettingsRoutesTest,
                                public ::testing::WithParamInterface<RefusedSave> {};

TEST_P(SettingsRefusedSaveTest, ShowsItsMessageAndStoresNothing) {
    const RefusedSave& c = GetParam();
    set_key("Мъж", "21");
    fill(c.route_name, c.devices);
    click("save_route_button");
    EXPECT_EQ(prompts().summary(), QStringList{c.box});
    EXPECT_EQ(route_count(), 8);
    EXPECT_EQ(tab->routes->edit_required_devices->toPlainText(), c.devices);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsRefusedSaveTest,
    ::testing::Values(
        RefusedSave{"NoName", "   ", "13,15",
                    "warning: Предупреждение / Моля, въведете име на маршрута!"},
        RefusedSave{"NoDevices", "М21", " \n ",
                    "warning: Предупреждение / Моля, въведете задължителни устройства!"},
        RefusedSave{"LettersOnly", "М21", "старт,финал",
                    "warning: Предупреждение / Невалиден списък с устройства!"},
        RefusedSave{"NoStart", "М21", "1,2,15",
                    "warning: Предупреждение / Трябва да включите устройство 13 (старт)!"},
        RefusedSave{"NoFinal", "М21", "13,1,2",
                    "warning: Предупреждение / Трябва да включите устройство 15 (финал)!"},
        RefusedSave{"NumberTooLarge", "М21", "13,123456789012,15",
                    "error: Грешка / Невалиден формат на устройства: 123456789012 е твърде "
                    "голямо число"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- control times ---------------------------------------------------------------------------

enum TimeColumn { TimeId, TimeAge, TimeGender, TimeDescription, TimeMinutes, TimeAction };

// The three tables are read again after every change and after a restore: a read that fails
// keeps the lines shown, is said on the console every time and in one error box per run of
// failures, whichever table fails and however the store fails. A route that cannot be looked up
// is no key without a route: Load proposes nothing a save would write over it.
TEST_F(SettingsScreenTest, AFailedReadOfATableKeepsItsLinesAndIsSaidOncePerRun) {
    const auto lines = [](const TableView* view) {
        QStringList shown;
        for (int row = 0; row < view->model()->rowCount(); ++row) {
            shown << row_cells(view, row).join("¦");
        }
        return shown;
    };
    // In the order the restore reads them again.
    const struct {
        const TableView* view;
        std::string table;
        const char* refresh_button;
        QString failure;
    } tables[] = {
        {tab->control_times->control_time_tree, "control_times", nullptr,
         "Грешка при обновяване на контролните времена: "},
        {tab->settlements->settlement_tree, "settlements", "refresh_settlements_button",
         "Грешка при обновяване на селищата: "},
        {tab->routes->route_view_tree, "route_settings", "refresh_routes_button",
         "Грешка при обновяване на маршрутите: "},
    };
    std::vector<QStringList> shown;
    for (const auto& table : tables) {
        shown.push_back(lines(table.view));
        ASSERT_FALSE(shown.back().isEmpty()) << table.table;
    }
    ConsoleCapture console;
    for (const StoreFault& fault :
         {StoreFault::dropped("control_times"), StoreFault::dropped("settlements"),
          StoreFault::dropped("route_settings"), StoreFault::held(), StoreFault::random_bytes()}) {
        SCOPED_TRACE(fault.name());
        prompts().clear();
        console.clear();
        auto broken = std::make_unique<BrokenStore>(app->db, fault);
        QStringList boxes;
        for (const auto& table : tables) {
            if (fault.breaks(table.table)) {
                boxes << "error: Грешка / " + table.failure +
                             StoreFault::read_error(app->db, table.table);
            }
        }
        app->refresh_all_data();
        app->refresh_all_data();
        for (const auto& table : tables) {
            if (table.refresh_button != nullptr) {
                click(table.refresh_button);
            }
        }
        EXPECT_EQ(prompts().summary(), boxes);
        for (std::size_t i = 0; i < std::size(tables); ++i) {
            EXPECT_EQ(lines(tables[i].view), shown[i]) << tables[i].table;
            EXPECT_EQ(console.lines().filter(tables[i].failure).size(),
                      !fault.breaks(tables[i].table) ? 0
                      : tables[i].refresh_button     ? 3
                                                     : 2)
                << tables[i].table;
        }

        if (fault.breaks("route_settings")) {
            prompts().clear();
            tab->routes->edit_route_name->setText("Мой маршрут");
            tab->routes->edit_required_devices->setPlainText("13,1,15");
            click("load_route_button");
            EXPECT_EQ(prompts().summary(),
                      QStringList{"error: Грешка / Грешка при зареждане на настройки: " +
                                  StoreFault::read_error(app->db, "route_settings")});
            EXPECT_EQ(tab->routes->edit_route_name->text(), "Мой маршрут");
            EXPECT_EQ(tab->routes->edit_required_devices->toPlainText(), "13,1,15");
        }
        // Reads that work end the run: the next failure is shown again.
        broken.reset();
        prompts().clear();
        app->refresh_all_data();
        EXPECT_EQ(prompts().summary(), QStringList());
    }
}

class SettingsControlTimesTest : public SettingsScreenTest {
protected:
    int row_of(const QString& description, const QString& gender) {
        return find_row(tab->control_times->control_time_tree,
                        {{TimeDescription, description}, {TimeGender, gender}});
    }
};

TEST_F(SettingsControlTimesTest, AsksWithTheCurrentMinutesAndStoresTheAnswer) {
    const int row = row_of("35", "Жена");
    EXPECT_EQ(row_cells(tab->control_times->control_time_tree, row).mid(1),
              (QStringList{"5", "Жена", "35", "60", "✏️ Редактирай"}));
    select(tab->control_times->control_time_tree, row);
    prompts().answer(45);
    click("edit_control_time_button");

    ASSERT_GE(prompts().calls().size(), 1u);
    const auto& asked = prompts().calls()[0];
    EXPECT_EQ(asked.kind, Kind::Integer);
    EXPECT_EQ(asked.title, "Редактиране на контролно време");
    EXPECT_EQ(asked.text, "Въведете ново контролно време (в минути) за 35 (Жена):");
    EXPECT_EQ(asked.value, 60);
    EXPECT_EQ(asked.minimum, 1);
    EXPECT_EQ(asked.maximum, 180);
    EXPECT_TRUE(prompts().has(Kind::Information, "Успех",
                              "Контролното време за 35 (Жена) е променено на 45 минути!"));
    EXPECT_EQ(cell(tab->control_times->control_time_tree, row_of("35", "Жена"), TimeMinutes), "45");
    EXPECT_EQ(app->db.get_control_time(5, "Жена")->value("control_time").to_int(), 45);

    // The next question starts at the stored minutes; a cancel changes nothing.
    select(tab->control_times->control_time_tree, row_of("35", "Жена"));
    prompts().clear();
    prompts().answer(ScriptedPrompts::Cancel{});
    click("edit_control_time_button");
    EXPECT_EQ(prompts().calls().size(), 1u);
    EXPECT_EQ(prompts().calls()[0].value, 45);
    EXPECT_EQ(app->db.get_control_time(5, "Жена")->value("control_time").to_int(), 45);
}

TEST_F(SettingsControlTimesTest, NothingSelectedIsAWarning) {
    click("edit_control_time_button");
    EXPECT_EQ(prompts().summary(),
              QStringList{"warning: Предупреждение / Моля, изберете контролно време за "
                          "редактиране!"});
}

// The real dialog, offscreen: a typed 0 or 181 is never what it gives back.
TEST(ControlTimeDialogTest, TheRealInputDialogKeepsItsBounds) {
    QWidget parent;
    WidgetPrompts prompts;
    for (const QString typed : {"0", "181", "90"}) {
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            auto* spin = dialog->findChild<QSpinBox*>();
            ASSERT_NE(spin, nullptr);
            EXPECT_EQ(spin->minimum(), 1);
            EXPECT_EQ(spin->maximum(), 180);
            auto* line = spin->findChild<QLineEdit*>();
            line->selectAll();
            QTest::keyClicks(line, typed);
            dialog->accept();
        });
        const auto minutes =
            prompts.ask_integer(&parent, "Редактиране на контролно време", "минути:", 60, 1, 180);
        ASSERT_TRUE(minutes.has_value());
        EXPECT_GE(*minutes, 1) << typed.toStdString();
        EXPECT_LE(*minutes, 180) << typed.toStdString();
        if (typed == "90") {
            EXPECT_EQ(*minutes, 90);
        } else {
            EXPECT_NE(QString::number(*minutes), typed);
        }
    }
}

// --- settlements -----------------------------------------------------------------------------

class SettingsSettlementsTest : public SettingsScreenTest {
protected:
    int row_of(const QString& name) {
        return find_row(tab->settlements->settlement_tree, {{1, name}});
    }
    int settlement_count() { return static_cast<int>(app->db.get_all_settlements().size()); }
};

TEST_F(SettingsSettlementsTest, AddedFromTheEntryOnceAndRefusedTheSecondTime) {
    tab->settlements->new_settlement_entry->setText("  Елена ");
    click("save_new_settlement_button");
    EXPECT_EQ(prompts().summary(),
              QStringList{"information: Успех / Селището 'Елена' е добавено успешно!"});
    EXPECT_TRUE(tab->settlements->new_settlement_entry->text().isEmpty());
    ASSERT_GE(row_of("Елена"), 0);
    EXPECT_EQ(cell(tab->settlements->settlement_tree, row_of("Елена"), 2), "🗑️ Изтрий");

    prompts().clear();
    tab->settlements->new_settlement_entry->setText("Елена");
    click("save_new_settlement_button");
    EXPECT_EQ(prompts().summary(), QStringList{"error: Грешка / Селището вече съществува!"});
    EXPECT_EQ(tab->settlements->new_settlement_entry->text(), "Елена");
    EXPECT_EQ(settlement_count(), 30);

    prompts().clear();
    tab->settlements->new_settlement_entry->setText("   ");
    click("save_new_settlement_button");
    EXPECT_EQ(prompts().summary(),
              QStringList{"warning: Предупреждение / Моля, въведете име на селище!"});
}

TEST_F(SettingsSettlementsTest, AddedThroughTheDialogNamesItAsTyped) {
    prompts().answer(QString("  елена  "));
    click("add_settlement_button");
    ASSERT_EQ(prompts().calls().size(), 2u);
    EXPECT_EQ(prompts().calls()[0].title, "Добавяне на селище");
    EXPECT_EQ(prompts().calls()[0].text, "Въведете име на новото селище:");
    EXPECT_EQ(prompts().calls()[1].text, "Селището '  елена  ' е добавено успешно!");
    // Stored trimmed; letter case makes a different name.
    EXPECT_GE(row_of("елена"), 0);

    // Cancelled or blank: nothing at all; a stored name: refused.
    prompts().clear();
    prompts().answer(ScriptedPrompts::Cancel{});
    prompts().answer(QString("   "));
    prompts().answer(QString(" Троян "));
    click("add_settlement_button");
    click("add_settlement_button");
    click("add_settlement_button");
    EXPECT_EQ(prompts().summary().last(), "error: Грешка / Селището вече съществува!");
    EXPECT_EQ(prompts().calls().size(), 4u);
    EXPECT_EQ(settlement_count(), 30);
}

TEST_F(SettingsSettlementsTest, DeleteAsksAndRemovesIt) {
    select(tab->settlements->settlement_tree, row_of("Троян"));
    prompts().answer(false);
    click("delete_settlement_button");
    EXPECT_EQ(prompts().summary(),
              QStringList{"yes/no: Потвърждение / Сигурни ли сте, че искате да изтриете "
                          "селището 'Троян'?"});
    EXPECT_GE(row_of("Троян"), 0);

    prompts().clear();
    prompts().answer(true);
    click("delete_settlement_button");
    EXPECT_TRUE(prompts().has(Kind::Information, "Успех", "Селището 'Троян' е изтрито успешно!"));
    EXPECT_EQ(row_of("Троян"), -1);
    EXPECT_EQ(settlement_count(), 28);

    prompts().clear();
    tab->settlements->settlement_tree->clearSelection();
    click("delete_settlement_button");
    EXPECT_EQ(prompts().summary(),
              QStringList{"warning: Предупреждение / Моля, изберете селище за изтриване!"});
}

// --- writes that fail ------------------------------------------------------------------------

struct FailedWrite {
    const char* name;
    std::function<void(SettingsScreenTest&)> act;
    QString error_start;
};

void PrintTo(const FailedWrite& c, std::ostream* out) {
    *out << c.name;
}

class SettingsFailedWriteTest : public SettingsScreenTest,
                                public ::testing::WithParamInterface<FailedWrite> {
public:
    using SettingsScreenTest::click;
    using SettingsScreenTest::find_row;
    using SettingsScreenTest::prompts;
    using SettingsScreenTest::select;
    SettingsTab* screen() { return tab; }
};

// Every write the page starts shows its error text when the store fails it, never the
// success box, and the tables stay as they were.
TEST_P(SettingsFailedWriteTest, ShowsTheErrorAndNoSuccess) {
    const FailedWrite& c = GetParam();
    const int routes = tab->routes->route_view_tree->model()->rowCount();
    const int settlements = tab->settlements->settlement_tree->model()->rowCount();
    c.act(*this);
    bool errored = false;
    for (const auto& call : prompts().calls()) {
        EXPECT_NE(call.kind, Kind::Information) << call.text.toStdString();
        errored = errored ||
                  (call.kind == Kind::Error && call.title == "Грешка" &&
                   call.text.startsWith(c.error_start) && call.text.size() > c.error_start.size());
    }
    EXPECT_TRUE(errored) << prompts().summary().join('\n').toStdString();
    EXPECT_EQ(tab->routes->route_view_tree->model()->rowCount(), routes);
    EXPECT_EQ(tab->settlements->settlement_tree->model()->rowCount(), settlements);
    app->db.connect();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsFailedWriteTest,
    ::testing::Values(FailedWrite{"SaveRoute",
                                  [](SettingsScreenTest& s) {
                                      s.tab->routes->edit_route_name->setText("М21");
                                      s.tab->routes->edit_required_devices->setPlainText("13,15");
                                      s.app->db.close();
                                      s.click("save_route_button");
                                  },
                                  "Грешка при запазване: "},
                      FailedWrite{"DeleteRoute",
                                  [](SettingsScreenTest& s) {
                                      s.select(s.tab->routes->route_view_tree, 0);
                                      s.prompts().answer(true);
                                      s.app->db.close();
                                      s.click("delete_route_button");
                                  },
                                  "Грешка при изтриване на маршрут: "},
                      FailedWrite{"ControlTime",
                                  [](SettingsScreenTest& s) {
                                      s.select(s.tab->control_times->control_time_tree, 0);
                                      s.prompts().answer(30);
                                      s.app->db.close();
                                      s.click("edit_control_time_button");
                                  },
                                  "Грешка при обновяване: "},
                      FailedWrite{"AddSettlement",
                                  [](SettingsScreenTest& s) {
                                      s.tab->settlements->new_settlement_entry->setText("Елена");
                                      s.app->db.close();
                                      s.click("save_new_settlement_button");
                                  },
                                  "Грешка при добавяне: "},
                      FailedWrite{"DeleteSettlement",
                                  [](SettingsScreenTest& s) {
                                      s.select(s.tab->settlements->settlement_tree, 0);
                                      s.prompts().answer(true);
                                      s.app->db.close();
                                      s.click("delete_settlement_button");
                                  },
                                  "Грешка при изтриване: "},
                      FailedWrite{"RouteReset",
                                  [](SettingsScreenTest& s) {
                                      s.app->db.close();
                                      s.click("fix_routes_button");
                                  },
                                  "Грешка при поправка на настройките: "}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tarvik::test
