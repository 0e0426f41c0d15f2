#include "config.h"
#include "support/printers.h"
#include "support/temp_folder.h"

#include <fstream>
#include <gtest/gtest.h>
#include <set>

namespace tarvik {
namespace {

namespace fs = std::filesystem;

TEST(Config, CreatesTheNineFoldersUnderTheBaseFolderOnly) {
    test::TempFolder base;
    const Config config(base.path());
    const std::vector<std::string> expected = {"data",
                                               "data/backups",
                                               "data/database",
                                               "data/database/archives",
                                               "data/user_profiles",
                                               "exports",
                                               "exports/user_lists",
                                               "exports/pdf",
                                               "exports/txt"};
    std::vector<std::string> made;
    for (const fs::path& folder : config.folders()) {
        EXPECT_TRUE(fs::is_directory(folder)) << folder;
        made.push_back(fs::relative(folder, base.path()).generic_string());
    }
    EXPECT_EQ(made, expected);
    EXPECT_EQ(config.DATABASE_PATH, base / "data/database/rfid_database.db");
    EXPECT_EQ(config.CURRENT_DB_SYMLINK, base / "data/database/current.db");
    EXPECT_FALSE(fs::exists(config.DATABASE_PATH));
}

TEST(Config, ASecondLoadKeepsWhatIsThere) {
    test::TempFolder base;
    { const Config first(base.path()); }
    std::ofstream(base / "data/backups/keep.txt") << "x";
    const Config second(base.path());
    EXPECT_TRUE(fs::exists(base / "data/backups/keep.txt"));
}

TEST(Config, AFileInTheWayOfAFolderIsAnError) {
    test::TempFolder base;
    std::ofstream(base / "exports") << "in the way";
    EXPECT_THROW(Config{base.path()}, fs::filesystem_error);
}

TEST(Config, DefaultTables) {
    EXPECT_EQ(Config::DEFAULT_START_INTERVAL, "300");
    EXPECT_EQ(Config::DEFAULT_CONTROL_START_TIME, "09:00");
    EXPECT_EQ(Config::AGE_GROUPS.size(), 12);
    EXPECT_EQ(Config::ROMAN_NUMERALS.size(), 20);
    EXPECT_EQ(Config::ROMAN_NUMERALS.back(), "XX");
    EXPECT_EQ(Config::DEFAULT_CONTROL_TIMES.size(), 24u);
    EXPECT_EQ(Config::DEFAULT_SETTLEMENTS.size(), 29);
    EXPECT_EQ(Config::DEVICES.size(), 13u);

    EXPECT_EQ(Config::DEFAULT_CONTROL_TIMES.front().gender, "Мъж");
    EXPECT_EQ(Config::DEFAULT_CONTROL_TIMES.at(12).gender, "Жена");
    EXPECT_EQ(Config::DEFAULT_CONTROL_TIMES.at(23).description, "70+");
    for (const auto& row : Config::DEFAULT_CONTROL_TIMES) {
        EXPECT_EQ(row.control_time_minutes, 60);
    }
    for (const auto& route : Config::DEFAULT_ROUTE_SETTINGS) {
        EXPECT_TRUE(route.required_devices.startsWith("13,")) << route.label.toStdString();
        EXPECT_TRUE(route.required_devices.endsWith(",15")) << route.label.toStdString();
    }
    std::set<int> orders;
    for (const auto& device : Config::DEVICES) {
        orders.insert(device.route_order);
        EXPECT_EQ(device.type, "Device Writes");
    }
    EXPECT_EQ(orders.size(), 13u);
}

TEST(Config, AgeGroupLabels) {
    const std::vector<std::pair<int, QString>> cases = {{0, ""},     {1, "14"}, {4, "21"},
                                                        {12, "70+"}, {13, ""},  {-1, ""}};
    for (const auto& [number, label] : cases) {
        EXPECT_EQ(Config::age_group_label(number), label) << number;
    }
    EXPECT_EQ(Config::age_group_number("70+"), 12);
    EXPECT_EQ(Config::age_group_number("99"), 0);
}

TEST(Config, PathsKeepCyrillicNames) {
    const QString text = QStringLiteral("/tmp/Състезание/данни");
    EXPECT_EQ(path_to_qstring(qstring_to_path(text)), text);
}

} // namespace
} // namespace tarvik
