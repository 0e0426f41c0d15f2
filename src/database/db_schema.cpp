/*
 * Holds the fixed table layout the store creates. For each of nine tables it gives the name, the
 * column names in order and the CREATE TABLE statement, plus four indexes on checkins. tables and
 * index_statements build their lists once, on the first call, and hand out references to the same
 * static vectors from then on. creation_statements joins the two into one ordered list to run,
 * putting the indexes right after the checkins table so that each index comes after the table it
 * names. Every statement uses IF NOT EXISTS, so running the list against an existing file leaves
 * the tables and indexes already there untouched.
 */
#include "database/db_schema.h"

namespace tarvik {

namespace {

// Each entry's column list mirrors its CREATE statement, column for column and in the same order,
// so a change to one needs the same change to the other. users comes before checkins and
// sync_history, the two tables whose card_uid references it.
std::vector<TableSchema> make_tables() {
    // Several column defaults (is_active 1, route_option 1, checkpoint_type 'C', is_mandatory 1,
    // control_start_time '09:00') are the same values the model readers in models.cpp fall back to
    // for a null. The UNIQUE constraints allow one control time per age group and gender, and one
    // route per option, gender and age group.
    return {
        {"users",
         {"id", "card_uid", "name", "surname", "family", "gender", "age_group", "settlement",
          "start_number", "registration_date"},
         "CREATE TABLE IF NOT EXISTS users ("
         "id INTEGER PRIMARY KEY AUTOINCREMENT, "
         "card_uid TEXT UNIQUE, "
         "name TEXT, "
         "surname TEXT, "
         "family TEXT, "
         "gender TEXT, "
         "age_group INTEGER, "
         "settlement TEXT, "
         "start_number INTEGER, "
         "registration_date TIMESTAMP DEFAULT CURRENT_TIMESTAMP)"},
        {"devices",
         {"id", "device_id", "device_type", "com_port", "description", "is_active",
          "last_sync_time", "is_start_device", "is_final_device", "is_intermediate_final",
          "route_order"},
         "CREATE TABLE IF NOT EXISTS devices ("
         "id INTEGER PRIMARY KEY AUTOINCREMENT, "
         "device_id INTEGER UNIQUE, "
         "device_type TEXT, "
         "com_port TEXT, "
         "description TEXT, "
         "is_active BOOLEAN DEFAULT 1, "
         "last_sync_time TIMESTAMP, "
         "is_start_device BOOLEAN DEFAULT 0, "
         "is_final_device BOOLEAN DEFAULT 0, "
         "is_intermediate_final BOOLEAN DEFAULT 0, "
         "route_order INTEGER DEFAULT 0)"},
        {"checkins",
         {"id", "card_uid", "device_id", "checkin_time", "checkin_timestamp", "route_option",
          "time_in_seconds", "unix_time", "raw_data", "block_number", "checkpoint_type",
          "device_description", "is_start_checkpoint", "is_final_checkpoint",
          "is_intermediate_final", "is_mandatory"},
         "CREATE TABLE IF NOT EXISTS checkins ("
         "id INTEGER PRIMARY KEY AUTOINCREMENT, "
         "card_uid TEXT, "
         "device_id INTEGER, "
         "checkin_time TEXT, "
         "checkin_timestamp TIMESTAMP DEFAULT CURRENT_TIMESTAMP, "
         "route_option INTEGER DEFAULT 1, "
         "time_in_seconds INTEGER DEFAULT 0, "
         "unix_time INTEGER DEFAULT 0, "
         "raw_data TEXT, "
         "block_number INTEGER DEFAULT 0, "
         "checkpoint_type TEXT DEFAULT 'C', "
         "device_description TEXT, "
         "is_start_checkpoint BOOLEAN DEFAULT 0, "
         "is_final_checkpoint BOOLEAN DEFAULT 0, "
         "is_intermediate_final BOOLEAN DEFAULT 0, "
         "is_mandatory BOOLEAN DEFAULT 1, "
         "FOREIGN KEY (card_uid) REFERENCES users (card_uid))"},
        {"control_times",
         {"id", "age_group", "gender", "control_time", "description"},
         "CREATE TABLE IF NOT EXISTS control_times ("
         "id INTEGER PRIMARY KEY AUTOINCREMENT, "
         "age_group INTEGER, "
         "gender TEXT, "
         "control_time INTEGER, "
         "description TEXT, "
         "UNIQUE(age_group, gender))"},
        {"route_settings",
         {"id", "route_option", "gender", "age_group", "route_name", "required_devices",
          "description"},
         "CREATE TABLE IF NOT EXISTS route_settings ("
         "id INTEGER PRIMARY KEY AUTOINCREMENT, "
         "route_option INTEGER, "
         "gender TEXT, "
         "age_group INTEGER DEFAULT 0, "
         "route_name TEXT, "
         "required_devices TEXT, "
         "description TEXT, "
         "UNIQUE(route_option, gender, age_group))"},
        {"settlements",
         {"id", "settlement_name"},
         "CREATE TABLE IF NOT EXISTS settlements ("
         "id INTEGER PRIMARY KEY AUTOINCREMENT, "
         "settlement_name TEXT UNIQUE)"},
        {"start_groups",
         {"id", "group_name", "start_time", "control_start_time", "age_groups", "settlements",
          "participants", "created_at"},
         "CREATE TABLE IF NOT EXISTS start_groups ("
         "id INTEGER PRIMARY KEY AUTOINCREMENT, "
         "group_name TEXT, "
         "start_time TEXT, "
         "control_start_time TEXT DEFAULT '09:00', "
         "age_groups TEXT, "
         "settlements TEXT, "
         "participants TEXT, "
         "created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP)"},
        {"saved_lists",
         {"id", "list_name", "list_data", "created_at"},
         "CREATE TABLE IF NOT EXISTS saved_lists ("
         "id INTEGER PRIMARY KEY AUTOINCREMENT, "
         "list_name TEXT, "
         "list_data TEXT, "
         "created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP)"},
        {"sync_history",
         {"id", "card_uid", "device_id", "unix_time", "device_seconds", "sync_epoch", "sync_time"},
         "CREATE TABLE IF NOT EXISTS sync_history ("
         "id INTEGER PRIMARY KEY AUTOINCREMENT, "
         "card_uid TEXT, "
         "device_id INTEGER, "
         "unix_time INTEGER, "
         "device_seconds INTEGER, "
         "sync_epoch INTEGER, "
         "sync_time TIMESTAMP DEFAULT CURRENT_TIMESTAMP, "
         "FOREIGN KEY (card_uid) REFERENCES users (card_uid))"},
    };
}

} // namespace

// A function-local static is initialised once, even if the first calls come from several threads
// at the same time, and the returned reference stays valid until the program ends.
const std::vector<TableSchema>& DbSchema::tables() {
    static const std::vector<TableSchema> tables = make_tables();
    return tables;
}

// This is built once, in the same way as tables, and is kept apart so the indexes can be placed
// after their table.
const std::vector<std::string>& DbSchema::index_statements() {
    static const std::vector<std::string> statements = {
        "CREATE INDEX IF NOT EXISTS idx_checkins_card_uid ON checkins(card_uid)",
        "CREATE INDEX IF NOT EXISTS idx_checkins_device_id ON checkins(device_id)",
        "CREATE INDEX IF NOT EXISTS idx_checkins_time ON checkins(time_in_seconds)",
        "CREATE INDEX IF NOT EXISTS idx_checkins_unix ON checkins(unix_time)",
    };
    return statements;
}

// Builds a new vector on each call. With nine tables and four indexes that is thirteen statements,
// in this order: users, devices, checkins, the four indexes, control_times, route_settings,
// settlements, start_groups, saved_lists, sync_history.
std::vector<std::string> DbSchema::creation_statements() {
    std::vector<std::string> statements;
    const auto& all = tables();
    // The check-in indexes follow the check-in table.
    for (std::size_t i = 0; i < all.size(); ++i) {
        // The table's statement is pushed before the name test below, so the indexes land after
        // the table they name.
        statements.push_back(all[i].create_sql);
        // The indexes are placed by table name. If the checkins table is renamed, this test must
        // change too, or the indexes drop out of the list.
        if (all[i].name == QLatin1String("checkins")) {
            const auto& indexes = index_statements();
            statements.insert(statements.end(), indexes.begin(), indexes.end());
        }
    }
    return statements;
}

} // namespace tarvik
