#include "base/console.h"
#include "classification/route_texts.h"
#include "config.h"
#include "database/db_manager.h"
#include "support/printers.h"
#include "support/store_faults.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

TEST(RouteTexts, FormatRouteWithDevices) {
    struct Case {
        QString name, devices, expected;
    };
    const Case cases[] = {
        {"Маршрут 1: Старт-1-2-3-4-5-МФ14-6-7-8-9-10-Финал", "13,1,2,3,4,5,14,6,7,8,9,10,15",
         "Маршрут 1: Старт(13)-1-2-3-4-5-МФ14-6-7-8-9-10-Финал(15)"},
        {"Ж14 Старт-1-2-3-4-Финал", "13,1,2,3,4,15", "Ж14 Старт(13)-1-2-3-4-Финал(15)"},
        // Without 14 among the devices the intermediate finish is left out wherever it stands.
        {"Старт-1-2-МФ14-3-Финал", "13,1,2,3,15", "Старт(13)-1-2-3-Финал(15)"},
        {"МФ14-Старт-1-МФ14", "13,1,15", "Старт(13)-1"},
        {"Старт-Междинен Финал-Финал", "13, 14 ,15", "Старт(13)-МФ14-Финал(15)"},
        // Names that already hold parentheses are kept.
        {"Маршрут А: Старт(13)-1-Финал", "13,1,15", "Маршрут А: Старт(13)-1-Финал"},
        // A device too large to read leaves the name as it is.
        {"Старт-1-Финал", "13,99999999999999999999,15", "Старт-1-Финал"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RouteTexts::format_route_with_devices(c.name, c.devices), c.expected)
            << c.name.toStdString();
    }
}

TEST(RouteTexts, RemoveDeviceNumbersExcept14) {
    struct Case {
        QString name, expected;
    };
    const Case cases[] = {
        {"Маршрут А: Старт(13)-1(1)-МФ14(14)-Финал(15)", "Маршрут А: Старт-1-МФ14(14)-Финал"},
        {"Маршрут 1: Старт-1-2-3-4-5-МФ14-6-7-8-9-10-Финал",
         "Маршрут 1: Старт-1-2-3-4-5-МФ14-6-7-8-9-10-Финал"},
        // A number that ends the text stays, also before a final line feed.
        {"Път(3)-Край(7)", "Път-Край(7)"},
        {"Път(3)-Край(7)\n", "Път-Край(7)\n"},
        {"Старт(13)(15)(x)", "Старт(x)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RouteTexts::remove_device_numbers_except_14(c.name), c.expected)
            << c.name.toStdString();
    }
}

TEST(RouteTexts, TheThreeTextsOfFilterPairsOnTheDefaultRoutes) {
    test::TempFolder folder;
    const Config config(folder.path());
    DatabaseManager db(config, folder / "event.db");
    struct Case {
        QString age, gender, display, info;
    };
    const Case cases[] = {
        {"Всички", "Всички", "Маршрут 1: Старт-1-2-3-4-5-МФ14-6-7-8-9-10-Финал",
         "Маршрут 1: Старт(13)-1-2-3-4-5-МФ14-6-7-8-9-10-Финал(15)"},
        {"14", "Жена", "Ж14 Старт-1-2-3-4-Финал", "Ж14 Старт(13)-1-2-3-4-Финал(15)"},
        {"14", "Всички", "М14 Старт-1-2-3-4-Финал", "М14 Старт(13)-1-2-3-4-Финал(15)"},
        // An age without a route of its own takes the gender's route for all ages.
        {"35", "Жена", "Маршрут 1: Старт-1-2-3-4-5-МФ14-6-7-8-9-10-Финал",
         "Маршрут 1: Старт(13)-1-2-3-4-5-МФ14-6-7-8-9-10-Финал(15)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RouteTexts::get_route_display_name(db, 1, c.age, c.gender), c.display);
        EXPECT_EQ(RouteTexts::get_route_info_with_devices(db, 1, c.age, c.gender), c.info);
        EXPECT_EQ(RouteTexts::get_route_clean_name(db, 1, c.age, c.gender), c.display);
        // The screen's one read gives the same two texts.
        const ReadResult<RouteTexts::Display> shown =
            RouteTexts::read_display(db, 1, c.age, c.gender);
        ASSERT_TRUE(shown.ok);
        EXPECT_EQ(shown.value.name, c.display);
        EXPECT_EQ(shown.value.with_devices, c.info);
    }

    ASSERT_TRUE(db.save_route_setting(1, "Мъж", 0, "Маршрут А: Старт(13)-1(1)-МФ14(14)-Финал(15)",
                                      "13,1,14,15", "")
                    .ok);
    EXPECT_EQ(RouteTexts::get_route_info_with_devices(db, 1, "Всички", "Всички"),
              "Маршрут А: Старт(13)-1(1)-МФ14(14)-Финал(15)");
    EXPECT_EQ(RouteTexts::get_route_clean_name(db, 1, "Всички", "Всички"),
              "Маршрут А: Старт-1-МФ14(14)-Финал");
    // Another route option has no rows: the store's own fall-backs.
    EXPECT_EQ(RouteTexts::get_route_display_name(db, 2, "Всички", "Всички"), "Маршрут 2");
    const ReadResult<RouteTexts::Display> none =
        RouteTexts::read_display(db, 2, "Всички", "Всички");
    ASSERT_TRUE(none.ok);
    EXPECT_EQ(none.value.name, "Маршрут 2");
    EXPECT_EQ(none.value.with_devices, "Маршрут 2");

    // A route that cannot be read is a failure, never the fall-back the texts above give.
    test::drop_table_behind_the_store(db, "route_settings");
    const ReadResult<RouteTexts::Display> failed =
        RouteTexts::read_display(db, 1, "Всички", "Всички");
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.error, "no such table: route_settings");
    EXPECT_EQ(RouteTexts::get_route_display_name(db, 1, "Всички", "Всички"), "Маршрут 1");
}

} // namespace
} // namespace tarvik
