#include "store_fixture.h"
#include "support/printers.h"

#include <fstream>
#include <gtest/gtest.h>

namespace tarvik {
namespace {

namespace fs = std::filesystem;
using test::StoreTest;

QStringList texts_of(const DbRows& rows, const QString& column) {
    QStringList texts;
    for (const DbRow& row : rows) {
        texts.append(row[column].to_text());
    }
    return texts;
}

TEST_F(StoreTest, AFreshFileGetsTheTablesIndexesAndDefaults) {
    const auto names =
        db->execute_safe_query("SELECT type || ':' || name AS entry FROM sqlite_master "
                               "WHERE name NOT LIKE 'sqlite_autoindex%' ORDER BY rowid",
                               {}, false, true);
    EXPECT_EQ(
        texts_of(names.rows, "entry"),
        QStringList({"table:users", "table:sqlite_sequence", "table:devices", "table:checkins",
                     "index:idx_checkins_card_uid", "index:idx_checkins_device_id",
                     "index:idx_checkins_time", "index:idx_checkins_unix", "table:control_times",
                     "table:route_settings", "table:settlements", "table:start_groups",
                     "table:saved_lists", "table:sync_history"}));
    const DbRow stats = db->get_database_stats();
    EXPECT_EQ(stats.columns(),
              QStringList({"users", "checkins", "devices", "routes", "start_groups"}));
    EXPECT_EQ(stats.values(), (std::vector<DbValue>{0, 0, 13, 8, 0}));
    EXPECT_EQ(count("control_times"), 24);
    EXPECT_EQ(count("settlements"), 29);
}

TEST_F(StoreTest, ColumnsKeepTheirOrderTypesAndDefaults) {
    const auto columns =
        db->execute_safe_query("SELECT name || ' ' || type || ' ' || ifnull(dflt_value, '-') AS c "
                               "FROM pragma_table_info('checkins')",
                               {}, false, true);
    EXPECT_EQ(texts_of(columns.rows, "c"),
              QStringList({"id INTEGER -", "card_uid TEXT -", "device_id INTEGER -",
                           "checkin_time TEXT -", "checkin_timestamp TIMESTAMP CURRENT_TIMESTAMP",
                           "route_option INTEGER 1", "time_in_seconds INTEGER 0",
                           "unix_time INTEGER 0", "raw_data TEXT -", "block_number INTEGER 0",
                           "checkpoint_type TEXT 'C'", "device_description TEXT -",
                           "is_start_checkpoint BOOLEAN 0", "is_final_checkpoint BOOLEAN 0",
                           "is_intermediate_final BOOLEAN 0", "is_mandatory BOOLEAN 1"}));
}

TEST_F(StoreTest, ASecondStartKeepsEditsRestoresDefaultsAndRenumbersTheRoutes) {
    ASSERT_TRUE(db->update_control_time(1, 75).ok);
    exec_directly("DELETE FROM settlements WHERE settlement_name = 'Троян'");
    ASSERT_TRUE(db->add_settlement("Тест").ok);
    exec_directly("UPDATE devices SET description = 'Моя точка' WHERE device_id = 5");
    ASSERT_TRUE(db->save_route_setting(1, "Мъж", 5, "Мой", "13,15", "Мой").ok);
    db.reset();

    DatabaseManager second(config, std::nullopt, clock);
    EXPECT_EQ(second.get_control_time(1, "Мъж").value()[0].to_int(), 75);
    const QStringList settlements = texts_of(second.get_all_settlements(), "settlement_name");
    EXPECT_TRUE(settlements.contains("Троян"));
    EXPECT_TRUE(settlements.contains("Тест"));
    EXPECT_EQ(second.get_device_info(5).value()[0].to_text(), "Моя точка");
    EXPECT_EQ(second.get_all_devices().size(), 13u);
    QStringList ids = texts_of(second.get_all_route_settings(), "id");
    ids.sort();
    // Nine ids were used before (eight defaults and the added route); the next ones follow.
    EXPECT_EQ(ids, QStringList({"10", "11", "12", "13", "14", "15", "16", "17"}));
}

TEST_F(StoreTest, AFailedRouteResetKeepsThePreviousRoutesEvenAfterAnotherCommit) {
    const DbRows before = db->get_all_route_settings();
    exec_directly("CREATE TRIGGER fail_fifth BEFORE INSERT ON route_settings "
                  "WHEN (SELECT COUNT(*) FROM route_settings) >= 4 "
                  "BEGIN SELECT RAISE(ABORT, 'boom'); END");
    const WriteResult reset = db->init_route_settings();
    EXPECT_FALSE(reset.ok);
    EXPECT_EQ(reset.error, "boom");
    EXPECT_TRUE(console.contains("❌ Грешка при инициализация на маршрутни настройки: boom"));
    EXPECT_TRUE(db->save_checkin("AA11", 1, 100, CardInfo{}));
    EXPECT_EQ(db->get_all_route_settings(), before);
    EXPECT_EQ(count_on_fresh_connection("SELECT COUNT(*) FROM route_settings"), 8);
    EXPECT_EQ(count_on_fresh_connection("SELECT COUNT(*) FROM checkins"), 1);
}

TEST_F(StoreTest, ABrokenRouteResetStillLetsTheOtherDefaultsBeSeeded) {
    exec_directly("CREATE TRIGGER no_routes BEFORE INSERT ON route_settings "
                  "BEGIN SELECT RAISE(ABORT, 'no routes'); END");
    exec_directly("DELETE FROM settlements");
    db.reset();
    console.clear();
    DatabaseManager second(config, std::nullopt, clock);
    EXPECT_EQ(second.get_all_settlements().size(), 29u);
    EXPECT_TRUE(console.contains("✅ Базата данни е инициализирана успешно"));
    EXPECT_EQ(second.get_all_route_settings().size(), 8u);
}

// The tables and the defaults are made in one transaction: a failure in its last step leaves
// the file as the previous run left it, the routes' ids included.
TEST_F(StoreTest, ASeedingThatFailsInItsLastStepLeavesTheEarlierState) {
    exec_directly("DELETE FROM control_times WHERE age_group > 3");
    exec_directly("DELETE FROM settlements");
    exec_directly("DELETE FROM devices");
    exec_directly("CREATE TRIGGER no_devices BEFORE INSERT ON devices "
                  "BEGIN SELECT RAISE(ABORT, 'no devices'); END");
    const QStringList route_ids = texts_of(db->get_all_route_settings(), "id");
    const std::int64_t control_times = count("control_times");
    db.reset();
    console.clear();
    DatabaseManager second(config, std::nullopt, clock);
    EXPECT_EQ(console.lines(), QStringList{"❌ Грешка при инициализация на базата: no devices"});
    EXPECT_EQ(texts_of(second.get_all_route_settings(), "id"), route_ids);
    EXPECT_EQ(count_on_fresh_connection("SELECT COUNT(*) FROM control_times"), control_times);
    EXPECT_EQ(count_on_fresh_connection("SELECT COUNT(*) FROM settlements"), 0);
    EXPECT_EQ(count_on_fresh_connection("SELECT COUNT(*) FROM devices"), 0);
}

// The start's opening takes a new empty file, or one lacking program tables, for no damage: it
// makes the tables and seeds them.
TEST(StoreOpening, TheStartMakesTheMissingTablesOfASoundFile) {
    test::TempFolder base;
    const Config config(base.path());
    {
        SQLite::Database other(config.DATABASE_PATH, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        other.exec("CREATE TABLE notes (text TEXT)");
        other.exec("CREATE TABLE settlements (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                   "settlement_name TEXT UNIQUE)");
        other.exec("INSERT INTO settlements (settlement_name) VALUES ('Тест')");
    }
    for (const char* file : {"lacking tables", "new"}) {
        SCOPED_TRACE(file);
        ConsoleCapture console;
        DatabaseManager store(config, DatabaseManager::Unopened{});
        EXPECT_FALSE(store.is_connected());
        EXPECT_FALSE(store.open_checked().has_value());
        EXPECT_TRUE(console.contains("✅ Базата данни е инициализирана успешно"));
        EXPECT_TRUE(store.read_database_stats().ok);
        EXPECT_EQ(store.get_all_devices().size(), 13u);
        EXPECT_EQ(store.get_all_settlements().size(), std::string(file) == "new" ? 29u : 30u);
        store.close();
        fs::remove(config.DATABASE_PATH);
    }
}

TEST(StoreOpening, AFileThatIsNoDatabaseOpensAndEveryOperationFailsQuietly) {
    test::TempFolder base;
    const Config config(base.path());
    std::ofstream(config.DATABASE_PATH) << std::string(4096, 'x');
    ConsoleCapture console;
    DatabaseManager db(config);
    EXPECT_TRUE(
        console.contains("❌ Грешка при инициализация на базата: файлът на базата данни е повреден "
                         "(file is not a database)"));
    console.clear();
    EXPECT_TRUE(db.get_all_users().empty());
    EXPECT_TRUE(
        console.contains("Грешка при изпълнение на заявка: файлът на базата данни е повреден "
                         "(file is not a database)"));
    EXPECT_FALSE(db.get_user_by_card("AA").has_value());
    EXPECT_FALSE(db.save_checkin("AA", 1, 5, CardInfo{}));
    EXPECT_FALSE(db.add_settlement("Ново").ok);
    EXPECT_EQ(db.get_route_name(1, "Мъж", 1), "Маршрут 1");
    EXPECT_TRUE(db.get_database_stats().empty());
}

TEST(StoreOpening, AFolderThatDoesNotExistThrowsFromTheConstructor) {
    test::TempFolder base;
    const Config config(base.path());
    EXPECT_THROW(DatabaseManager(config, base / "missing/folder/x.db"), DatabaseError);
}

TEST_F(StoreTest, AClosedStoreGivesEmptyResultsAndWorksAgainAfterReconnect) {
    ASSERT_TRUE(db->add_user(User("AA", "Иван")).ok);
    db->close();
    EXPECT_FALSE(db->is_connected());
    EXPECT_TRUE(db->get_all_users().empty());
    EXPECT_TRUE(console.contains("Cannot operate on a closed database."));
    EXPECT_FALSE(db->get_user_by_card("AA").has_value());
    EXPECT_FALSE(db->get_control_time(1, "Мъж").has_value());
    EXPECT_FALSE(db->save_checkin("AA", 1, 5, CardInfo{}));
    const WriteResult write = db->add_settlement("Ново");
    EXPECT_FALSE(write.ok);
    EXPECT_EQ(write.error, "Cannot operate on a closed database.");
    EXPECT_FALSE(db->init_route_settings().ok);
    EXPECT_EQ(db->get_route_info_with_devices(2, "Жена", 1),
              std::make_pair(QString("Маршрут 2"), QString("13,1,2,3,4,5,14,6,7,8,9,10,15")));
    EXPECT_THROW(db->delete_user(1), DatabaseError);
    EXPECT_THROW(db->get_database_stats(), DatabaseError);
    db->commit();

    db->reconnect();
    EXPECT_EQ(db->get_all_users().size(), 1u);
}

// The checked reads tell "nothing stored" from "could not read": an empty table is a success
// with nothing in it, a dropped table or a closed store a failure with the database's text.
TEST_F(StoreTest, CheckedReadsTellAFailedReadFromAnEmptyOne) {
    ASSERT_TRUE(db->read_all_users().ok);
    EXPECT_TRUE(db->read_all_users().value.empty());
    const auto no_card = db->read_user_by_card("AA");
    ASSERT_TRUE(no_card.ok);
    EXPECT_FALSE(no_card.value.has_value());
    EXPECT_TRUE(db->read_all_start_groups().ok);
    EXPECT_TRUE(db->read_checkins_by_card("AA").ok);
    const auto no_count = db->count_checkins_by_card("AA");
    ASSERT_TRUE(no_count.ok);
    EXPECT_EQ(no_count.value, 0);
    const auto no_group = db->read_start_group(1);
    ASSERT_TRUE(no_group.ok);
    EXPECT_FALSE(no_group.value.has_value());

    ASSERT_TRUE(db->add_user(User("AA", "Иван")).ok);
    ASSERT_TRUE(db->save_checkin("AA", 1, 5, CardInfo{}).ok);
    ASSERT_TRUE(db->save_checkin("AA", 1, 5, CardInfo{}, 2).ok);
    const std::int64_t group = db->add_start_group("I", "60", "09:00", "[]").id.value_or(0);
    EXPECT_EQ(db->read_all_users().value.size(), 1u);
    EXPECT_TRUE(db->read_user_by_card("AA").value.has_value());
    EXPECT_EQ(db->read_checkins_by_card("AA", 1).value.size(), 1u);
    EXPECT_EQ(db->count_checkins_by_card("AA").value, 2); // every route option
    EXPECT_EQ(db->count_checkins_by_card("aa").value, 0);
    EXPECT_EQ(db->read_start_group(group).value.value()[0].to_text(), "I");

    exec_directly("DROP TABLE users");
    exec_directly("DROP TABLE start_groups");
    db->reconnect();
    const auto users = db->read_all_users();
    EXPECT_FALSE(users.ok);
    EXPECT_TRUE(users.error.contains("no such table: users")) << users.error.toStdString();
    EXPECT_FALSE(db->read_user_by_card("AA").ok);
    EXPECT_FALSE(db->read_all_start_groups().ok);
    EXPECT_TRUE(console.contains("Грешка при изпълнение на заявка: no such table: users"));
    const auto gone = db->read_start_group(group);
    EXPECT_FALSE(gone.ok);
    EXPECT_EQ(gone.error, "no such table: start_groups");
    EXPECT_TRUE(
        console.contains("Грешка при получаване на стартова група: no such table: start_groups"));

    db->close();
    const auto checkins = db->read_checkins_by_card("AA");
    EXPECT_FALSE(checkins.ok);
    EXPECT_EQ(checkins.error, "Cannot operate on a closed database.");
    const auto count = db->count_checkins_by_card("AA");
    EXPECT_FALSE(count.ok);
    EXPECT_EQ(count.error, "Cannot operate on a closed database.");
}

TEST_F(StoreTest, TheQueryRunnerReportsErrorsAndRefusesASecondStatement) {
    ASSERT_TRUE(db->add_user(User("AA", "Иван")).ok);
    const QueryResult duplicate = db->execute_safe_query(
        "INSERT INTO users (card_uid, name) VALUES (?, ?)", {"AA", "Петър"}, false, false, true);
    EXPECT_FALSE(duplicate.ok);
    EXPECT_TRUE(console.contains(
        "Грешка при изпълнение на заявка: UNIQUE constraint failed: users.card_uid"));
    EXPECT_EQ(count("users"), 1);

    const QueryResult two = db->execute_safe_query("DELETE FROM users; DELETE FROM devices");
    EXPECT_FALSE(two.ok);
    EXPECT_EQ(count("users"), 1);
    EXPECT_EQ(count("devices"), 13);

    const QueryResult none = db->execute_safe_query("SELECT * FROM users WHERE id = ?", {99}, true);
    EXPECT_TRUE(none.ok);
    EXPECT_FALSE(none.row.has_value());
}

TEST_F(StoreTest, TextHoldingSqlIsStoredAndFoundAsWritten) {
    const QString card = "A'1\"; DROP TABLE users; --";
    const QString place = "Село'); DELETE FROM settlements; --";
    User user(card, "О'Нийл");
    user.settlement = place;
    ASSERT_TRUE(db->add_user(user).ok);
    ASSERT_TRUE(db->add_settlement(place).ok);
    ASSERT_TRUE(db->save_checkin(card, 1, 10, CardInfo{}));

    const auto found = db->get_user_by_card(card);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ((*found)["name"].to_text(), "О'Нийл");
    EXPECT_EQ(db->get_users_by_filters(std::nullopt, std::nullopt, place).size(), 1u);
    EXPECT_EQ(db->get_checkins_by_card(card).size(), 1u);
    EXPECT_EQ(count("settlements"), 30);
}

} // namespace
} // namespace tarvik
