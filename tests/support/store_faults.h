#pragma once

#include "database/db_manager.h"

#include <SQLiteCpp/Database.h>
#include <string>

namespace tarvik::test {

// Drops a table of the store's file through a connection of its own and reconnects the store,
// so that every read of that table fails as on a damaged database while the rest still works.
inline void drop_table_behind_the_store(DatabaseManager& db, const std::string& table) {
    {
        SQLite::Database other(db.db_path.string(), SQLite::OPEN_READWRITE);
        other.exec("DROP TABLE " + table);
    }
    db.reconnect();
}

} // namespace tarvik::test
