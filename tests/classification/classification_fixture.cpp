#include "classification_fixture.h"

#include "config.h"
#include "database/db_manager.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <limits>

namespace tarvik::test {
namespace {

// The fixture's participant lines without the place cell, worked out from the rules by hand.
const QString IVAN = "¦Иван Петров¦Троян¦3/11 (1,2,МФ14)¦01:00:00¦21М¦Класиран¦"
                     "00:00:00 - 01:00:00¦--";
const QString GEORGI = "1¦Георги Иванов¦Ловеч¦5/11 (1,2,3,4,5)¦01:00:01¦21М¦"
                       "Извън контролно време (+00:00:01)¦00:00:00 - 01:00:01¦05:20:00 - 06:20:01";
const QString PETAR = "2¦Петър Колев¦Троян¦2/4 (1,3)¦00:20:00¦14М¦Класиран¦00:00:00 - 00:20:00¦--";
const QString STOYAN = "3¦Стоян Димов¦Ловеч¦1/10 (2)¦00:00:00¦16М¦Невалидно време (0)¦"
                       "00:00:00 - 00:00:00¦--";
const QString NIKOLAY = "4¦Николай Стоев¦Троян¦1/11 (5)¦-00:00:00¦21М¦"
                        "Невалидно време (-3600 сек.)¦00:00:00 - 00:00:00¦--";
const QString MARIA = "5¦Мария Петрова¦Троян¦1/11 (1)¦00:00:00¦21Ж¦Няма стартово чекване¦¦--";
const QString ELENA = "6¦Елена Иванова¦Ловеч¦4/4 (1,2,3,4)¦00:00:00¦14Ж¦Няма финално чекване¦¦--";
const QString ANNA = "7¦Анна Колева¦Троян¦0/4¦00:26:40¦19Ж¦"
                     "Некласиран (липсва поне едно от 1, 2, 3, 5)¦00:00:00 - 00:26:40¦--";
const QString DESISLAVA = "8¦Десислава Минева¦Ловеч¦4/4 (1,2,3,5)¦00:45:00¦19Ж¦Класиран¦"
                          "00:00:00 - 00:45:00¦--";
const QString KALIN = "9¦Калин Тодоров¦Ловеч¦2/11 (1,2)¦00:43:20¦21М¦Класиран¦"
                      "00:00:00 - 00:43:20¦--";
const QString BORIS = "10¦Борис Ангелов¦Троян¦1/11 (6)¦00:33:20¦12М¦Класиран¦"
                      "00:00:00 - 00:33:20¦05:20:00 - 05:55:00";
const QString VESELIN = "11¦Веселин Бонев¦Троян¦2/10 (3,МФ14)¦00:43:20¦16М¦Класиран¦"
                        "00:00:00 - 00:43:20¦--";

QString placed(int place, const QString& rest) {
    return QStringLiteral("P: %1¦").arg(place) + rest;
}
QString unplaced(const QString& rest) {
    return QStringLiteral("P: ¦") + rest;
}

void store_people(DatabaseManager& db, const std::vector<FixtureParticipant>& participants,
                  const std::vector<FixtureCheckin>& checkins) {
    // Reversed, so the store's own order has to put them back.
    for (auto p = participants.rbegin(); p != participants.rend(); ++p) {
        User user(p->card_uid, p->name);
        user.family = p->family;
        user.gender = p->gender;
        user.age_group = p->age_group;
        user.settlement = p->settlement;
        if (p->start_number) {
            user.start_number = *p->start_number;
        }
        ASSERT_TRUE(db.add_user(user).ok);
    }
    for (const FixtureCheckin& c : checkins) {
        Checkin checkin(c.card_uid, c.device_id, QString());
        checkin.time_in_seconds = c.time_in_seconds;
        checkin.unix_time = c.unix_time;
        // The type letter and description the recorder gives a check-in of the device.
        for (const DeviceDefault& device : Config::DEVICES) {
            if (device.id == c.device_id) {
                checkin.device_description = device.description;
                checkin.checkpoint_type = device.is_start          ? QStringLiteral("S")
                                          : device.is_final        ? QStringLiteral("F")
                                          : device.is_intermediate ? QStringLiteral("I")
                                                                   : QStringLiteral("C");
                checkin.is_start_checkpoint = device.is_start;
                checkin.is_final_checkpoint = device.is_final;
                checkin.is_intermediate_final = device.is_intermediate;
            }
        }
        ASSERT_TRUE(db.add_checkin(checkin).ok);
    }
}

} // namespace

std::vector<ClassificationRouteRow> default_route_rows() {
    std::vector<ClassificationRouteRow> rows;
    for (const RouteDefault& route : Config::DEFAULT_ROUTE_SETTINGS) {
        rows.push_back(ClassificationRouteRow{route.route_option, route.gender, route.age_group,
                                              route.label, route.required_devices});
    }
    return rows;
}

std::vector<ClassificationControlTime> default_control_time_rows() {
    std::vector<ClassificationControlTime> rows;
    for (const ControlTimeDefault& row : Config::DEFAULT_CONTROL_TIMES) {
        rows.push_back(ClassificationControlTime{row.age_group, row.gender,
                                                 row.control_time_minutes, row.description});
    }
    return rows;
}

ClassificationInputs make_inputs(const std::vector<FixtureParticipant>& participants,
                                 const std::vector<FixtureCheckin>& checkins,
                                 const std::vector<ClassificationControlTime>& control_times,
                                 const std::vector<ClassificationRouteRow>& routes) {
    ClassificationInputs inputs;
    for (const FixtureParticipant& p : participants) {
        inputs.participants.push_back(ClassificationParticipant{
            p.card_uid, p.name, p.family, p.settlement, p.start_number, p.age_group, p.gender});
    }
    for (const FixtureCheckin& c : checkins) {
        inputs.checkins_by_card[c.card_uid].push_back(
            ClassificationCheckin{c.device_id, c.time_in_seconds, c.unix_time});
    }
    inputs.control_times = control_times;
    inputs.routes = routes;
    return inputs;
}

ClassificationFixture ClassificationFixture::event() {
    ClassificationFixture fixture;
    const QString men = QStringLiteral("Мъж");
    const QString women = QStringLiteral("Жена");
    const QString troyan = QStringLiteral("Троян");
    const QString lovech = QStringLiteral("Ловеч");
    fixture.participants = {
        {"A1000001", "Иван", "Петров", men, 4, troyan, std::nullopt},
        {"A1000002", "Георги", "Иванов", men, 4, lovech, 1},
        {"A1000003", "Петър", "Колев", men, 1, troyan, 2},
        {"A1000004", "Стоян", "Димов", men, 2, lovech, 3},
        {"A1000005", "Николай", "Стоев", men, 4, troyan, 4},
        {"A1000006", "Мария", "Петрова", women, 4, troyan, 5},
        {"A1000007", "Елена", "Иванова", women, 1, lovech, 6},
        {"A1000008", "Анна", "Колева", women, 3, troyan, 7},
        {"A1000009", "Десислава", "Минева", women, 3, lovech, 8},
        {"A100000A", "Калин", "Тодоров", men, 4, lovech, 9},
        {"A100000B", "Борис", "Ангелов", men, 12, troyan, 10},
        {"A100000C", "Веселин", "Бонев", men, 2, troyan, 11},
    };
    fixture.checkins = {
        // Exactly on the control time, 14 on the route.
        {"A1000001", 13, 32400, 0},
        {"A1000001", 1, 33000, 0},
        {"A1000001", 2, 33600, 0},
        {"A1000001", 14, 34200, 0},
        {"A1000001", 15, 36000, 0},
        // One second over; device clocks, the finish's with the 32-bit overflow.
        {"A1000002", 13, 32400, 30000000},
        {"A1000002", 1, 33000, 0},
        {"A1000002", 2, 33500, 0},
        {"A1000002", 3, 34000, 0},
        {"A1000002", 4, 34500, 0},
        {"A1000002", 5, 35000, 0},
        {"A1000002", 15, 36001, 4324970897},
        // Finish after midnight; 14 is not on the under-14 route.
        {"A1000003", 3, 200, 0},
        {"A1000003", 15, 600, 0},
        {"A1000003", 13, 85800, 0},
        {"A1000003", 1, 86000, 0},
        {"A1000003", 14, 86300, 0},
        // Start equal to the finish.
        {"A1000004", 13, 36000, 0},
        {"A1000004", 15, 36000, 0},
        {"A1000004", 2, 36500, 0},
        // Finish more than a day before the start.
        {"A1000005", 15, 3600, 0},
        {"A1000005", 5, 50000, 0},
        {"A1000005", 13, 93600, 0},
        // No start.
        {"A1000006", 1, 33000, 0},
        {"A1000006", 15, 36000, 0},
        // No finish.
        {"A1000007", 13, 32400, 30000000},
        {"A1000007", 1, 33000, 0},
        {"A1000007", 2, 33500, 0},
        {"A1000007", 3, 34000, 0},
        {"A1000007", 4, 34500, 0},
        // Only a device that is not on the route.
        {"A1000008", 13, 32400, 0},
        {"A1000008", 4, 33000, 0},
        {"A1000008", 15, 34000, 0},
        // Exactly on a 45-minute control time.
        {"A1000009", 13, 32400, 0},
        {"A1000009", 1, 33000, 0},
        {"A1000009", 2, 33500, 0},
        {"A1000009", 3, 34000, 0},
        {"A1000009", 5, 34500, 0},
        {"A1000009", 15, 35100, 0},
        // Stored seconds with the 32-bit overflow; 4,000,000,000 itself is no overflow.
        {"A100000A", 13, 32400, 0},
        {"A100000A", 2, 4000000000, 0},
        {"A100000A", 1, 4295000296, 0},
        {"A100000A", 15, 4295002296, 0},
        // Two start rows: the later counts, the earlier's device clock stays.
        {"A100000B", 13, 32400, 30000000},
        {"A100000B", 13, 32500, 0},
        {"A100000B", 6, 33000, 0},
        {"A100000B", 15, 34500, 30002100},
        // Same visited count and time as A100000A.
        {"A100000C", 13, 40000, 0},
        {"A100000C", 14, 41000, 0},
        {"A100000C", 3, 41500, 0},
        {"A100000C", 15, 42600, 0},
        // Card UIDs are compared exactly: this is nobody's card.
        {"a1000001", 15, 30000, 0},
    };
    fixture.control_times = default_control_time_rows();
    std::erase_if(fixture.control_times, [&](const ClassificationControlTime& row) {
        return row.age_group == 12 && row.gender == men;
    });
    for (ClassificationControlTime& row : fixture.control_times) {
        if (row.age_group == 3 && row.gender == women) {
            row.control_time_minutes = 45;
        }
    }
    fixture.routes = default_route_rows();
    return fixture;
}

ClassificationInputs ClassificationFixture::inputs() const {
    return make_inputs(participants, checkins, control_times, routes);
}

QStringList expected_overall_lines() {
    return {
        placed(1, DESISLAVA), placed(2, IVAN),  placed(3, PETAR), placed(4, KALIN),
        placed(5, VESELIN),   placed(6, BORIS), unplaced(GEORGI), unplaced(ELENA),
        unplaced(NIKOLAY),    unplaced(STOYAN), unplaced(MARIA),  unplaced(ANNA),
    };
}

QStringList expected_by_settlement_lines() {
    const QString rule(15, QChar(0x2550));
    return {
        "H: ¦¦" + rule + " Троян " + rule + "¦¦¦¦¦¦¦",
        "T: ¦¦¦Класирани: 4 | Общо устройства: 10 | Общо време: 02:36:40¦¦¦¦¦¦",
        placed(1, IVAN),
        placed(2, PETAR),
        placed(3, VESELIN),
        placed(4, BORIS),
        unplaced(NIKOLAY),
        unplaced(MARIA),
        unplaced(ANNA),
        "H: ¦¦" + rule + " Ловеч " + rule + "¦¦¦¦¦¦¦",
        "T: ¦¦¦Класирани: 2 | Общо устройства: 16 | Общо време: 01:28:20¦¦¦¦¦¦",
        placed(5, DESISLAVA),
        placed(6, KALIN),
        unplaced(GEORGI),
        unplaced(ELENA),
        unplaced(STOYAN),
    };
}

QStringList expected_team_lines() {
    return {"1¦Троян¦4¦10¦02:36:40¦00:39:10", "2¦Ловеч¦2¦16¦01:28:20¦00:44:10"};
}

QString describe(const ResultLine& line) {
    const char* kind = line.kind == ResultLineKind::Participant     ? "P"
                       : line.kind == ResultLineKind::SectionHeader ? "H"
                                                                    : "T";
    QStringList cells(line.cells.begin(), line.cells.end());
    return QString::fromLatin1(kind) + QStringLiteral(": ") + cells.join(QStringLiteral("¦"));
}

QStringList describe(const std::vector<ResultLine>& lines) {
    QStringList described;
    for (const ResultLine& line : lines) {
        described.append(describe(line));
    }
    return described;
}

QStringList describe(const std::vector<TeamLine>& lines) {
    QStringList described;
    for (const TeamLine& line : lines) {
        described.append(QStringList(line.cells.begin(), line.cells.end()).join("¦"));
    }
    return described;
}

void ClassificationFixture::store_in(DatabaseManager& db) const {
    store_people(db, participants, checkins);
    ASSERT_TRUE(db.execute_safe_query(
        "UPDATE control_times SET control_time = ? WHERE age_group = ? AND gender = ?",
        {45, 3, QStringLiteral("Жена")}));
    ASSERT_TRUE(
        db.execute_safe_query("DELETE FROM control_times WHERE age_group = ? AND gender = ?",
                              {12, QStringLiteral("Мъж")}));
}

const QString WideStartNumbers::SETTLEMENT = QStringLiteral("Широково");

WideStartNumbers WideStartNumbers::event() {
    WideStartNumbers fixture;
    const struct {
        qint64 start_number;
        const char* family;
    } numbers[] = {
        {2147483647, "Първи"},                        // the largest 32-bit number
        {2147483648, "Втори"},                        // one past it
        {3000000000, "Трети"},                        // negative when taken as 32 bits
        {9007199254740993, "Четвърти"},               // a double cannot hold it
        {std::numeric_limits<qint64>::max(), "Пети"}, // the largest 64-bit number
    };
    qint64 finish = 34000;
    for (const auto& [number, family] : numbers) {
        const QString card =
            QStringLiteral("B%1").arg(fixture.participants.size() + 1, 7, 10, QLatin1Char('0'));
        fixture.participants.push_back({card, QStringLiteral("Широк"), QString::fromUtf8(family),
                                        QStringLiteral("Мъж"), 4, SETTLEMENT, number});
        fixture.checkins.push_back({card, 13, 32400, 30000000});
        fixture.checkins.push_back({card, 15, finish, 30000000 + finish - 32400});
        finish += 60;
    }
    return fixture;
}

void WideStartNumbers::store_in(DatabaseManager& db) const {
    store_people(db, participants, checkins);
}

} // namespace tarvik::test
