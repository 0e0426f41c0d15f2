#pragma once

#include "database/db_manager.h"

#include <QString>
#include <SQLiteCpp/Database.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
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

// Another program holding the store's file, as a database browser or a backup tool does: a
// second connection in an exclusive transaction for the life of this object, so every operation
// of the store waits out its busy time-out (shortened here, unless a test needs it long enough
// to tell one wait from two) and fails.
class StoreHeldElsewhere {
public:
    explicit StoreHeldElsewhere(
        DatabaseManager& db, std::chrono::milliseconds busy_timeout = std::chrono::milliseconds(20))
        : other_(db.db_path.string(), SQLite::OPEN_READWRITE) {
        db.set_busy_timeout(busy_timeout);
        other_.exec("BEGIN EXCLUSIVE");
    }
    ~StoreHeldElsewhere() { other_.exec("ROLLBACK"); }
    StoreHeldElsewhere(const StoreHeldElsewhere&) = delete;
    StoreHeldElsewhere& operator=(const StoreHeldElsewhere&) = delete;

private:
    SQLite::Database other_;
};

// Replaces a file by 64 KiB of random bytes: no database, whatever it held.
inline void write_random_bytes(const std::filesystem::path& path) {
    std::mt19937 bytes(25);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    for (int i = 0; i < 64 * 1024; ++i) {
        file.put(static_cast<char>(bytes() & 0xff));
    }
}

// Overwrites `size` bytes of a file from `offset` on with random bytes and keeps the rest, as a
// damaged page does.
inline void write_random_bytes(const std::filesystem::path& path, std::streamoff offset,
                               std::size_t size) {
    std::mt19937 bytes(25);
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(offset);
    for (std::size_t i = 0; i < size; ++i) {
        file.put(static_cast<char>(bytes() & 0xff));
    }
}

// Makes the file's schema say that the index of the check-ins' cards is on their devices,
// through a connection that may write the schema as a tool editing a database by hand can: every
// page still reads, so quick_check passes, while integrity_check finds each check-in missing
// from the index. The file must hold check-ins for the check to find anything.
inline void point_the_card_index_at_another_column(const std::filesystem::path& path) {
    SQLite::Database file(path.string(), SQLite::OPEN_READWRITE);
    file.exec("PRAGMA writable_schema = ON");
    file.exec("UPDATE sqlite_master SET sql = 'CREATE INDEX idx_checkins_card_uid ON "
              "checkins(device_id)' WHERE name = 'idx_checkins_card_uid'");
}

// Overwrites the store's file with random bytes and reconnects the store, as a damaged file or
// one that is no database does: every operation then fails.
inline void replace_the_store_by_random_bytes(DatabaseManager& db) {
    db.close();
    write_random_bytes(db.db_path);
    db.connect();
}

// One way the store fails for real, for tests that go through each: a table dropped behind the
// store, another program holding the file, or the file replaced by random bytes.
struct StoreFault {
    enum class Kind { DroppedTable, Held, RandomBytes };
    Kind kind;
    std::string table = {};

    static StoreFault dropped(std::string name) { return {Kind::DroppedTable, std::move(name)}; }
    static StoreFault held() { return {Kind::Held}; }
    static StoreFault random_bytes() { return {Kind::RandomBytes}; }

    std::string name() const {
        switch (kind) {
        case Kind::DroppedTable:
            return "table " + table + " dropped";
        case Kind::Held:
            return "held by another connection";
        case Kind::RandomBytes:
            break;
        }
        return "file of random bytes";
    }
    // Whether a read of the table fails under this fault (every table fails under the others).
    bool breaks(const std::string& read_table) const {
        return kind != Kind::DroppedTable || read_table == table;
    }
    // The store's own text for a failed read of the table under this fault.
    static QString read_error(DatabaseManager& db, const std::string& read_table) {
        return db
            .execute_safe_query(QString::fromStdString("SELECT * FROM " + read_table), {}, true)
            .error;
    }
};

// A store broken by a fault for the life of this object; then its file is put back as it was
// before and the store connected again.
class BrokenStore {
public:
    BrokenStore(DatabaseManager& db, const StoreFault& fault)
        : db_(db), intact_(db.db_path.string() + ".intact") {
        db_.close();
        std::filesystem::copy_file(db_.db_path, intact_,
                                   std::filesystem::copy_options::overwrite_existing);
        db_.connect();
        switch (fault.kind) {
        case StoreFault::Kind::DroppedTable:
            drop_table_behind_the_store(db_, fault.table);
            break;
        case StoreFault::Kind::Held:
            hold_.emplace(db_);
            break;
        case StoreFault::Kind::RandomBytes:
            replace_the_store_by_random_bytes(db_);
            break;
        }
    }
    ~BrokenStore() {
        hold_.reset();
        db_.close();
        std::filesystem::rename(intact_, db_.db_path);
        db_.connect();
    }
    BrokenStore(const BrokenStore&) = delete;
    BrokenStore& operator=(const BrokenStore&) = delete;

private:
    DatabaseManager& db_;
    std::filesystem::path intact_;
    std::optional<StoreHeldElsewhere> hold_;
};

} // namespace tarvik::test
