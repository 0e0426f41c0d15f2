/*
 * Wraps a write in BEGIN IMMEDIATE and COMMIT, and rolls it back on destruction unless commit()
 * succeeded.
 */
#include "database/sql_transaction.h"

#include <SQLiteCpp/Database.h>

namespace tarvik {

SqlTransaction::SqlTransaction(SQLite::Database& db) : db_(db) {
    db_.exec("BEGIN IMMEDIATE");
}

SqlTransaction::~SqlTransaction() {
    if (!done_) {
        db_.tryExec("ROLLBACK");
    }
}

void SqlTransaction::commit() {
    db_.exec("COMMIT");
    done_ = true;
}

} // namespace tarvik
