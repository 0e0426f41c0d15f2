#include "database/models.h"
#include "store_fixture.h"
#include "support/printers.h"

#include <gtest/gtest.h>
#include <limits>

namespace tarvik {
namespace {

TEST(Models, FullNameJoinsTheNamesWithSingleSpaces) {
    User user("AA", "Иван");
    user.family = "Петров";
    EXPECT_EQ(user.full_name(), "Иван Петров");
    user.surname = "Георгиев";
    EXPECT_EQ(user.full_name(), "Иван Георгиев Петров");
}

TEST(Models, DeviceListsKeepOnlyWholeNumbersInOrder) {
    const std::vector<std::pair<QString, std::vector<std::int64_t>>> cases = {
        {"13, 1,x,15", {13, 1, 15}},     {"", {}},         {"015", {15}}, {"1,,2", {1, 2}},
        {"99999999999999999999,4", {4}}, {"-3,+4,5", {5}}, {"١٢,7", {7}},
    };
    for (const auto& [text, ids] : cases) {
        EXPECT_EQ(RouteSetting(1, "Мъж", "Маршрут", text).get_devices_list(), ids)
            << text.toStdString();
    }
}

TEST(Models, ParticipantsOfAStartGroupAreReadFromJson) {
    StartGroup group("I", "10:00:00");
    EXPECT_TRUE(group.get_participants().empty());
    group.participants = "";
    EXPECT_TRUE(group.get_participants().empty());
    group.participants = R"([{"card_uid": "AA", "age_group": 3, "start_number": null}])";
    const DbRows entries = group.get_participants();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]["card_uid"].to_text(), "AA");
    EXPECT_EQ(entries[0]["age_group"], DbValue(3));
    EXPECT_TRUE(entries[0]["start_number"].is_null());
    for (const QString& bad : {QString("[{"), QString("{}"), QString("[1]")}) {
        group.participants = bad;
        EXPECT_THROW(group.get_participants(), std::invalid_argument) << bad.toStdString();
    }
}

// A start group's entries hold every 64-bit start number exactly, past where a double is exact;
// a fraction stays a fraction and a number beyond 64 bits stays no whole number.
TEST(Models, StartNumbersOfAStartGroupKeepEvery64BitValue) {
    const struct {
        const char* json;
        DbValue expected;
    } cases[] = {
        {"2147483647", DbValue(std::int64_t{2147483647})},
        {"2147483648", DbValue(std::int64_t{2147483648})},
        {"3000000000", DbValue(std::int64_t{3000000000})},
        {"9007199254740993", DbValue(std::int64_t{9007199254740993})},
        {"9223372036854775807", DbValue(std::numeric_limits<std::int64_t>::max())},
        {"-9223372036854775808", DbValue(std::numeric_limits<std::int64_t>::min())},
        {"12.0", DbValue(std::int64_t{12})},
        {"1.5", DbValue(1.5)},
        {"1e300", DbValue(1e300)},
    };
    for (const auto& c : cases) {
        StartGroup group("I", "10:00:00");
        group.participants = QStringLiteral(R"([{"card_uid": "AA", "start_number": %1}])")
                                 .arg(QString::fromLatin1(c.json));
        const DbRows entries = group.get_participants();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0]["start_number"], c.expected) << c.json;
    }
}

TEST(Models, ConversionsUseTheDefaultsForAbsentKeys) {
    const Device device = Device::from_dict({{"device_id", 4}});
    EXPECT_EQ(device.to_dict(), (DbRow{{"id", std::nullopt},
                                       {"device_id", 4},
                                       {"device_type", "Device Writes"},
                                       {"com_port", "N/A"},
                                       {"description", ""},
                                       {"is_active", 1},
                                       {"last_sync_time", std::nullopt},
                                       {"is_start_device", 0},
                                       {"is_final_device", 0},
                                       {"is_intermediate_final", 0},
                                       {"route_order", 0}}));
    const Checkin checkin = Checkin::from_dict({{"card_uid", "AA"}, {"is_mandatory", 0}});
    EXPECT_EQ(checkin.checkpoint_type, "C");
    EXPECT_EQ(checkin.route_option, 1);
    EXPECT_FALSE(checkin.is_mandatory);
    const StartGroup group = StartGroup::from_dict({{"group_name", "II"}});
    EXPECT_EQ(group.control_start_time, "09:00");
    EXPECT_EQ(group.participants, "[]");
    const User user = User::from_dict({{"card_uid", "AA"}, {"start_number", "12"}});
    EXPECT_EQ(user.start_number, 12);
    EXPECT_FALSE(user.id.has_value());
    EXPECT_EQ(User::from_dict(user.to_dict()).to_dict(), user.to_dict());
}

TEST(DbValues, ReadingIsLenientAboutStoredTypes) {
    EXPECT_EQ(DbValue(" 42 ").to_int(), 42);
    EXPECT_EQ(DbValue("4x").to_int(-1), -1);
    EXPECT_EQ(DbValue(2.9).to_int(), 2);
    EXPECT_EQ(DbValue(1e300).to_int(-1), -1);
    EXPECT_EQ(DbValue().to_int(7), 7);
    EXPECT_EQ(DbValue().to_text(), "");
    EXPECT_FALSE(DbValue().to_optional_text().has_value());
    EXPECT_EQ(DbValue(std::int64_t{5'000'000'000}).to_text(), "5000000000");
}

TEST(DbRows, ReadByPositionAndByName) {
    DbRow row{{"a", 1}, {"b", "x"}};
    EXPECT_EQ(row[1], DbValue("x"));
    EXPECT_EQ(row["a"], DbValue(1));
    EXPECT_THROW(row["c"], std::out_of_range);
    EXPECT_THROW(row[2], std::out_of_range);
    EXPECT_TRUE(row.value("c").is_null());
    row.set("a", 2);
    row.set("c", 3);
    EXPECT_EQ(row.columns(), QStringList({"a", "b", "c"}));
    EXPECT_EQ(row["a"], DbValue(2));
}

} // namespace
} // namespace tarvik
