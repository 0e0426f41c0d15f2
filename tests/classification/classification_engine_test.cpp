#include "base/console.h"
#include "classification/classification_engine.h"
#include "classification_fixture.h"
#include "support/printers.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using test::ClassificationFixture;
using test::describe;
using test::FixtureCheckin;
using test::FixtureParticipant;

ClassificationRequest request_in(const QString& mode) {
    ClassificationRequest request;
    request.mode = mode;
    return request;
}

TEST(ClassificationEngineFixture, OverallModeRanksClassifiedFirstThenTheOthers) {
    const ClassificationOutcome outcome = ClassificationEngine::classify(
        request_in("Общо класиране"), ClassificationFixture::event().inputs());

    EXPECT_EQ(describe(outcome.lines), test::expected_overall_lines());
    EXPECT_EQ(describe(outcome.team_lines), test::expected_team_lines());
}

TEST(ClassificationEngineFixture, BySettlementModeGroupsWithPlacesRunningAcrossSections) {
    const ClassificationOutcome outcome = ClassificationEngine::classify(
        request_in("Класиране по селища"), ClassificationFixture::event().inputs());

    EXPECT_EQ(describe(outcome.lines), test::expected_by_settlement_lines());
    EXPECT_EQ(describe(outcome.team_lines), test::expected_team_lines());
}

TEST(ClassificationEngineFixture, ResultMapsStayInStoreOrderWithTheirOwnFields) {
    const ClassificationFixture fixture = ClassificationFixture::event();
    const ClassificationOutcome outcome =
        ClassificationEngine::classify(request_in("Общо класиране"), fixture.inputs());

    ASSERT_EQ(outcome.results.size(), fixture.participants.size());
    for (std::size_t i = 0; i < fixture.participants.size(); ++i) {
        EXPECT_EQ(outcome.results[i].card_uid, fixture.participants[i].card_uid);
    }
    const ClassificationResult& nikolay = outcome.results[4];
    EXPECT_EQ(nikolay.total_time_seconds, -3600);
    EXPECT_EQ(nikolay.total_time_formatted, "00:00:00");
    EXPECT_EQ(nikolay.rel_start_time, "00:00:00");
    EXPECT_EQ(nikolay.rel_final_time, "00:00:00");
    EXPECT_EQ(nikolay.devices_count, 1);
    EXPECT_EQ(nikolay.age_group, 4);
    EXPECT_EQ(nikolay.gender, "Мъж");
    const ClassificationResult& maria = outcome.results[5];
    EXPECT_EQ(maria.rel_start_time, "--");
    EXPECT_EQ(maria.rel_final_time, "--");
    EXPECT_EQ(maria.start_number, 5);
    EXPECT_EQ(outcome.results[0].start_number, std::nullopt);

    // Every participant line points back at its own result map.
    for (const ResultLine& line : outcome.lines) {
        ASSERT_TRUE(line.result_index.has_value());
        EXPECT_EQ(outcome.results[*line.result_index].card_uid, line.card_uid);
        EXPECT_EQ(outcome.results[*line.result_index].name, line.cells[NameColumn]);
    }
}

TEST(ClassificationEngineFixture, SummaryCountsAndCarriesTheRunsOwnModeAndRoute) {
    ClassificationRequest request = request_in("Класиране по селища");
    request.age_group = "14";
    request.gender = "Жена";
    const ClassificationOutcome outcome =
        ClassificationEngine::classify(request, ClassificationFixture::event().inputs());

    EXPECT_EQ(outcome.request.mode, "Класиране по селища");
    EXPECT_EQ(outcome.request.age_group, "14");
    EXPECT_EQ(outcome.route_name, "Ж14 Старт-1-2-3-4-Финал");
    EXPECT_EQ(outcome.summary_text(), "Резултати от класирането:\n"
                                      "\n"
                                      "Тип: Класиране по селища\n"
                                      "Маршрут: Ж14 Старт-1-2-3-4-Финал\n"
                                      "Общо участници: 12\n"
                                      "Класирани: 6\n"
                                      "Извън контролно време: 1\n"
                                      "Некласирани: 1\n"
                                      "Незавършили маршрута: 2\n"
                                      "Невалидни времена: 2");
}

TEST(ClassificationEngine, RouteNameFollowsTheFilterPair) {
    const RouteTable routes(test::default_route_rows());
    struct Case {
        QString age;
        QString gender;
        QString expected;
    };
    const std::vector<Case> cases{
        {"Всички", "Всички", "Маршрут 1: Старт-1-2-3-4-5-МФ14-6-7-8-9-10-Финал"},
        {"14", "Жена", "Ж14 Старт-1-2-3-4-Финал"},
        {"14", "Всички", "М14 Старт-1-2-3-4-Финал"},
        {"21", "Жена", "Маршрут 1: Старт-1-2-3-4-5-МФ14-6-7-8-9-10-Финал"},
    };
    for (const Case& c : cases) {
        ClassificationRequest request;
        request.age_group = c.age;
        request.gender = c.gender;
        EXPECT_EQ(ClassificationEngine::route_display_name(request, routes), c.expected)
            << c.age.toStdString() << " " << c.gender.toStdString();
    }
    ClassificationRequest other_option;
    other_option.route_option = 2;
    EXPECT_EQ(ClassificationEngine::route_display_name(other_option, routes), "Маршрут 2");
}

TEST(ClassificationEngine, FiltersLeaveOutEveryAllValue) {
    ClassificationRequest request;
    ClassificationFilters filters = ClassificationEngine::filters_for(request);
    EXPECT_FALSE(filters.age_group.has_value());
    EXPECT_FALSE(filters.gender.has_value());
    EXPECT_FALSE(filters.settlement.has_value());

    request.age_group = "70+";
    request.gender = "Жена";
    request.settlement = "Троян";
    filters = ClassificationEngine::filters_for(request);
    EXPECT_EQ(filters.age_group, 12);
    EXPECT_EQ(filters.gender, "Жена");
    EXPECT_EQ(filters.settlement, "Троян");
}

// ---- One participant at a time ----

struct SingleCase {
    const char* what;
    QString required_devices;
    std::vector<std::pair<int, qint64>> checkins; // device, stored seconds
    int control_minutes;
    QString status;
    QString devices;
    QString time_cell;
    QString relative_cell;
};

ClassificationOutcome classify_one(const SingleCase& c) {
    const FixtureParticipant runner{"C1", "Тест", "Тестов", "Мъж", 4, "Троян", 1};
    std::vector<FixtureCheckin> checkins;
    for (const auto& [device, seconds] : c.checkins) {
        checkins.push_back(FixtureCheckin{"C1", device, seconds, 0});
    }
    const std::vector<ClassificationRouteRow> routes{{1, "Мъж", 4, "Р", c.required_devices}};
    const std::vector<ClassificationControlTime> control{{4, "Мъж", c.control_minutes, "21"}};
    return ClassificationEngine::classify(ClassificationRequest{},
                                          test::make_inputs({runner}, checkins, control, routes));
}

TEST(ClassificationEngine, StatusTimeAndDevicesOfSingleParticipants) {
    const std::vector<SingleCase> cases{
        {"start at second 0 is a start",
         "13,1,15",
         {{13, 0}, {1, 10}, {15, 600}},
         60,
         "Класиран",
         "1/1 (1)",
         "00:10:00",
         "00:00:00 - 00:10:00"},
        {"control time 60 minutes, 3661 s",
         "13,1,15",
         {{13, 100}, {1, 200}, {15, 3761}},
         60,
         "Извън контролно време (+00:01:01)",
         "1/1 (1)",
         "01:01:01",
         "00:00:00 - 01:01:01"},
        {"no route device visited",
         "13,1,2,3,4,15",
         {{13, 100}, {15, 700}},
         60,
         "Некласиран (липсва поне едно от 1, 2, 3, 4)",
         "0/4",
         "00:10:00",
         "00:00:00 - 00:10:00"},
        {"route of only start and finish",
         "13,15",
         {{13, 100}, {7, 200}, {15, 700}},
         60,
         "Некласиран (липсва поне едно от )",
         "0/0",
         "00:10:00",
         "00:00:00 - 00:10:00"},
        {"an empty route text gives no devices",
         "",
         {{13, 100}, {1, 200}, {15, 700}},
         60,
         "Некласиран (липсва поне едно от )",
         "0/0",
         "00:10:00",
         "00:00:00 - 00:10:00"},
        {"14 listed and visited, sorted after 10",
         "13,10,14,2,15",
         {{13, 100}, {2, 150}, {14, 200}, {10, 300}, {15, 700}},
         60,
         "Класиран",
         "3/3 (2,10,МФ14)",
         "00:10:00",
         "00:00:00 - 00:10:00"},
        {"missing-device list keeps route order",
         "13,5,14,1,15",
         {{13, 100}, {15, 700}},
         60,
         "Некласиран (липсва поне едно от 5, МФ14, 1)",
         "0/3",
         "00:10:00",
         "00:00:00 - 00:10:00"},
        {"check-ins before the start and after the finish count",
         "13,1,2,15",
         {{1, 50}, {13, 100}, {15, 700}, {2, 900}},
         60,
         "Класиран",
         "2/2 (1,2)",
         "00:10:00",
         "00:00:00 - 00:10:00"},
        {"only the finish",
         "13,1,15",
         {{1, 50}, {15, 700}},
         60,
         "Няма стартово чекване",
         "1/1 (1)",
         "00:00:00",
         ""},
        {"only the start",
         "13,1,15",
         {{13, 100}},
         60,
         "Няма финално чекване",
         "0/1",
         "00:00:00",
         ""},
        {"no check-ins at all", "13,1,15", {}, 60, "Няма стартово чекване", "0/1", "00:00:00", ""},
        {"a finish 90,000 s before the start",
         "13,1,15",
         {{1, 10}, {15, 100}, {13, 90100}},
         60,
         "Невалидно време (-3600 сек.)",
         "1/1 (1)",
         "-00:00:00",
         "00:00:00 - 00:00:00"},
        {"a later row of the same device replaces the earlier",
         "13,1,15",
         {{13, 100}, {1, 200}, {13, 400}, {15, 700}},
         60,
         "Класиран",
         "1/1 (1)",
         "00:05:00",
         "00:00:00 - 00:05:00"},
        {"a route listing one device twice counts it twice",
         "13,1,1,15",
         {{13, 100}, {1, 200}, {15, 700}},
         60,
         "Класиран",
         "2/2 (1,1)",
         "00:10:00",
         "00:00:00 - 00:10:00"},
    };
    for (const SingleCase& c : cases) {
        SCOPED_TRACE(c.what);
        const ClassificationOutcome outcome = classify_one(c);
        ASSERT_EQ(outcome.lines.size(), 1u);
        const ResultLine& line = outcome.lines.front();
        EXPECT_EQ(line.cells[StatusColumn], c.status);
        EXPECT_EQ(line.cells[DevicesColumn], c.devices);
        EXPECT_EQ(line.cells[TimeColumn], c.time_cell);
        EXPECT_EQ(line.cells[RelativeColumn], c.relative_cell);
        EXPECT_EQ(line.cells[PlaceColumn], c.status == "Класиран" ? "1" : "");
    }
}

TEST(ClassificationEngine, DeviceClockTextsComeOnlyFromRowsWithADeviceTime) {
    const FixtureParticipant runner{"C1", "Тест", "Тестов", "Мъж", 4, "Троян", 1};
    const auto real_cell = [&](const std::vector<FixtureCheckin>& checkins) {
        const ClassificationOutcome outcome = ClassificationEngine::classify(
            ClassificationRequest{},
            test::make_inputs({runner}, checkins, {}, test::default_route_rows()));
        return outcome.lines.front().cells[RealColumn];
    };
    // 30,000,000 s after 1 January 2025 is 05:20:00 on the devices' clocks.
    EXPECT_EQ(real_cell({{"C1", 13, 100, 30000000}, {"C1", 15, 700, 30000600}}),
              "05:20:00 - 05:30:00");
    // A later start row without a device time keeps the earlier clock text.
    EXPECT_EQ(real_cell({{"C1", 13, 100, 30000000}, {"C1", 13, 200, 0}, {"C1", 15, 700, 30000600}}),
              "05:20:00 - 05:30:00");
    // Both clock texts are needed.
    EXPECT_EQ(real_cell({{"C1", 13, 100, 30000000}, {"C1", 15, 700, 0}}), "--");
    // Only the start and final devices have clock texts.
    EXPECT_EQ(real_cell({{"C1", 13, 100, 30000000}, {"C1", 1, 300, 30000200}, {"C1", 15, 700, 0}}),
              "--");
    // A device time in the negative half of the overflow window is no device time.
    EXPECT_EQ(real_cell({{"C1", 13, 100, 4100000000}, {"C1", 15, 700, 30000600}}), "--");
}

TEST(ClassificationEngine, ControlTimeAndAgeTextWithoutARow) {
    const FixtureParticipant runner{"C1", "Тест", "Тестов", "Жена", 7, "Троян", 1};
    const std::vector<FixtureCheckin> checkins{
        {"C1", 13, 0, 0}, {"C1", 1, 100, 0}, {"C1", 15, 3600, 0}};
    const ClassificationOutcome outcome = ClassificationEngine::classify(
        ClassificationRequest{},
        test::make_inputs({runner}, checkins, {}, test::default_route_rows()));
    EXPECT_EQ(outcome.lines.front().cells[StatusColumn], "Класиран");
    EXPECT_EQ(outcome.lines.front().cells[AgeGenderColumn], "7Ж");
}

// ---- Ordering and team statistics ----

// A classified participant of a settlement with a given time, on a route of devices 1 and 2.
std::vector<FixtureCheckin> finisher(const QString& card, qint64 seconds, int devices = 1) {
    std::vector<FixtureCheckin> rows{{card, 13, 1000, 0}};
    for (int d = 1; d <= devices; ++d) {
        rows.push_back({card, d, 1000 + d, 0});
    }
    rows.push_back({card, 15, 1000 + seconds, 0});
    return rows;
}

TEST(ClassificationEngine, SectionOrderByBestTimeDiffersFromTeamOrderBySum) {
    const std::vector<FixtureParticipant> participants{
        {"A1", "А", "Едно", "Мъж", 4, "Бяла", 1},     {"B1", "Б", "Едно", "Мъж", 4, "Вълчи", 2},
        {"A2", "А", "Две", "Мъж", 4, "Бяла", 3},      {"B2", "Б", "Две", "Мъж", 4, "Вълчи", 4},
        {"C1", "В", "Едно", "Мъж", 4, "Ябълково", 5}, {"D1", "Г", "Едно", "Мъж", 4, "Габрово", 6},
    };
    std::vector<FixtureCheckin> checkins;
    for (const auto& rows :
         {finisher("A1", 1000), finisher("A2", 3600), finisher("B1", 2000), finisher("B2", 2500)}) {
        checkins.insert(checkins.end(), rows.begin(), rows.end());
    }
    checkins.push_back({"C1", 13, 1000, 0});
    checkins.push_back({"D1", 1, 1000, 0});
    const std::vector<ClassificationControlTime> control{{4, "Мъж", 60, "21"}};
    const std::vector<ClassificationRouteRow> routes{{1, "Мъж", 0, "Р", QString("13,1,2,15")}};
    const ClassificationOutcome outcome =
        ClassificationEngine::classify(request_in("Класиране по селища"),
                                       test::make_inputs(participants, checkins, control, routes));

    QStringList order;
    for (const ResultLine& line : outcome.lines) {
        if (line.kind == ResultLineKind::SectionHeader) {
            order.append(line.settlement);
        } else if (line.kind == ResultLineKind::Participant) {
            order.append(line.cells[PlaceColumn] + " " + line.card_uid);
        }
    }
    // Бяла has the best time (1000 against 2000), Вълчи the smaller sum (4500 against 4600);
    // the two settlements without classified members follow in name order.
    EXPECT_EQ(order, (QStringList{"Бяла", "1 A1", "2 A2", "Вълчи", "3 B1", "4 B2", "Габрово", " D1",
                                  "Ябълково", " C1"}));
    EXPECT_EQ(describe(outcome.team_lines),
              (QStringList{"1¦Вълчи¦2¦2¦01:15:00¦00:37:30", "2¦Бяла¦2¦2¦01:16:40¦00:38:20"}));
}

TEST(ClassificationEngine, TiesKeepTheStoreOrderAndGetConsecutivePlaces) {
    const std::vector<FixtureParticipant> participants{
        {"N1", "Без", "Номер", "Мъж", 4, "Бяла", std::nullopt},
        {"S1", "С", "Номер", "Мъж", 4, "Бяла", 1},
        {"S2", "Друг", "Номер", "Мъж", 4, "Бяла", 2},
    };
    std::vector<FixtureCheckin> checkins;
    for (const QString card : {"S2", "N1", "S1"}) {
        const auto rows = finisher(card, 1800);
        checkins.insert(checkins.end(), rows.begin(), rows.end());
    }
    const ClassificationOutcome outcome = ClassificationEngine::classify(
        ClassificationRequest{},
        test::make_inputs(participants, checkins, {}, test::default_route_rows()));
    QStringList order;
    for (const ResultLine& line : outcome.lines) {
        order.append(line.cells[PlaceColumn] + " " + line.card_uid);
    }
    EXPECT_EQ(order, (QStringList{"1 N1", "2 S1", "3 S2"}));
}

TEST(ClassificationEngine, TeamAverageIsCutToWholeSeconds) {
    const std::vector<FixtureParticipant> participants{
        {"A1", "А", "Едно", "Мъж", 4, "Бяла", 1},
        {"A2", "А", "Две", "Мъж", 4, "Бяла", 2},
    };
    std::vector<FixtureCheckin> checkins = finisher("A1", 3601);
    const auto second = finisher("A2", 3600);
    checkins.insert(checkins.end(), second.begin(), second.end());
    const std::vector<ClassificationControlTime> control{{4, "Мъж", 61, "21"}};
    const ClassificationOutcome outcome = ClassificationEngine::classify(
        ClassificationRequest{},
        test::make_inputs(participants, checkins, control, test::default_route_rows()));
    EXPECT_EQ(describe(outcome.team_lines), QStringList{"1¦Бяла¦2¦2¦02:00:01¦01:00:00"});
}

TEST(ClassificationEngine, ParticipantLinesAreToldApartByKindNotByText) {
    const std::vector<FixtureParticipant> participants{
        {"X1", "═══", "Име", "Мъж", 4, "Класирани: 3", 1},
    };
    const ClassificationOutcome outcome = ClassificationEngine::classify(
        request_in("Класиране по селища"),
        test::make_inputs(participants, finisher("X1", 600), {}, test::default_route_rows()));
    ASSERT_EQ(outcome.lines.size(), 3u);
    EXPECT_EQ(outcome.lines[0].kind, ResultLineKind::SectionHeader);
    EXPECT_EQ(outcome.lines[1].kind, ResultLineKind::TeamStats);
    EXPECT_EQ(outcome.lines[2].kind, ResultLineKind::Participant);
    EXPECT_EQ(outcome.lines[2].cells[NameColumn], "═══ Име");
}

TEST(ClassificationEngine, EmptyTextsGiveEmptyCellsAndNoGenderLetter) {
    const std::vector<FixtureParticipant> participants{{"E1", "", "", "", 0, "", std::nullopt}};
    const ClassificationOutcome outcome = ClassificationEngine::classify(
        request_in("Класиране по селища"),
        test::make_inputs(participants, {}, {}, test::default_route_rows()));
    const QString rule(15, QChar(0x2550));
    EXPECT_EQ(describe(outcome.lines),
              (QStringList{"H: ¦¦" + rule + "  " + rule + "¦¦¦¦¦¦¦",
                           "T: ¦¦¦Класирани: 0 | Общо устройства: 0 | Общо време: 00:00:00¦¦¦¦¦¦",
                           "P: ¦¦ ¦¦0/10¦00:00:00¦0¦Няма стартово чекване¦¦--"}));
    EXPECT_TRUE(outcome.team_lines.empty());
}

} // namespace
} // namespace tarvik
