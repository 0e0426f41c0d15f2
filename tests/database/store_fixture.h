#pragma once

#include "base/clock.h"
#include "base/console.h"
#include "config.h"
#include "database/db_manager.h"
#include "support/temp_folder.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>

namespace tarvik {

// Readable store values in failure messages.
inline void PrintTo(const DbValue& value, std::ostream* out) {
    *out << (value.is_null() ? std::string("NULL") : value.to_text().toStdString());
}

inline void PrintTo(const DbRow& row, std::ostream* out) {
    *out << '{';
    for (int i = 0; i < row.size(); ++i) {
        *out << (i ? ", " : "") << row.columns().at(i).toStdString() << ": ";
        PrintTo(row[i], out);
    }
    *out << '}';
}

} // namespace tarvik

namespace tarvik::test {

// A store on a fresh database in a temporary base folder, its console lines captured, its
// clock set by hand.
class StoreTest : public ::testing::Test {
protected:
    StoreTest()
        : config(base.path()), db(std::make_unique<DatabaseManager>(config, std::nullopt, clock)) {
        console.clear();
    }

    // A second connection, as another process (or the next start) would see the file.
    std::unique_ptr<SQLite::Database> fresh_connection() const {
        return std::make_unique<SQLite::Database>(config.DATABASE_PATH, SQLite::OPEN_READWRITE);
    }

    std::int64_t count_on_fresh_connection(const std::string& sql) const {
        auto other = fresh_connection();
        return other->execAndGet(sql).getInt64();
    }

    // Runs a statement straight on the file, outside the store (fixtures and fault triggers).
    void exec_directly(const std::string& sql) const { fresh_connection()->exec(sql); }

    std::int64_t count(const QString& table) {
        return db->execute_safe_query("SELECT COUNT(*) FROM " + table, {}, true)
            .row.value()[0]
            .to_int();
    }

    TempFolder base;
    Config config;
    ManualClock clock;
    ConsoleCapture console;
    std::unique_ptr<DatabaseManager> db;
};

} // namespace tarvik::test
