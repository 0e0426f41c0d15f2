#include "store_fixture.h"
#include "support/printers.h"
#include "support/store_faults.h"

#include <chrono>
#include <gtest/gtest.h>

namespace tarvik {
namespace {

using test::StoreTest;

User participant(const QString& card, const QString& name, const QString& family,
                 std::optional<std::int64_t> start_number = std::nullopt) {
    User user(card, name);
    user.family = family;
    user.gender = "Мъж";
    user.age_group = 3;
    user.settlement = "Троян";
    user.start_number = start_number;
    return user;
}

QStringList cards_of(const DbRows& rows) {
    QStringList cards;
    for (const DbRow& row : rows) {
        cards.append(row["card_uid"].to_text());
    }
    return cards;
}

TEST_F(StoreTest, ParticipantMapsHaveTheTenColumnsAndCardsMatchExactly) {
    ASSERT_TRUE(db->add_user(participant("ab12", "Иван", "Петров")).ok);
    ASSERT_TRUE(db->add_user(participant("AB12", "Иво", "Иванов")).ok);
    const auto lower = db->get_user_by_card("ab12");
    ASSERT_TRUE(lower.has_value());
    EXPECT_EQ(lower->columns(),
              QStringList({"id", "card_uid", "name", "surname", "family", "gender", "age_group",
                           "settlement", "start_number", "registration_date"}));
    EXPECT_EQ((*lower)["name"].to_text(), "Иван");
    EXPECT_EQ((*db->get_user_by_card("AB12"))["name"].to_text(), "Иво");
    EXPECT_TRUE((*lower)["start_number"].is_null());
    EXPECT_FALSE(db->get_user_by_card("Ab12").has_value());
    EXPECT_FALSE(db->add_user(participant("ab12", "Друг", "Някой")).ok);
}

TEST_F(StoreTest, AllParticipantsComeNewestFirst) {
    ASSERT_TRUE(db->add_user(participant("A", "a", "a")).ok);
    ASSERT_TRUE(db->add_user(participant("B", "b", "b")).ok);
    ASSERT_TRUE(db->add_user(participant("C", "c", "c")).ok);
    exec_directly(
        "UPDATE users SET registration_date = '2026-01-02 10:00:00' WHERE card_uid = 'A'");
    exec_directly(
        "UPDATE users SET registration_date = '2026-01-01 10:00:00' WHERE card_uid <> 'A'");
    EXPECT_EQ(cards_of(db->get_all_users()), QStringList({"A", "B", "C"}));
}

TEST_F(StoreTest, RegisteredSettlementsAreThoseOfAllParticipantsOnce) {
    const ReadResult<QStringList> none = db->read_registered_settlements();
    ASSERT_TRUE(none) << none.error.toStdString();
    EXPECT_TRUE(none.value.isEmpty());
    for (const char* card : {"A", "B", "C", "D"}) {
        ASSERT_TRUE(db->add_user(participant(card, "a", "a")).ok);
    }
    exec_directly("UPDATE users SET settlement = 'Годеч' WHERE card_uid = 'B'");
    exec_directly("UPDATE users SET settlement = NULL WHERE card_uid = 'C'");
    const ReadResult<QStringList> read = db->read_registered_settlements();
    ASSERT_TRUE(read) << read.error.toStdString();
    QStringList settlements = read.value;
    settlements.sort();
    // A settlement without a value reads as the empty text, as in the participant rows.
    EXPECT_EQ(settlements, QStringList({"", "Годеч", "Троян"}));
}

TEST_F(StoreTest, UpdatingAParticipantWritesNullForAbsentKeys) {
    const auto id = db->add_user(participant("A", "Иван", "Петров", 5)).id.value();
    ASSERT_TRUE(db->update_user(id, {{"name", "Георги"}, {"family", "Г"}, {"age_group", 4}}).ok);
    const DbRow row = db->get_user_by_card("A").value();
    EXPECT_EQ(row["name"].to_text(), "Георги");
    EXPECT_EQ(row["age_group"].to_int(), 4);
    EXPECT_TRUE(row["start_number"].is_null());
    EXPECT_TRUE(row["settlement"].is_null());
    EXPECT_EQ(row["card_uid"].to_text(), "A");

    // No participant of that id: nothing is written, and the caller hears it.
    const WriteResult missing = db->update_user(id + 1, {{"name", "Мария"}});
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.error, "Потребителят не е намерен!");
    EXPECT_EQ(db->get_all_users().size(), 1u);
}

TEST_F(StoreTest, FiltersRestrictOnlyWhenGivenAndTheOrderIsByStartNumber) {
    User woman = participant("W", "Мария", "Белова", 2);
    woman.gender = "Жена";
    woman.settlement = "";
    ASSERT_TRUE(db->add_user(woman).ok);
    ASSERT_TRUE(db->add_user(participant("N2", "Борис", "Янев")).ok);
    ASSERT_TRUE(db->add_user(participant("S1", "Асен", "Б", 1)).ok);
    ASSERT_TRUE(db->add_user(participant("N1", "Антон", "Янев")).ok);

    EXPECT_EQ(cards_of(db->get_users_by_filters()), QStringList({"N1", "N2", "S1", "W"}));
    EXPECT_EQ(cards_of(db->get_users_by_filters(std::nullopt, std::nullopt, QString(""))),
              QStringList({"W"}));
    EXPECT_TRUE(db->get_users_by_filters(0).empty());
    EXPECT_EQ(cards_of(db->get_users_by_filters(3, QString("Мъж"), QString("Троян"))),
              QStringList({"N1", "N2", "S1"}));
    EXPECT_TRUE(db->get_users_by_filters(std::nullopt, QString("")).empty());
}

TEST_F(StoreTest, ControlTimesListWomenBeforeMenWithTheLabelBeforeTheMinutes) {
    const DbRows rows = db->get_all_control_times();
    ASSERT_EQ(rows.size(), 24u);
    EXPECT_EQ(rows[0].columns(),
              QStringList({"id", "age_group", "gender", "description", "control_time"}));
    EXPECT_EQ(rows[0]["gender"].to_text(), "Жена");
    EXPECT_EQ(rows[1]["gender"].to_text(), "Мъж");
    EXPECT_EQ(rows[23]["description"].to_text(), "70+");
    const DbRow one = db->get_control_time(12, "Жена").value();
    EXPECT_EQ(one[0].to_int(), 60);
    EXPECT_EQ(one[1].to_text(), "70+");
    EXPECT_FALSE(db->get_control_time(13, "Жена").has_value());
    ASSERT_TRUE(db->update_control_time(rows[0]["id"].to_int(), 95).ok);
    EXPECT_EQ(db->get_control_time(1, "Жена").value()[0].to_int(), 95);
}

TEST_F(StoreTest, RouteLookupsFallBackToTheAllAgesRouteAndThenToTheDefault) {
    EXPECT_EQ(db->get_route_name(1, "Мъж", 4), "Маршрут 1: Старт-1-2-3-4-5-МФ14-6-7-8-9-10-Финал");
    EXPECT_EQ(db->get_route_name(1, "Мъж", 1), "М14 Старт-1-2-3-4-Финал");
    EXPECT_EQ(db->get_route_info_with_devices(1, "Жена", 3),
              std::make_pair(QString("Ж19 Старт-1-2-3-5-Финал"), QString("13,1,2,3,5,15")));
    EXPECT_FALSE(db->get_route_settings(1, "Мъж", 4).has_value());
    EXPECT_EQ(db->get_route_settings_by_gender(1, "Жена").value()[1].to_text(),
              "13,1,2,3,4,5,14,6,7,8,9,10,15");

    exec_directly("UPDATE route_settings SET route_name = NULL WHERE age_group = 1");
    EXPECT_EQ(db->get_route_name(1, "Мъж", 1), "Маршрут 1: Старт-1-2-3-4-5-МФ14-6-7-8-9-10-Финал");

    exec_directly("DELETE FROM route_settings");
    EXPECT_EQ(db->get_route_name(2, "Мъж", 1), "Маршрут 2");
    EXPECT_EQ(db->get_route_info_with_devices(1, "Жена", 2),
              std::make_pair(QString("Маршрут 1"), QString("13,1,2,3,4,5,14,6,7,8,9,10,15")));
}

// The checked route read finds what the lookups above show, tells "no route stored" from a read
// that failed, and never gives the last resort for either.
TEST_F(StoreTest, TheCheckedRouteReadTellsNoRouteFromAFailedRead) {
    const auto name_of = [this](const QString& gender, int age_group) {
        const ReadResult<std::optional<DbRow>> read =
            db->read_route_with_fallback(1, gender, age_group);
        EXPECT_TRUE(read.ok);
        return read.value ? (*read.value)[0].to_text() : QString("нищо");
    };
    EXPECT_EQ(name_of("Жена", 3), "Ж19 Старт-1-2-3-5-Финал");
    EXPECT_EQ(name_of("Мъж", 4), "Маршрут 1: Старт-1-2-3-4-5-МФ14-6-7-8-9-10-Финал");
    exec_directly("DELETE FROM route_settings");
    EXPECT_EQ(name_of("Мъж", 1), "нищо");

    test::drop_table_behind_the_store(*db, "route_settings");
    const ReadResult<std::optional<DbRow>> failed = db->read_route_with_fallback(1, "Мъж", 1);
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.error, "no such table: route_settings");
    EXPECT_TRUE(
        console.contains("Грешка при получаване на маршрут: no such table: route_settings"));
}

// A limited wait holds for the operations inside it only: after it, a held database is waited
// for the store's whole busy time-out again.
TEST_F(StoreTest, ALimitedBusyWaitEndsWithItsScope) {
    using namespace std::chrono_literals;
    constexpr auto usual = 500ms;
    const auto time_of_a_read = [this] {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(db->read_user_by_card("AA").ok);
        return std::chrono::steady_clock::now() - start;
    };
    test::StoreHeldElsewhere held(*db, usual);
    {
        const BusyWaitLimit limit = db->limit_busy_wait(50ms);
        EXPECT_LT(time_of_a_read(), usual / 2);
        EXPECT_LT(time_of_a_read(), usual / 2);
    }
    EXPECT_GE(time_of_a_read(), usual * 9 / 10);
}

TEST_F(StoreTest, SavingARouteUpdatesItsKeyInPlaceOrAddsOne) {
    const auto before = db->get_all_route_settings();
    const auto id_of = [&](int age) {
        for (const DbRow& row : db->get_all_route_settings()) {
            if (row["gender"].to_text() == "Мъж" && row["age_group"].to_int() == age) {
                return row["id"].to_int();
            }
        }
        return std::int64_t{-1};
    };
    const std::int64_t id = id_of(1);
    ASSERT_TRUE(db->save_route_setting(1, "Мъж", 1, "Нов", "13,2,15", "Описание").ok);
    EXPECT_EQ(id_of(1), id);
    EXPECT_EQ(db->get_route_settings(1, "Мъж", 1).value()[1].to_text(), "13,2,15");
    ASSERT_TRUE(db->save_route_setting(1, "Мъж", 7, "Седем", "13,15", "").ok);
    EXPECT_EQ(db->get_all_route_settings().size(), before.size() + 1);
    EXPECT_TRUE(db->delete_route_setting(id_of(7)).ok);
    EXPECT_EQ(db->get_all_route_settings().size(), before.size());
    EXPECT_EQ(db->get_all_route_settings().front().columns(),
              QStringList({"id", "route_option", "gender", "age_group", "route_name",
                           "required_devices", "description"}));
}

TEST_F(StoreTest, ARefusedRouteSaveNamesItsOwnError) {
    exec_directly("CREATE TRIGGER no_update BEFORE UPDATE ON route_settings "
                  "BEGIN SELECT RAISE(ABORT, 'locked'); END");
    const WriteResult result = db->save_route_setting(1, "Мъж", 1, "x", "13", "x");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "locked");
    EXPECT_TRUE(console.contains("Грешка при запазване на маршрутна настройка: locked"));
}

TEST_F(StoreTest, SettlementsAreTrimmedUniqueAndSortedByCharacterCodes) {
    const WriteResult duplicate = db->add_settlement("  Троян ");
    EXPECT_FALSE(duplicate.ok);
    EXPECT_TRUE(duplicate.error.startsWith("UNIQUE constraint failed"));
    EXPECT_TRUE(console.contains("Грешка при изпълнение на заявка: UNIQUE constraint failed"));
    EXPECT_EQ(count("settlements"), 29);

    const WriteResult added = db->add_settlement(" Ахтопол ");
    ASSERT_TRUE(added.ok);
    ASSERT_TRUE(added.id.has_value());
    const DbRows all = db->get_all_settlements();
    EXPECT_EQ(all.front()["settlement_name"].to_text(), "Ахтопол");
    EXPECT_EQ(all.front()["id"].to_int(), *added.id);
    EXPECT_TRUE(db->delete_settlement(*added.id).ok);
    EXPECT_EQ(count("settlements"), 29);
}

TEST_F(StoreTest, StartGroupsAreOrderedByTheirDayMonthYearText) {
    const auto add = [&](const QString& name) {
        return db->add_start_group(name, "10:00:00", "09:30", "[]").id.value();
    };
    const auto january = add("I");
    const auto february = add("II");
    const auto early = add("III");
    const auto same_minute = add("IV");
    exec_directly("UPDATE start_groups SET created_at = '2025-01-31 10:00:00' WHERE id = " +
                  std::to_string(january));
    exec_directly("UPDATE start_groups SET created_at = '2025-02-01 10:00:00' WHERE id = " +
                  std::to_string(february));
    exec_directly("UPDATE start_groups SET created_at = '2025-01-05 08:00:00' WHERE id IN (" +
                  std::to_string(early) + ", " + std::to_string(same_minute) + ")");
    const DbRows groups = db->get_all_start_groups();
    QStringList names;
    for (const DbRow& group : groups) {
        names.append(group["group_name"].to_text());
    }
    EXPECT_EQ(names, QStringList({"I", "III", "IV", "II"}));
    EXPECT_EQ(groups[0]["created_at"].to_text(), "31.01.2025 10:00");
    EXPECT_EQ(groups[0].columns(),
              QStringList({"id", "group_name", "start_time", "participants", "created_at"}));

    const DbRow one = db->get_start_group(january).value();
    EXPECT_EQ(one[2].to_text(), "09:30");
    ASSERT_TRUE(db->update_start_group(january, "V", "11:00:00", "10:00", "[{}]").ok);
    EXPECT_EQ(db->get_start_group(january).value()[3].to_text(), "[{}]");
    EXPECT_EQ(db->execute_safe_query("SELECT age_groups, settlements FROM start_groups", {}, true)
                  .row.value()
                  .values(),
              (std::vector<DbValue>{"[]", "[]"}));
    ASSERT_TRUE(db->delete_start_group(january).ok);
    EXPECT_FALSE(db->get_start_group(january).has_value());
}

TEST_F(StoreTest, SavedListsAreKeptNewestFirstWithTheirData) {
    const auto first = db->save_list("Състезание", "[]").id.value();
    const auto second = db->save_list("Състезание", "[{\"a\": 1}]").id.value();
    exec_directly("UPDATE saved_lists SET created_at = '2026-01-01 00:00:00' WHERE id = " +
                  std::to_string(first));
    const DbRows lists = db->get_saved_lists();
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[0]["id"].to_int(), second);
    EXPECT_EQ(lists[0].columns(), QStringList({"id", "list_name", "created_at"}));
    EXPECT_EQ(db->get_list_data(first).value(), "[]");
    EXPECT_FALSE(db->get_list_data(999).has_value());
}

} // namespace
} // namespace tarvik
