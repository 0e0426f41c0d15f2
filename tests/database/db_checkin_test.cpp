#include "store_fixture.h"
#include "support/printers.h"

#include <atomic>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>
#include <thread>

namespace tarvik {
namespace {

using test::StoreTest;

CardInfo with_type(std::optional<QString> letter) {
    CardInfo info;
    info.checkpoint_type = std::move(letter);
    return info;
}

DbRow only_checkin(DatabaseManager& db, const QString& card) {
    const DbRows rows = db.get_checkins_by_card(card);
    EXPECT_EQ(rows.size(), 1u);
    return rows.empty() ? DbRow() : rows.front();
}

struct FlagCase {
    std::int64_t device;
    std::optional<QString> letter;
    int start, final_, intermediate;
    QString description;
};

TEST_F(StoreTest, TheDeviceAndTheTypeLetterSetTheFlagsAndDescription) {
    const std::vector<FlagCase> cases = {
        {7, "S", 1, 0, 0, "Устройство за старт (13)"},
        {14, "C", 0, 0, 1, "Устройство за междинен финал (14)"},
        {14, "S", 1, 0, 1, "Устройство за старт (13)"},
        {14, "", 0, 0, 1, "Устройство за междинен финал (14)"},
        {22, "C", 0, 0, 0, "Устройство 22"},
        {13, "F", 1, 1, 0, "Устройство за финал (15)"},
        {5, "s", 0, 0, 0, "Контролна точка 5"},
        {13, std::nullopt, 1, 0, 0, "Устройство за старт"},
        {3, "I", 0, 0, 1, "Устройство за междинен финал (14)"},
    };
    int n = 0;
    for (const FlagCase& c : cases) {
        const QString card = QStringLiteral("CARD%1").arg(++n);
        ASSERT_TRUE(db->save_checkin(card, c.device, 100, with_type(c.letter)));
        const DbRow row = only_checkin(*db, card);
        SCOPED_TRACE(card.toStdString());
        EXPECT_EQ(row["is_start_checkpoint"].to_int(), c.start);
        EXPECT_EQ(row["is_final_checkpoint"].to_int(), c.final_);
        EXPECT_EQ(row["is_intermediate_final"].to_int(), c.intermediate);
        EXPECT_EQ(row["device_description"].to_text(), c.description);
        EXPECT_EQ(row["checkpoint_type"].to_text(), c.letter.value_or("C"));
        EXPECT_EQ(row["is_mandatory"].to_int(), 1);
    }
}

TEST_F(StoreTest, UnknownDevicesTakeTheirFlagsFromTheirIds) {
    exec_directly("DELETE FROM devices WHERE device_id IN (13, 15)");
    ASSERT_TRUE(db->save_checkin("S1", 13, 1, with_type("C")));
    ASSERT_TRUE(db->save_checkin("F1", 15, 1, with_type("C")));
    EXPECT_EQ(only_checkin(*db, "S1")["is_start_checkpoint"].to_int(), 1);
    EXPECT_EQ(only_checkin(*db, "S1")["device_description"].to_text(), "Устройство 13");
    EXPECT_EQ(only_checkin(*db, "F1")["is_final_checkpoint"].to_int(), 1);
}

TEST_F(StoreTest, OneRowPerCardAndDeviceHoldsTheLatestPassage) {
    ASSERT_TRUE(db->save_checkin("AA", 3, 600, CardInfo{}));
    exec_directly("UPDATE checkins SET checkin_timestamp = '2000-01-01 00:00:00'");
    ASSERT_TRUE(db->save_checkin("AA", 3, 600, CardInfo{}));
    EXPECT_EQ(only_checkin(*db, "AA")["checkin_timestamp"].to_text(), "2000-01-01 00:00:00");

    CardInfo full;
    full.unix_time = 30000000;
    full.raw_data = "CHECKIN_FULL:...";
    ASSERT_TRUE(db->save_checkin("AA", 3, 600, full));
    DbRow row = only_checkin(*db, "AA");
    EXPECT_NE(row["checkin_timestamp"].to_text(), "2000-01-01 00:00:00");
    EXPECT_EQ(row["unix_time"].to_int(), 30000000);
    EXPECT_EQ(row["raw_data"].to_text(), "CHECKIN_FULL:...");

    ASSERT_TRUE(db->save_checkin("AA", 3, 300, CardInfo{}));
    row = only_checkin(*db, "AA");
    EXPECT_EQ(row["time_in_seconds"].to_int(), 300);
    EXPECT_EQ(row["checkin_time"].to_text(), "00:05:00");
    EXPECT_EQ(row["unix_time"].to_int(), 0);
}

TEST_F(StoreTest, ARowWithoutSecondsIsRewritten) {
    ASSERT_TRUE(db->save_checkin("AA", 3, 600, CardInfo{}));
    exec_directly("UPDATE checkins SET time_in_seconds = NULL, checkin_time = 'x'");
    ASSERT_TRUE(db->save_checkin("AA", 3, 600, CardInfo{}));
    EXPECT_EQ(only_checkin(*db, "AA")["checkin_time"].to_text(), "00:10:00");
}

TEST_F(StoreTest, BadCheckinsAreNotStored) {
    EXPECT_FALSE(db->save_checkin("AA", 3, -1, CardInfo{}));
    EXPECT_FALSE(db->save_checkin("", 3, 10, CardInfo{}));
    EXPECT_EQ(count("checkins"), 0);
}

TEST_F(StoreTest, TheTimeTextAndDefaultsComeFromTheRecord) {
    ASSERT_TRUE(db->save_checkin("A", 1, 65, CardInfo{}));
    ASSERT_TRUE(db->save_checkin("B", 1, 90000, CardInfo{}));
    CardInfo given;
    given.checkin_time = "12:34:56";
    given.block_number = 7;
    ASSERT_TRUE(db->save_checkin("C", 1, 5, given));
    EXPECT_EQ(only_checkin(*db, "A")["checkin_time"].to_text(), "00:01:05");
    EXPECT_EQ(only_checkin(*db, "B")["checkin_time"].to_text(), "25:00:00");
    const DbRow c = only_checkin(*db, "C");
    EXPECT_EQ(c["checkin_time"].to_text(), "12:34:56");
    EXPECT_EQ(c["block_number"].to_int(), 7);
    EXPECT_EQ(only_checkin(*db, "A")["block_number"].to_int(), 0);
    EXPECT_EQ(c.columns().size(), 16);
    EXPECT_EQ(c.columns().at(4), "checkin_timestamp");
}

TEST_F(StoreTest, AFailedCheckinWriteIsReportedAndNeverCommittedLater) {
    exec_directly("CREATE TRIGGER no_card_x BEFORE INSERT ON checkins WHEN NEW.card_uid = 'X' "
                  "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_FALSE(db->save_checkin("X", 1, 10, CardInfo{}));
    EXPECT_TRUE(console.contains("Грешка при запис на чекване: refused"));
    EXPECT_TRUE(db->save_checkin("Y", 1, 10, CardInfo{}));
    EXPECT_EQ(count_on_fresh_connection("SELECT COUNT(*) FROM checkins WHERE card_uid = 'X'"), 0);
    EXPECT_EQ(count_on_fresh_connection("SELECT COUNT(*) FROM checkins"), 1);
}

TEST_F(StoreTest, CheckinsOfUnknownCardsAreKept) {
    ASSERT_TRUE(db->save_checkin("NOBODY", 1, 10, CardInfo{}));
    EXPECT_EQ(db->get_checkins_for_route("NOBODY", 1).size(), 1u);
}

TEST_F(StoreTest, CheckinReadsFilterByRouteOptionAndOrderByTime) {
    ASSERT_TRUE(db->save_checkin("B", 2, 300, CardInfo{}));
    ASSERT_TRUE(db->save_checkin("B", 1, 100, CardInfo{}));
    ASSERT_TRUE(db->save_checkin("B", 3, 200, CardInfo{}, 2));
    ASSERT_TRUE(db->save_checkin("A", 5, 900, CardInfo{}));
    ASSERT_TRUE(db->save_checkin("A", 4, 50, CardInfo{}));

    const auto devices = [](const DbRows& rows) {
        std::vector<std::int64_t> ids;
        for (const DbRow& row : rows) {
            ids.push_back(row["device_id"].to_int());
        }
        return ids;
    };
    EXPECT_EQ(devices(db->get_checkins_by_card("B")), (std::vector<std::int64_t>{1, 3, 2}));
    EXPECT_EQ(devices(db->get_checkins_by_card("B", 0)), (std::vector<std::int64_t>{1, 3, 2}));
    EXPECT_EQ(devices(db->get_checkins_for_route("B", 1)), (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(devices(db->get_checkins_for_route("B", 2)), (std::vector<std::int64_t>{3}));

    const DbRows all = db->get_all_checkins_for_route(1);
    EXPECT_EQ(devices(all), (std::vector<std::int64_t>{4, 5, 1, 2}));
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.front().columns(), db->get_checkins_for_route("A", 1).front().columns());
    EXPECT_EQ(all.front()[1].to_text(), "A");
}

TEST_F(StoreTest, SyncRecordsAreTheCheckinsWithADeviceTime) {
    CardInfo full;
    full.unix_time = 1234;
    ASSERT_TRUE(db->save_checkin("A", 2, 500, full));
    ASSERT_TRUE(db->save_checkin("A", 3, 400, CardInfo{}));
    ASSERT_TRUE(db->save_checkin("A", 4, 100, full, 2));
    const DbRows sync = db->get_checkin_sync_records("A");
    ASSERT_EQ(sync.size(), 2u);
    EXPECT_EQ(sync[0].columns(), QStringList({"device_id", "time_in_seconds", "unix_time"}));
    EXPECT_EQ(sync[0][0].to_int(), 4);
    EXPECT_EQ(sync[1][0].to_int(), 2);
}

TEST_F(StoreTest, CheckinsFromAnotherThreadNeverCommitHalfARouteReset) {
    const DbRows routes_before = db->get_all_route_settings();
    exec_directly("CREATE TRIGGER fail_fifth BEFORE INSERT ON route_settings "
                  "WHEN (SELECT COUNT(*) FROM route_settings) >= 4 "
                  "BEGIN SELECT RAISE(ABORT, 'boom'); END");
    constexpr int kCheckins = 300;
    std::atomic<int> stored{0};
    std::thread reader([&] {
        for (int i = 0; i < kCheckins; ++i) {
            if (db->save_checkin(QStringLiteral("CARD%1").arg(i), i % 10 + 1, i, CardInfo{})) {
                ++stored;
            }
        }
    });
    int failed_resets = 0;
    for (int i = 0; i < 60; ++i) {
        failed_resets += db->init_route_settings().ok ? 0 : 1;
        EXPECT_TRUE(db->add_settlement(QStringLiteral("Място %1").arg(i)).ok);
    }
    reader.join();
    EXPECT_EQ(stored.load(), kCheckins);
    EXPECT_EQ(failed_resets, 60);
    EXPECT_FALSE(console.contains("within a transaction"));
    EXPECT_EQ(count_on_fresh_connection("SELECT COUNT(*) FROM checkins"), kCheckins);
    EXPECT_EQ(count_on_fresh_connection("SELECT COUNT(*) FROM settlements"), 29 + 60);
    EXPECT_EQ(db->get_all_route_settings(), routes_before);
    EXPECT_EQ(count_on_fresh_connection("SELECT COUNT(*) FROM route_settings"), 8);
}

TEST_F(StoreTest, DeletingAParticipantRemovesTheCardsRowsOnly) {
    User user("AA", "Иван");
    const auto id = db->add_user(user).id.value();
    ASSERT_TRUE(db->add_user(User("BB", "Петър")).ok);
    ASSERT_TRUE(db->save_checkin("AA", 1, 10, CardInfo{}));
    ASSERT_TRUE(db->save_checkin("AA", 2, 20, CardInfo{}, 2));
    ASSERT_TRUE(db->save_checkin("BB", 1, 10, CardInfo{}));
    ASSERT_TRUE(db->add_sync_record(SyncHistory("AA", 1, 5, 6, 7)).ok);

    EXPECT_TRUE(db->delete_user(id).ok);
    EXPECT_TRUE(db->get_checkins_by_card("AA").empty());
    EXPECT_TRUE(db->get_sync_history("AA").empty());
    EXPECT_EQ(db->get_checkins_by_card("BB").size(), 1u);
    EXPECT_FALSE(db->get_user_by_card("AA").has_value());

    EXPECT_TRUE(db->delete_user(999).ok);
    EXPECT_EQ(count("users"), 1);
}

TEST_F(StoreTest, ADeleteThatFailsLeavesTheParticipantAndItsCardsRows) {
    const auto id = db->add_user(User("AA", "Иван")).id.value();
    ASSERT_TRUE(db->save_checkin("AA", 1, 10, CardInfo{}));
    ASSERT_TRUE(db->add_sync_record(SyncHistory("AA", 1, 5, 6, 7)).ok);
    exec_directly("CREATE TRIGGER keep_users BEFORE DELETE ON users "
                  "BEGIN SELECT RAISE(ABORT, 'users are kept'); END");

    const WriteResult result = db->delete_user(id);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.error.contains("users are kept")) << result.error.toStdString();
    EXPECT_TRUE(db->get_user_by_card("AA").has_value());
    EXPECT_EQ(db->get_checkins_by_card("AA").size(), 1u);
    EXPECT_EQ(db->get_sync_history("AA").size(), 1u);
    EXPECT_TRUE(console.contains("Грешка при изпълнение на заявка: "));
}

TEST_F(StoreTest, SyncHistoryStampsTheCurrentTime) {
    clock.set_now(QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC));
    ASSERT_TRUE(db->add_sync_record(SyncHistory("AA", 1, 5, 6, 42)).ok);
    const auto epoch = db->execute_safe_query("SELECT sync_epoch FROM sync_history", {}, true);
    EXPECT_EQ(epoch.row.value()[0].to_int(), 1'800'000'000);
    EXPECT_EQ(db->get_sync_history("AA").front().columns(),
              QStringList({"device_id", "unix_time", "device_seconds"}));
}

// A stored row as a second connection reads it: every column by name, null as nothing.
using StoredRow = std::map<std::string, std::optional<std::string>>;

std::vector<StoredRow> stored_rows(SQLite::Database& connection, const std::string& table) {
    SQLite::Statement query(connection, "SELECT * FROM " + table + " ORDER BY id");
    std::vector<StoredRow> rows;
    while (query.executeStep()) {
        StoredRow row;
        for (int i = 0; i < query.getColumnCount(); ++i) {
            const SQLite::Column column = query.getColumn(i);
            row[column.getName()] =
                column.isNull() ? std::nullopt : std::optional<std::string>(column.getString());
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// Names the row and column of every stored value that differs from the expected one.
void expect_rows(const std::vector<StoredRow>& stored, const std::vector<StoredRow>& expected) {
    ASSERT_EQ(stored.size(), expected.size());
    for (std::size_t i = 0; i < stored.size(); ++i) {
        for (const auto& [column, value] : expected[i]) {
            EXPECT_EQ(stored[i].at(column), value)
                << "row " << i << " (id " << expected[i].at("id").value_or("") << "), column "
                << column;
        }
    }
}

struct CheckinUpdateCase {
    const char* what;
    DbRow data;
    // The eleven data columns as they must be stored afterwards.
    StoredRow written;
};

// The stored row differs from what each case writes in every data column, so a column left
// out of the update or written from another key shows.
Checkin checkin_before(const StoredRow& written) {
    Checkin old("AA", 7, "00:00:10");
    old.route_option = 2;
    old.time_in_seconds = 10;
    old.unix_time = 5;
    old.raw_data = "стар ред";
    old.block_number = 1;
    old.checkpoint_type = "C";
    old.device_description = "Стара точка";
    const auto opposite = [&](const char* flag) { return written.at(flag) != "1"; };
    old.is_start_checkpoint = opposite("is_start_checkpoint");
    old.is_final_checkpoint = opposite("is_final_checkpoint");
    old.is_intermediate_final = opposite("is_intermediate_final");
    old.is_mandatory = opposite("is_mandatory");
    return old;
}

TEST_F(StoreTest, UpdatingACheckinWritesItsDataColumnsAndKeepsItsKey) {
    // Between them the cases give every pair of flags different values, so two flags written
    // from each other's keys show too.
    const std::vector<CheckinUpdateCase> cases = {
        {"every key given",
         {{"checkin_time", "01:02:05"},
          {"time_in_seconds", 3725},
          {"unix_time", 1773480000},
          {"raw_data", "CHECKIN_FULL:AA,3,3725"},
          {"block_number", 9},
          {"checkpoint_type", "I"},
          {"device_description", "Контрола при моста"},
          {"is_start_checkpoint", 1},
          {"is_final_checkpoint", 0},
          {"is_intermediate_final", 0},
          {"is_mandatory", 0}},
         {{"checkin_time", "01:02:05"},
          {"time_in_seconds", "3725"},
          {"unix_time", "1773480000"},
          {"raw_data", "CHECKIN_FULL:AA,3,3725"},
          {"block_number", "9"},
          {"checkpoint_type", "I"},
          {"device_description", "Контрола при моста"},
          {"is_start_checkpoint", "1"},
          {"is_final_checkpoint", "0"},
          {"is_intermediate_final", "0"},
          {"is_mandatory", "0"}}},
        {"no key given: nulls, and the flags of a plain mandatory point",
         {},
         {{"checkin_time", std::nullopt},
          {"time_in_seconds", std::nullopt},
          {"unix_time", std::nullopt},
          {"raw_data", std::nullopt},
          {"block_number", std::nullopt},
          {"checkpoint_type", std::nullopt},
          {"device_description", std::nullopt},
          {"is_start_checkpoint", "0"},
          {"is_final_checkpoint", "0"},
          {"is_intermediate_final", "0"},
          {"is_mandatory", "1"}}},
        {"some keys given",
         {{"time_in_seconds", 42}, {"checkpoint_type", "F"}, {"is_final_checkpoint", 1}},
         {{"checkin_time", std::nullopt},
          {"time_in_seconds", "42"},
          {"unix_time", std::nullopt},
          {"raw_data", std::nullopt},
          {"block_number", std::nullopt},
          {"checkpoint_type", "F"},
          {"device_description", std::nullopt},
          {"is_start_checkpoint", "0"},
          {"is_final_checkpoint", "1"},
          {"is_intermediate_final", "0"},
          {"is_mandatory", "1"}}},
    };
    for (const CheckinUpdateCase& c : cases) {
        SCOPED_TRACE(c.what);
        exec_directly("DELETE FROM checkins");
        const auto id = db->add_checkin(checkin_before(c.written)).id.value();
        Checkin other = checkin_before(c.written);
        other.card_uid = "BB";
        ASSERT_TRUE(db->add_checkin(other).ok);
        exec_directly("UPDATE checkins SET checkin_timestamp = '2001-02-03 04:05:06'");
        auto connection = fresh_connection();
        std::vector<StoredRow> expected = stored_rows(*connection, "checkins");
        ASSERT_EQ(expected.size(), 2u);
        for (const auto& [column, value] : c.written) {
            ASSERT_TRUE(expected[0].contains(column)) << column;
            expected[0][column] = value;
        }

        ASSERT_TRUE(db->update_checkin(id, c.data).ok);
        std::vector<StoredRow> stored = stored_rows(*connection, "checkins");
        ASSERT_EQ(stored.size(), 2u);
        // Stamped with the database's own time, now.
        const auto age = connection->execAndGet(
            "SELECT (julianday('now') - julianday(checkin_timestamp)) * 86400 FROM checkins "
            "WHERE id = " +
            std::to_string(id));
        EXPECT_LT(age.getDouble(), 60.0) << stored[0]["checkin_timestamp"].value_or("NULL");
        EXPECT_GE(age.getDouble(), -1.0);
        stored[0]["checkin_timestamp"] = expected[0]["checkin_timestamp"];
        expect_rows(stored, expected);
    }
}

TEST_F(StoreTest, UpdatingACheckinOfNoRowFailsAndChangesNothing) {
    ASSERT_TRUE(db->save_checkin("AA", 3, 600, CardInfo{}));
    auto connection = fresh_connection();
    const std::vector<StoredRow> before = stored_rows(*connection, "checkins");
    const WriteResult result = db->update_checkin(999, {{"time_in_seconds", 1}});
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "Чекването не е намерено!");
    expect_rows(stored_rows(*connection, "checkins"), before);
}

TEST_F(StoreTest, ADevicesComPortIsItsOnlyColumnThatChanges) {
    struct Case {
        std::int64_t device;
        QString port;
    };
    const std::vector<Case> cases = {
        {13, "COM7"},
        {5, "/dev/ttyUSB0"},
        {13, ""},
        {99, "COM3"},
    };
    auto connection = fresh_connection();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.device) + " " + c.port.toStdString());
        std::vector<StoredRow> expected = stored_rows(*connection, "devices");
        ASSERT_FALSE(expected.empty());
        for (StoredRow& row : expected) {
            if (row.at("device_id") == std::to_string(c.device)) {
                row["com_port"] = c.port.toStdString();
            }
        }
        ASSERT_TRUE(db->update_device_com_port(c.device, c.port).ok);
        expect_rows(stored_rows(*connection, "devices"), expected);
    }
}

} // namespace
} // namespace tarvik
