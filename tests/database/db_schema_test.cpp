#include "database/db_manager.h"
#include "support/printers.h"
#include "support/temp_folder.h"
#include "utils/console.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

TEST(DatabaseSchema, AFreshFileGetsTheTablesIndexesAndDefaults) {
    test::TempFolder base;
    const Config config(base.path());
    ConsoleCapture console;
    DatabaseManager db(config);
    EXPECT_TRUE(console.contains(QStringLiteral("✅ Базата данни е инициализирана успешно")));
    const auto names = db.execute_safe_query(
        "SELECT type, name FROM sqlite_master WHERE name NOT LIKE 'sqlite_autoindex%' "
        "ORDER BY rowid",
        {}, false, true);
    QStringList found;
    for (const DbRow& row : names.rows) {
        found.append(row["type"].to_text() + ":" + row["name"].to_text());
    }
    EXPECT_EQ(found, QStringList({"table:users", "table:sqlite_sequence", "table:devices",
                                  "table:checkins", "index:idx_checkins_card_uid",
                                  "index:idx_checkins_device_id", "index:idx_checkins_time",
                                  "index:idx_checkins_unix", "table:control_times",
                                  "table:route_settings", "table:settlements", "table:start_groups",
                                  "table:saved_lists", "table:sync_history"}));
    const DbRow stats = db.get_database_stats();
    EXPECT_EQ(stats.columns(),
              QStringList({"users", "checkins", "devices", "routes", "start_groups"}));
    EXPECT_EQ(stats["devices"].to_int(), 13);
    EXPECT_EQ(stats["routes"].to_int(), 8);
    EXPECT_EQ(db.get_all_control_times().size(), 24u);
    EXPECT_EQ(db.get_all_settlements().size(), 29u);
}

} // namespace
} // namespace tarvik
