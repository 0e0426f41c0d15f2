#include "app/main_interface.h"
#include "app/main_window.h"
#include "app/table_size_controller.h"
#include "base/console.h"
#include "config.h"
#include "gui/common/table_model.h"
#include "gui/common/table_view.h"
#include "gui/recording_pages.h"
#include "gui/screen_factory.h"
#include "manual_deferred_calls.h"
#include "prompts_script.h"
#include "support/printers.h"
#include "support/store_faults.h"
#include "support/temp_folder.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <chrono>
#include <gtest/gtest.h>

namespace tarvik {
namespace {

using test::Journal;
using test::ScriptedPrompts;

class MainInterfaceTest : public ::testing::Test {
protected:
    MainInterfaceTest()
        : config(folder.path()), db(config),
          app(&window, config, prompts, test::recording_screens(journal), &db, clock, &calls) {}

    // The journal without the log lines.
    QStringList handed() const {
        QStringList entries;
        for (const QString& entry : journal.entries) {
            if (!entry.startsWith(QStringLiteral("log:"))) {
                entries.append(entry);
            }
        }
        return entries;
    }

    test::TempFolder folder;
    ManualClock clock;
    Config config;
    DatabaseManager db;
    ScriptedPrompts prompts;
    Journal journal;
    test::ManualDeferredCalls calls;
    MainWindow window;
    RFIDMainInterface app;
};

TEST_F(MainInterfaceTest, BuildsTheWindowWithItsFivePagesAndStopsItsThread) {
    EXPECT_EQ(window.windowTitle(), QStringLiteral("🎯 Tarvik за Управление"));
    // 1000 x 600 is wider than the test's screen of 800 x 800 with frames of 2 pixels: the window
    // is fitted into it, frame included, and centred.
    const QRect area = window.screen()->availableGeometry();
    const QRect outer = window.frameGeometry();
    EXPECT_EQ(window.size(), QSize(area.width() - 4, 600));
    EXPECT_TRUE(area.contains(outer)) << ::testing::PrintToString(outer);
    EXPECT_LE((outer.center() - area.center()).manhattanLength(), 2)
        << ::testing::PrintToString(outer);
    ASSERT_EQ(app.notebook->count(), 5);
    QStringList texts;
    for (int page = 0; page < app.notebook->count(); ++page) {
        texts.append(app.notebook->tabText(page));
    }
    EXPECT_EQ(texts, (QStringList{"🔌 COM Порт", "👥 Регистрация", "🚀 Старт", "🏆 Класиране",
                                  "⚙️ Настройки"}));
    EXPECT_EQ(app.notebook->widget(0), app.serial_tab);
    EXPECT_EQ(app.notebook->widget(4), app.settings_tab);
    EXPECT_NE(app.settings_tab->findChild<QWidget*>(QStringLiteral("table_size_strip")), nullptr);
    EXPECT_EQ(app.card_usage_mode, QStringLiteral("registration"));
    EXPECT_EQ(app.route_option, 1);

    EXPECT_TRUE(app.reading_thread_running());
    app.stop_auto_reading();
    EXPECT_FALSE(app.reading_thread_running());
}

TEST_F(MainInterfaceTest, DetectionsAreRoutedBySelectedPageAndMode) {
    struct Case {
        int page;
        QString mode;
        bool queued;
        QStringList handed;
        QString mode_after;
    };
    const QString shown = QStringLiteral("shown:04A1B2C3:Карта прочетена");
    const std::vector<Case> cases = {
        {0, "checkin", true, {shown}, "checkin"},
        {0, "registration", true, {shown, "registration:04A1B2C3"}, "registration"},
        {0, "classification", true, {shown, "classification:04A1B2C3"}, "classification"},
        {1, "checkin", false, {shown, "registration:04A1B2C3"}, "registration"},
        {2, "registration", true, {shown, "registration:04A1B2C3"}, "registration"},
        {3, "registration", false, {shown, "classification:04A1B2C3"}, "classification"},
        {4, "checkin", true, {shown}, "checkin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("page %1, mode %2").arg(c.page).arg(c.mode).toStdString());
        journal.entries.clear();
        app.notebook->setCurrentIndex(c.page);
        app.card_usage_mode = c.mode;
        // Past the duplicate filter's window, so the same card counts again.
        clock.advance(std::chrono::milliseconds(510));
        app.process_serial_data("CARD_DETECTED:04A1B2C3\r\n");
        // The card is shown before process_serial_data returns.
        EXPECT_EQ(handed(), QStringList{shown});
        EXPECT_EQ(app.message_queue.empty(), !c.queued);
        EXPECT_EQ(app.card_usage_mode, c.mode_after);
        // The poll and the hand-over, 100 ms each.
        calls.advance(200);
        EXPECT_EQ(handed(), c.handed);
        EXPECT_EQ(app.current_card_uid(), QStringLiteral("04A1B2C3"));
    }
}

// A card held to the reader on the classification page is looked up by the COM port screen and
// by the classification page: with another program holding the database, both together wait
// less than one busy time-out of the store, and the failure is said in one box.
TEST(MainInterfaceCardTest, ACardOnTheClassificationPageWaitsLessThanOneBusyTimeOutOfAHeldStore) {
    using namespace std::chrono_literals;
    constexpr auto held_wait = 500ms;
    test::TempFolder folder;
    ManualClock clock;
    Config config(folder.path());
    DatabaseManager db(config);
    ScriptedPrompts prompts;
    test::ManualDeferredCalls calls;
    MainWindow window;
    RFIDMainInterface app(&window, config, prompts, default_screens(), &db, clock, &calls);
    app.notebook->setCurrentIndex(AppInterface::ClassificationPageIndex);
    prompts.clear();
    std::chrono::steady_clock::duration took{};
    {
        test::StoreHeldElsewhere held(db, held_wait);
        const auto start = std::chrono::steady_clock::now();
        app.process_serial_data("CARD_DETECTED:04A1B2C3\r\n");
        // The poll and the hand-over, 100 ms each.
        calls.advance(200);
        took = std::chrono::steady_clock::now() - start;
    }
    EXPECT_LT(took, held_wait);
    ASSERT_EQ(prompts.calls().size(), 1u);
    EXPECT_TRUE(prompts.calls()[0].text.startsWith("Грешка при обработка на карта 04A1B2C3: "));
}

TEST_F(MainInterfaceTest, RecorderGuardsStoresAndDropsTheCacheEntry) {
    const CardInfo record = *RFIDParser::parse_data("CHECKIN_FULL:04A1B2C3:13:3600:0:7:S");
    app.card_sync_cache[QStringLiteral("04A1B2C3")] = CardSyncEntry{};
    app.card_sync_cache[QStringLiteral("OTHER")] = CardSyncEntry{};

    EXPECT_EQ(app.save_checkin("", 13, 3600, record), std::nullopt);
    EXPECT_EQ(app.save_checkin("04A1B2C3", 13, -1, record), std::nullopt);
    EXPECT_EQ(app.card_sync_cache.size(), 2u);

    EXPECT_EQ(app.save_checkin("04A1B2C3", 13, 3600, record), std::optional<bool>(true));
    EXPECT_EQ(app.card_sync_cache.count(QStringLiteral("04A1B2C3")), 0u);
    EXPECT_EQ(app.card_sync_cache.count(QStringLiteral("OTHER")), 1u);
    EXPECT_EQ(db.get_checkins_by_card("04A1B2C3").size(), 1);

    db.close();
    ConsoleCapture console;
    app.card_sync_cache[QStringLiteral("04A1B2C3")] = CardSyncEntry{};
    EXPECT_EQ(app.save_checkin("04A1B2C3", 13, 3700, record), std::optional<bool>(false));
    EXPECT_EQ(app.card_sync_cache.count(QStringLiteral("04A1B2C3")), 1u);
}

TEST_F(MainInterfaceTest, CheckinLineSetsTheCurrentCardAndAnIgnoredLineDoesNot) {
    app.process_serial_data("CHECKIN_FULL:C0FFEE01:1:120:0:3:C\r\n");
    EXPECT_EQ(app.current_card_uid(), QStringLiteral("C0FFEE01"));
    app.process_serial_data("READER_READY\r\nxy\r\n");
    EXPECT_EQ(app.current_card_uid(), QStringLiteral("C0FFEE01"));
    EXPECT_EQ(db.get_checkins_by_card("C0FFEE01").size(), 1);
    // A check-in line is not a detection: nothing shown, nothing queued.
    EXPECT_TRUE(handed().isEmpty());
    EXPECT_TRUE(app.message_queue.empty());
}

TEST_F(MainInterfaceTest, RefreshStopsAtTheFirstFailureAndKeepsTheCache) {
    app.card_sync_cache[QStringLiteral("CARD")] = CardSyncEntry{};
    app.refresh_all_data();
    EXPECT_EQ(handed(),
              (QStringList{"refresh_users", "refresh_start_groups", "refresh_control_times",
                           "refresh_settlements", "refresh_route_view"}));
    EXPECT_TRUE(app.card_sync_cache.empty());

    journal.entries.clear();
    app.card_sync_cache[QStringLiteral("CARD")] = CardSyncEntry{};
    static_cast<test::RecordingRegistrationPage*>(app.registration_tab)->fail_refresh = true;
    ConsoleCapture console;
    app.refresh_all_data();
    EXPECT_EQ(handed(), QStringList{"refresh_users"});
    EXPECT_EQ(app.card_sync_cache.size(), 1u);
    EXPECT_EQ(console.lines(), QStringList{"Грешка при обновяване: participants unavailable"});
}

TEST_F(MainInterfaceTest, TableSizeRowStepsWithinItsLimitsAndSaves) {
    auto* down = app.settings_tab->findChild<QPushButton*>(QStringLiteral("btn_table_down"));
    auto* up = app.settings_tab->findChild<QPushButton*>(QStringLiteral("btn_table_up"));
    auto* save = app.settings_tab->findChild<QPushButton*>(QStringLiteral("btn_table_save"));
    ASSERT_TRUE(down && up && save);
    // Without a controller the row does nothing.
    up->click();
    save->click();
    EXPECT_TRUE(prompts.calls().empty());

    const std::filesystem::path user_folder = folder / "user";
    TableSizeController controller(&window, user_folder, prompts);
    app.attach_table_controller(&controller);
    EXPECT_EQ(app.current_size_label->text(), QStringLiteral("20"));
    EXPECT_EQ(app.get_table_controller(), &controller);
    for (int press = 0; press < 11; ++press) {
        up->click();
    }
    EXPECT_EQ(app.current_size_label->text(), QStringLiteral("40"));
    down->click();
    EXPECT_EQ(app.current_size_label->text(), QStringLiteral("38"));
    save->click();
    EXPECT_EQ(
        prompts.summary(),
        QStringList{"information: Информация / ✅ Размерът на таблицата (38 реда) е запазен!"});
    QFile file(path_to_qstring(user_folder / "table_config.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("\"table_height\": 38"));
}

// A one-column model, enough for a view to have rows.
class CountingModel : public RowTableModel<int> {
public:
    CountingModel() : RowTableModel<int>({ColumnSpec::whole(QStringLiteral("Ред"), 80)}) {}

protected:
    QString cell_of(const int& row, int) const override { return QString::number(row); }
    QVariant identity_of(const int& row) const override { return row; }
};

TEST_F(MainInterfaceTest, OfferedTableFollowsTheSizeButtonsUntilItIsGone) {
    auto* down = app.settings_tab->findChild<QPushButton*>(QStringLiteral("btn_table_down"));
    auto* up = app.settings_tab->findChild<QPushButton*>(QStringLiteral("btn_table_up"));
    ASSERT_TRUE(down && up);
    TableSizeController controller(&window, folder / "user", prompts);
    app.attach_table_controller(&controller);

    CountingModel model;
    model.set_rows({1, 2, 3});
    auto* view = new TableView(app.registration_tab, QStringLiteral("Пробна таблица"));
    view->set_table_model(&model);
    view->set_visible_rows(12);
    app.offer_sized_table(view);
    const int height_of_12 = view->sizeHint().height();

    up->click();
    EXPECT_EQ(view->visible_rows(), 22);
    EXPECT_EQ(view->sizeHint().height(), height_of_12 + 10 * view->row_height());
    down->click();
    down->click();
    EXPECT_EQ(view->visible_rows(), 18);
    EXPECT_EQ(app.current_size_label->text(), QStringLiteral("18"));
    EXPECT_EQ(controller.default_table_height, 18);

    delete view;
    up->click();
    EXPECT_EQ(app.current_size_label->text(), QStringLiteral("20"));
    EXPECT_TRUE(app.offered_tables().empty());
}

} // namespace
} // namespace tarvik
