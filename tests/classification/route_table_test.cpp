#include "base/console.h"
#include "classification/route_table.h"
#include "classification_fixture.h"
#include "support/printers.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

const QString LONG_ROUTE = "Маршрут 1: Старт-1-2-3-4-5-МФ14-6-7-8-9-10-Финал";

TEST(RouteTable, LooksUpTheExactRowThenTheGendersAllAgesRowThenTheFallBack) {
    const RouteTable routes(test::default_route_rows());
    struct Case {
        int option;
        int age;
        QString gender;
        RouteChoice expected;
    };
    const std::vector<Case> cases{
        {1, 1, "Жена", {"Ж14 Старт-1-2-3-4-Финал", {13, 1, 2, 3, 4, 15}}},
        {1, 3, "Мъж", {"М19 Старт-1-2-3-5-Финал", {13, 1, 2, 3, 5, 15}}},
        {1, 4, "Мъж", {LONG_ROUTE, {13, 1, 2, 3, 4, 5, 14, 6, 7, 8, 9, 10, 15}}},
        {1, 0, "Жена", {LONG_ROUTE, {13, 1, 2, 3, 4, 5, 14, 6, 7, 8, 9, 10, 15}}},
        // No row at all: the run's own fall-back, without 14.
        {1,
         4,
         "",
         {"Маршрут 1: Старт-1-2-3-4-5-6-7-8-9-10-Финал", {13, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 15}}},
        {2,
         1,
         "Мъж",
         {"Маршрут 2: Старт-1-2-3-4-5-6-7-8-9-10-Финал", {13, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 15}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(routes.route_and_devices_for(c.option, c.age, c.gender), c.expected)
            << c.option << " " << c.age << " " << c.gender.toStdString();
    }
}

TEST(RouteTable, NoDevicesTextKeepsTheRowNameWithTheFallBackDevices) {
    const RouteTable routes(
        {{1, "Мъж", 4, "Без устройства", std::nullopt}, {1, "Жена", 4, "Празен", QString("")}});
    EXPECT_EQ(routes.route_and_devices_for(1, 4, "Мъж"),
              (RouteChoice{"Без устройства", RouteTable::FALLBACK_DEVICES}));
    EXPECT_EQ(routes.route_and_devices_for(1, 4, "Жена"), (RouteChoice{"Празен", {}}));
}

TEST(RouteTable, ReadsTheDigitItemsOfADevicesText) {
    struct Case {
        QString text;
        std::vector<int> expected;
    };
    const std::vector<Case> cases{
        {"13,1,2,15", {13, 1, 2, 15}},
        {" 13 , 015,x, 2a ,,-3, 15 ", {13, 15, 15}},
        {"", {}},
        {"13;1,15", {15}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RouteTable::parse_required_devices(c.text), c.expected) << c.text.toStdString();
    }
}

TEST(RouteTable, ADeviceNumberTooLargeGivesTheFallBackRouteAndAConsoleLine) {
    ConsoleCapture console;
    const RouteTable routes({{1, "Мъж", 0, "Огромен", QString("13,99999999999,15")}});
    EXPECT_EQ(routes.route_and_devices_for(1, 4, "Мъж"), RouteTable::fallback_route(1));
    ASSERT_EQ(console.lines().size(), 1);
    EXPECT_TRUE(
        console.lines().front().startsWith("Грешка при получаване на маршрут за участник: "));
}

TEST(RouteTable, KeepsTheFirstRowOfAKey) {
    const RouteTable routes(
        {{1, "Мъж", 0, "Първи", QString("13,1,15")}, {1, "Мъж", 0, "Втори", QString("13,2,15")}});
    EXPECT_EQ(routes.route_and_devices_for(1, 0, "Мъж"), (RouteChoice{"Първи", {13, 1, 15}}));
    EXPECT_EQ(routes.route_name_for(1, 0, "Мъж"), "Първи");
}

TEST(RouteTable, RouteNameFallsBackToTheBareOption) {
    const RouteTable routes(test::default_route_rows());
    EXPECT_EQ(routes.route_name_for(1, 4, "Мъж"), LONG_ROUTE);
    EXPECT_EQ(routes.route_name_for(1, 1, "Мъж"), "М14 Старт-1-2-3-4-Финал");
    EXPECT_EQ(routes.route_name_for(1, 1, "Друг"), "Маршрут 1");
}

} // namespace
} // namespace tarvik
