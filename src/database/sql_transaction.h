#pragma once

namespace SQLite {
class Database;
}

namespace tarvik {

// BEGIN IMMEDIATE ... COMMIT, rolled back unless committed: a failed write never stays open on
// the connection that both threads share, where the other thread's commit would persist it.
class SqlTransaction {
public:
    explicit SqlTransaction(SQLite::Database& db);
    ~SqlTransaction();
    SqlTransaction(const SqlTransaction&) = delete;
    SqlTransaction& operator=(const SqlTransaction&) = delete;

    void commit();

private:
    SQLite::Database& db_;
    bool done_ = false;
};

} // namespace tarvik
