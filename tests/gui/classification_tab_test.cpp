// The classification screen driven through its widgets over the fixture event.

#include "classification/route_texts.h"
#include "classification_screen.h"
#include "gui/common/eliding_combo_box.h"
#include "gui/common/eliding_label.h"
#include "gui/common/wait_cursor.h"
#include "gui/serial/serial_tab.h"
#include "rfid/reader.h"
#include "support/store_faults.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

namespace tarvik {
namespace {

using test::BrokenStore;
using test::choose;
using test::ClassificationScreenTest;
using test::Kind;
using test::StoreFault;
using test::StoreHeldElsewhere;
using namespace std::chrono_literals;

// The busy time-out of a held store in the timed tests: long enough to tell one wait from two,
// and a look-up's short wait from either, with room for a loaded machine.
constexpr std::chrono::milliseconds kHeldWait = 500ms;

std::chrono::milliseconds time_of(const std::function<void()>& action) {
    const auto start = std::chrono::steady_clock::now();
    action();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start);
}

const QString kFullRoute = "Маршрут 1: Старт-1-2-3-4-5-МФ14-6-7-8-9-10-Финал";
const QString kFullRouteInfo = "Маршрут 1: Старт(13)-1-2-3-4-5-МФ14-6-7-8-9-10-Финал(15)";

TEST_F(ClassificationScreenTest, EveryFilterTableAndButtonIsThereWithItsName) {
    EXPECT_EQ(app->notebook->indexOf(tab), AppInterface::ClassificationPageIndex);
    QStringList ages{"Всички"};
    ages << Config::AGE_GROUPS;
    const auto items = [](QComboBox* combo) {
        QStringList texts;
        for (int i = 0; i < combo->count(); ++i) {
            texts << combo->itemText(i);
        }
        return texts;
    };
    EXPECT_EQ(items(tab->class_age_group), ages);
    EXPECT_EQ(items(tab->class_gender), QStringList({"Всички", "Мъж", "Жена"}));
    EXPECT_EQ(items(tab->class_settlement), QStringList({"Всички", "Ловеч", "Троян"}));
    EXPECT_EQ(items(tab->classification_by),
              QStringList({"Общо класиране", "Класиране по селища"}));
    EXPECT_EQ(items(tab->route_option_combo), QStringList{kFullRoute});

    const std::pair<QWidget*, QString> named[] = {
        {tab->route_option_combo, "Маршрут"},
        {tab->class_age_group, "Възрастова група"},
        {tab->class_gender, "Пол"},
        {tab->class_settlement, "Селище"},
        {tab->classification_by, "Класиране по"},
        {tab->class_tree, "Резултати от класирането"},
        {tab->team_stats_tree, "Отборна статистика"},
    };
    for (const auto& [widget, name] : named) {
        EXPECT_EQ(widget->accessibleName(), name);
    }
    QStringList buttons;
    for (QPushButton* button : tab->findChildren<QPushButton*>()) {
        EXPECT_EQ(button->accessibleName(), button->text());
        buttons << button->text();
    }
    EXPECT_EQ(buttons,
              QStringList({"🎯 Изпълни класиране", "📊 Преглед на класирането",
                           "⏱️ Подробно по време и устройства",
                           "🔄 Опресни", "📄 Експорт в PDF", "📝 Експорт в TXT", "📄 Експорт TXT",
                           "📑 Експорт PDF", "📄 Експорт TXT", "📑 Експорт PDF"}));

    // Each column at its given width, or wider where its header needs it.
    const auto expect_widths = [](const TableView* table, const std::vector<int>& given) {
        const QFontMetrics metrics(table->horizontalHeader()->font());
        ASSERT_EQ(table->model()->columnCount(), static_cast<int>(given.size()));
        for (int column = 0; column < static_cast<int>(given.size()); ++column) {
            const QString header = table->model()->headerData(column, Qt::Horizontal).toString();
            EXPECT_GE(table->columnWidth(column), given[column]) << header.toStdString();
            EXPECT_GT(table->columnWidth(column), metrics.horizontalAdvance(header))
                << header.toStdString();
        }
    };
    expect_widths(tab->class_tree, {50, 50, 250, 180, 180, 80, 70, 140, 170, 170});
    expect_widths(tab->team_stats_tree, {50, 120, 70, 70, 90, 90});
    EXPECT_EQ(tab->class_tree->visible_rows(), 20);
    EXPECT_EQ(tab->team_stats_tree->visible_rows(), 20);
    EXPECT_EQ(app->offered_tables(), std::vector<TableView*>{tab->class_tree});
}

TEST_F(ClassificationScreenTest, RouteTextsFollowTheAgeAndGenderFilters) {
    EXPECT_EQ(app->current_route_name, kFullRoute);
    EXPECT_EQ(tab->route_option_combo->currentText(), kFullRoute);
    EXPECT_EQ(tab->classification_info->text(), kFullRouteInfo);

    struct Case {
        QString age, gender, display, info;
    };
    const Case cases[] = {
        {"14", "Жена", "Ж14 Старт-1-2-3-4-Финал", "Ж14 Старт(13)-1-2-3-4-Финал(15)"},
        {"14", "Всички", "М14 Старт-1-2-3-4-Финал", "М14 Старт(13)-1-2-3-4-Финал(15)"},
        {"Всички", "Всички", kFullRoute, kFullRouteInfo},
    };
    for (const Case& c : cases) {
        choose(tab->class_age_group, c.age);
        choose(tab->class_gender, c.gender);
        EXPECT_EQ(app->current_route_name, c.display);
        EXPECT_EQ(tab->route_option_combo->currentText(), c.display);
        EXPECT_EQ(tab->classification_info->text(), c.info);
    }

    // The settlement and mode boxes do not touch the route.
    choose(tab->class_age_group, "14");
    app->current_route_name = "непроменено";
    choose(tab->class_settlement, "Троян");
    choose(tab->classification_by, "Класиране по селища");
    EXPECT_EQ(app->current_route_name, "непроменено");

    // Choosing the one route entry keeps option 1 and puts the filters' route back on show.
    choose(tab->route_option_combo, kFullRoute);
    EXPECT_EQ(app->route_option, 1);
    EXPECT_EQ(app->current_route_name, "М14 Старт-1-2-3-4-Финал");
    EXPECT_EQ(tab->route_option_combo->currentText(), "М14 Старт-1-2-3-4-Финал");
    EXPECT_TRUE(tab->route_option_combo->lineEdit()->isReadOnly());
    EXPECT_EQ(tab->route_option_combo->count(), 1);
    EXPECT_TRUE(prompts().calls().empty());
}

TEST_F(ClassificationScreenTest, LongRouteAndSettlementTextsShowWholeUnderThePointer) {
    const QString route = QStringLiteral("Маршрут Д: ") +
                          QStringLiteral("Старт-1-2-3-4-5-МФ14-6-7-8-9-10-Финал ").repeated(19);
    const QString settlement = QStringLiteral("Горна Оряховица ").repeated(19).trimmed();
    ASSERT_TRUE(
        app->db.save_route_setting(1, "Мъж", 0, route, "13,1,2,3,4,5,14,6,7,8,9,10,15", QString())
            .ok);
    User user("ABCD0099", "Петя");
    user.family = "Стоева";
    user.gender = "Жена";
    user.age_group = 3;
    user.settlement = settlement;
    ASSERT_TRUE(app->db.add_user(user).ok);
    build_tab();
    app->window().resize(1000, 600);
    app->notebook->setCurrentWidget(tab);
    app->window().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&app->window()));

    auto* info = qobject_cast<ElidingLabel*>(tab->classification_info);
    auto* route_box = qobject_cast<ElidingComboBox*>(tab->route_option_combo);
    auto* settlement_box = qobject_cast<ElidingComboBox*>(tab->class_settlement);
    ASSERT_TRUE(info && route_box && settlement_box);
    const QString route_info = RouteTexts::format_route_with_devices(
        route, QStringLiteral("13,1,2,3,4,5,14,6,7,8,9,10,15"));
    EXPECT_EQ(info->text(), route_info);
    EXPECT_EQ(info->tool_tip_text(), route_info);
    EXPECT_EQ(route_box->currentText(), route);
    EXPECT_EQ(route_box->tool_tip_text(), route);
    EXPECT_EQ(route_box->lineEdit()->cursorPosition(), 0);
    choose(tab->class_settlement, settlement);
    EXPECT_EQ(settlement_box->tool_tip_text(), settlement);

    // Texts that show whole need no tip.
    choose(tab->class_age_group, "14");
    choose(tab->class_gender, "Жена");
    choose(tab->class_settlement, "Троян");
    EXPECT_EQ(info->tool_tip_text(), QString());
    EXPECT_EQ(route_box->tool_tip_text(), QString());
    EXPECT_EQ(settlement_box->tool_tip_text(), QString());
}

TEST_F(ClassificationScreenTest, RunFillsBothTablesInEitherMode) {
    run();
    ASSERT_EQ(prompts().calls().size(), 1u);
    EXPECT_EQ(prompts().calls()[0].kind, Kind::Information);
    EXPECT_EQ(prompts().calls()[0].title, "Статистика");
    EXPECT_EQ(prompts().calls()[0].text,
              "Резултати от класирането:\n\nТип: Общо класиране\nМаршрут: " + kFullRoute +
                  "\nОбщо участници: 12\nКласирани: 6\nИзвън контролно време: 1\nНекласирани: "
                  "1\nНезавършили маршрута: 2\nНевалидни времена: 2");
    EXPECT_EQ(results_cells(), test::expected_overall_lines());
    EXPECT_EQ(team_cells(), test::expected_team_lines());
    EXPECT_EQ(tab->classification_results.size(), 12u);

    run("Класиране по селища");
    EXPECT_EQ(results_cells(), test::expected_by_settlement_lines());
    EXPECT_EQ(team_cells(), test::expected_team_lines());

    // Section headers and team-stats lines carry their looks and no participant identity.
    const QAbstractItemModel* model = tab->class_tree->model();
    const QModelIndex header = model->index(0, 2);
    EXPECT_EQ(header.data(Qt::BackgroundRole).value<QBrush>().color(), QColor("#e0e0e0"));
    EXPECT_TRUE(header.data(BoldRole).toBool());
    EXPECT_EQ(header.data(FontSizeRole).toInt(), 10);
    const QModelIndex team = model->index(1, 3);
    EXPECT_EQ(team.data(Qt::BackgroundRole).value<QBrush>().color(), QColor("#d0f0d0"));
    EXPECT_TRUE(team.data(ItalicRole).toBool());
    EXPECT_EQ(team.data(FontSizeRole).toInt(), 9);
    EXPECT_FALSE(team.data(IdentityRole).isValid());
    // Their texts read whole across the empty cells to their right.
    EXPECT_EQ(tab->class_tree->columnSpan(0, NameColumn), 8);
    EXPECT_EQ(tab->class_tree->columnSpan(1, SettlementColumn), 7);
    EXPECT_EQ(tab->class_tree->columnSpan(2, NameColumn), 1);
    // A participant line's identity is its place among the result maps.
    const QModelIndex ivan = model->index(2, 2);
    EXPECT_EQ(ivan.data().toString(), "Иван Петров");
    EXPECT_EQ(tab->classification_results.at(ivan.data(IdentityRole).toULongLong()).card_uid,
              "A1000001");
    EXPECT_FALSE(ivan.data(Qt::BackgroundRole).isValid());
    EXPECT_EQ(tab->team_stats_tree->model()->index(0, 1).data(Qt::TextAlignmentRole).toInt(),
              int(Qt::AlignCenter));

    run();
    EXPECT_EQ(tab->class_tree->columnSpan(0, NameColumn), 1) << "no spans left from before";
}

TEST_F(ClassificationScreenTest, ARunThatFindsNobodyEmptiesTheTablesAndOneThatFailsKeepsThem) {
    run();
    ASSERT_EQ(tab->classification_results.size(), 12u);

    // Filters nobody matches: the route on show is already that of the new filters.
    choose(tab->class_age_group, "70+");
    choose(tab->class_gender, "Жена");
    app->current_route_name = "старо";
    run();
    EXPECT_EQ(prompts().summary(),
              QStringList{"information: Информация / Няма участници, отговарящи на критериите!"});
    EXPECT_EQ(app->current_route_name, kFullRoute);
    EXPECT_TRUE(results_cells().isEmpty());
    EXPECT_TRUE(team_cells().isEmpty());
    EXPECT_EQ(tab->classification_results.size(), 12u);

    // A check-in whose seconds are no number stops the run.
    choose(tab->class_age_group, "Всички");
    choose(tab->class_gender, "Всички");
    run();
    const QStringList results = results_cells();
    const QStringList teams = team_cells();
    ASSERT_FALSE(results.isEmpty());
    ASSERT_TRUE(app->db.execute_safe_query(
        "UPDATE checkins SET time_in_seconds = 'девет' WHERE card_uid = 'A1000003'"));
    run();
    ASSERT_EQ(prompts().calls().size(), 1u);
    EXPECT_EQ(prompts().calls()[0].kind, Kind::Error);
    EXPECT_EQ(prompts().calls()[0].title, "Грешка");
    EXPECT_TRUE(prompts().calls()[0].text.startsWith("Грешка при класиране: "))
        << prompts().calls()[0].text.toStdString();
    // Nothing of the failed run is shown: the tables keep the run before.
    EXPECT_EQ(results_cells(), results);
    EXPECT_EQ(team_cells(), teams);
    EXPECT_EQ(tab->classification_results.size(), 12u);
}

// The run stops at its first failed read, whichever of its reads (participants, control times,
// routes, check-ins) fails and however the store fails: its error box says why, the tables keep
// the run before, and with no run before every export refuses and writes no file.
TEST_F(ClassificationScreenTest, AFailedReadStopsTheRunAndLeavesNothingOfItToExport) {
    const StoreFault faults[] = {
        StoreFault::dropped("users"),
        StoreFault::dropped("control_times"),
        StoreFault::dropped("route_settings"),
        StoreFault::dropped("checkins"),
        StoreFault::held(),
        StoreFault::random_bytes(),
    };
    const struct {
        const char* button;
        QString warning;
    } exports[] = {
        {"export_pdf_button", "Няма данни за експорт!"},
        {"export_txt_button", "Няма данни за експорт!"},
        {"team_txt_button", "Няма отборна статистика за експорт!"},
        {"team_pdf_button", "Няма отборна статистика за експорт!"},
    };
    for (const StoreFault& fault : faults) {
        SCOPED_TRACE(fault.name());
        const std::string read =
            fault.kind == StoreFault::Kind::DroppedTable ? fault.table : "users";
        {
            BrokenStore broken(app->db, fault);
            const QString error =
                "error: Грешка / Грешка при класиране: " + StoreFault::read_error(app->db, read);
            run("Класиране по селища");
            EXPECT_EQ(prompts().summary(), QStringList{error});
            EXPECT_TRUE(results_cells().isEmpty());
            for (const auto& press : exports) {
                prompts().clear();
                click(press.button);
                EXPECT_EQ(prompts().summary(),
                          QStringList{"warning: Предупреждение / " + press.warning})
                    << press.button;
            }
            EXPECT_TRUE(std::filesystem::is_empty(app->config.TXT_EXPORTS_DIR));
            EXPECT_TRUE(std::filesystem::is_empty(app->config.PDF_EXPORTS_DIR));
        }

        run("Класиране по селища");
        const QStringList results = results_cells();
        const QStringList teams = team_cells();
        ASSERT_FALSE(teams.isEmpty());
        {
            BrokenStore broken(app->db, fault);
            run("Общо класиране");
            EXPECT_EQ(prompts().calls().size(), 1u);
            EXPECT_EQ(results_cells(), results);
            EXPECT_EQ(team_cells(), teams);
            EXPECT_EQ(tab->classification_results.size(), 12u);
        }
        click("refresh_button");
    }
}

// The settlement filter of a page built while the participants cannot be read says so, never
// offering the event as one without settlements.
TEST_F(ClassificationScreenTest, ASettlementFilterThatCannotBeReadIsSaid) {
    ASSERT_GT(tab->class_settlement->count(), 1);
    for (const StoreFault& fault :
         {StoreFault::dropped("users"), StoreFault::held(), StoreFault::random_bytes()}) {
        SCOPED_TRACE(fault.name());
        BrokenStore broken(app->db, fault);
        const QString error = "error: Грешка / Грешка при зареждане на селищата: " +
                              StoreFault::read_error(app->db, "users");
        prompts().clear();
        build_tab();
        EXPECT_TRUE(prompts().summary().contains(error))
            << prompts().summary().join("\n").toStdString();
        EXPECT_EQ(tab->class_settlement->count(), 1);
    }
}

// A card arrives every few seconds: a lookup that fails is said on the console each time and in
// one error box for a run of failures, never taken for an unregistered card.
TEST_F(ClassificationScreenTest, AFailedCardLookupIsSaidOncePerRunOfFailures) {
    const QString error = "Грешка при обработка на карта A1000005: ";
    for (const StoreFault& fault :
         {StoreFault::dropped("users"), StoreFault::held(), StoreFault::random_bytes()}) {
        SCOPED_TRACE(fault.name());
        prompts().clear();
        console.clear();
        QString text;
        {
            BrokenStore broken(app->db, fault);
            text = error + StoreFault::read_error(app->db, "users");
            for (int card = 0; card < 3; ++card) {
                tab->process_card_for_classification("A1000005");
            }
        }
        EXPECT_EQ(prompts().summary(), QStringList{"error: Грешка / " + text});
        EXPECT_EQ(console.lines().filter(text).size(), 3);
        // A lookup that works ends the run.
        tab->process_card_for_classification("A1000005");
        EXPECT_TRUE(console.contains("Карта A1000005 - Николай Стоев"));
    }
}

// Under a database another program holds, each action of the screen waits on it once and stops
// there, saying why: the route on show is no fallback taken for the stored one, and the refresh
// never says it succeeded.
TEST_F(ClassificationScreenTest, UnderAHeldDatabaseEachActionWaitsOnceAndSaysWhy) {
    QString route_error;
    {
        StoreHeldElsewhere held(app->db);
        route_error = StoreFault::read_error(app->db, "route_settings");
    }
    const QString route_line = "❌ Грешка при обновяване на показването на маршрут: " + route_error;
    struct Case {
        const char* action;
        std::function<void()> act;
        QStringList said;
        bool tables_kept;
    };
    const Case cases[] = {
        {"run",
         [&] { click("run_button"); },
         {"error: Грешка / Грешка при класиране: " + route_error},
         true},
        {"refresh",
         [&] { click("refresh_button"); },
         {"error: Грешка / Грешка при опресняване: " + route_error},
         false},
        {"age filter", [&] { choose(tab->class_age_group, "14"); }, {}, true},
        {"gender filter", [&] { choose(tab->class_gender, "Жена"); }, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        run("Класиране по селища");
        const QStringList results = results_cells();
        ASSERT_FALSE(results.isEmpty());
        prompts().clear();
        std::chrono::milliseconds took{};
        {
            StoreHeldElsewhere held(app->db, kHeldWait);
            took = time_of(c.act);
        }
        EXPECT_LT(took, kHeldWait * 3 / 2);
        EXPECT_EQ(prompts().summary(), c.said);
        EXPECT_EQ(tab->route_option_combo->currentText(), QString());
        EXPECT_EQ(tab->classification_info->text(), route_line);
        EXPECT_EQ(results_cells(), c.tables_kept ? results : QStringList());
    }
    // Once the store answers, the route is on show again.
    click("refresh_button");
    EXPECT_EQ(prompts().calls().back().kind, Kind::Information);
    EXPECT_EQ(tab->route_option_combo->currentText(), "Ж14 Старт-1-2-3-4-Финал");
    EXPECT_EQ(tab->classification_info->text(), "Ж14 Старт(13)-1-2-3-4-Финал(15)");
}

// A card held to the reader arrives while the operator works: its look-up waits for a held
// database no longer than the check-in recorder's retries do.
TEST_F(ClassificationScreenTest, ACardLookUpWaitsForAHeldDatabaseOnlyAsLongAsARetry) {
    static_assert(AppInterface::kCardLookupBusyTimeout == CheckinRecorder::kRetryBusyTimeout);
    std::chrono::milliseconds took{};
    {
        StoreHeldElsewhere held(app->db, kHeldWait);
        took = time_of([&] { tab->process_card_for_classification("A1000005"); });
        EXPECT_EQ(prompts().calls().size(), 1u);
        // The store's own wait is back for what comes after the look-up.
        prompts().clear();
        EXPECT_GE(time_of([&] { click("refresh_button"); }), kHeldWait * 9 / 10);
    }
    EXPECT_LT(took, kHeldWait / 2);
}

// The window shows the wait cursor while an action's read waits on the store, and not after.
TEST_F(ClassificationScreenTest, TheWaitCursorShowsWhileARunWaitsOnTheStore) {
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    std::atomic<bool> finished{false};
    std::atomic<bool> wait_cursor_seen{false};
    // The window's thread is inside the store's wait: only another thread can look meanwhile,
    // and the toolkit's cursor belongs to the window's thread, so it reads the program's own
    // count of wait cursors (which stands for the toolkit's cursor, see the wait cursor's test).
    std::thread watcher([&] {
        while (!finished) {
            if (WaitCursor::shown()) {
                wait_cursor_seen = true;
                return;
            }
            std::this_thread::sleep_for(2ms);
        }
    });
    {
        StoreHeldElsewhere held(app->db, kHeldWait);
        run();
    }
    finished = true;
    watcher.join();
    EXPECT_TRUE(wait_cursor_seen);
    EXPECT_FALSE(WaitCursor::shown());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(prompts().calls().size(), 1u);
}

TEST_F(ClassificationScreenTest, RefreshEmptiesTheTablesAndKeepsTheResults) {
    run("Класиране по селища");
    choose(tab->class_age_group, "14");
    app->current_route_name = "старо";
    prompts().clear();
    click("refresh_button");
    EXPECT_EQ(prompts().summary(),
              QStringList{"information: Опреснено / Разделът за класиране е опреснен!"});
    EXPECT_TRUE(results_cells().isEmpty());
    EXPECT_TRUE(team_cells().isEmpty());
    EXPECT_EQ(tab->classification_results.size(), 12u);
    EXPECT_EQ(app->current_route_name, "М14 Старт-1-2-3-4-Финал");

    // The settlement list is the one found when the screen was built.
    User newcomer("B2000001", "Нов");
    newcomer.settlement = "Априлци";
    ASSERT_TRUE(app->db.add_user(newcomer).ok);
    click("refresh_button");
    EXPECT_EQ(tab->class_settlement->findText("Априлци"), -1);
}

TEST_F(ClassificationScreenTest, EmptyTablesWarnBeforeAnyDialog) {
    struct Case {
        const char* button;
        QString warning;
    };
    const Case before_any_run[] = {
        {"view_button", "Няма данни за преглед!"},
        {"export_txt_button", "Няма данни за експорт!"},
        {"export_pdf_button", "Няма данни за експорт!"},
        {"results_txt_button", "Няма данни за експорт!"},
        {"results_pdf_button", "Няма данни за експорт!"},
        {"team_txt_button", "Няма отборна статистика за експорт!"},
        {"team_pdf_button", "Няма отборна статистика за експорт!"},
        {"details_button", "Първо изпълнете класирането!"},
    };
    for (const Case& c : before_any_run) {
        prompts().clear();
        click(c.button);
        EXPECT_EQ(prompts().summary(), QStringList{"warning: Предупреждение / " + c.warning})
            << c.button;
    }

    // One participant and nobody classified: results to export, no team statistics.
    choose(tab->class_age_group, "21");
    choose(tab->class_gender, "Жена");
    run();
    ASSERT_EQ(results_cells().size(), 1);
    for (const char* button : {"team_txt_button", "team_pdf_button"}) {
        prompts().clear();
        click(button);
        EXPECT_EQ(prompts().summary(),
                  QStringList{"warning: Предупреждение / Няма отборна статистика за експорт!"});
    }
    prompts().clear();
    click("details_button");
    EXPECT_EQ(prompts().summary(),
              QStringList{"warning: Предупреждение / Моля, изберете участник от класирането!"});
}

TEST_F(ClassificationScreenTest, ACardHandedOverFromTheComPortScreenIsOnlyNoted) {
    const auto previous = RFIDReader::set_port_enumerator([] { return QStringList(); });
    auto* serial = new SerialTab(app->notebook, *app);
    app->put_page(AppInterface::SerialPageIndex, serial);
    run("Класиране по селища");
    const QStringList before = results_cells();

    for (const QString uid : {"A1000005", "FFFF0001"}) {
        console.clear();
        app->process_serial_data(("CARD_DETECTED:" + uid + "\n").toUtf8());
        auto* button = serial->findChild<QPushButton*>("use_for_classification_button");
        ASSERT_NE(button, nullptr);
        button->click();
        app->manual_calls().advance(100);
        EXPECT_EQ(console.contains("Карта A1000005 - Николай Стоев"), uid == "A1000005");
        EXPECT_FALSE(console.contains("FFFF0001 -"));
    }
    EXPECT_EQ(app->notebook->currentIndex(), AppInterface::ClassificationPageIndex);
    EXPECT_EQ(results_cells(), before);
    RFIDReader::set_port_enumerator(previous);
}

TEST_F(ClassificationScreenTest, SyncHistoryIsReadOnceAndKeptUntilDropped) {
    const CardSyncEntry& first = tab->load_card_sync_history("A1000002");
    ASSERT_EQ(first.sync_records.size(), 2u);
    EXPECT_EQ(first.last_update, clock.now().toMSecsSinceEpoch() / 1000.0);
    // A row stored later is not seen while the entry stays.
    Checkin later("A1000002", 3, QString());
    later.unix_time = 30001000;
    later.time_in_seconds = 34100;
    ASSERT_TRUE(app->db.add_checkin(later).ok);
    EXPECT_EQ(tab->load_card_sync_history("A1000002").sync_records.size(), 2u);
    app->drop_sync_cache_entry("A1000002");
    // A read that fails is said and never kept as a card without records.
    {
        BrokenStore broken(app->db, StoreFault::held());
        EXPECT_THROW(tab->load_card_sync_history("A1000002"), std::runtime_error);
    }
    EXPECT_EQ(tab->load_card_sync_history("A1000002").sync_records.size(), 3u);
    EXPECT_EQ(tab->convert_unix_to_local(0), "N/A");
}

} // namespace
} // namespace tarvik
