/*
 * Holds the store lock and sets a shorter SQLite busy time-out on the connection for that time,
 * then restores the usual one.
 */
#include "database/busy_wait_limit.h"

#include <SQLiteCpp/Database.h>

namespace tarvik {

// lock_ is declared before connection_, so the lock is taken before the pointer is read. Without a
// timeout the pointer stays null and the destructor leaves the time-out alone.
BusyWaitLimit::BusyWaitLimit(std::recursive_timed_mutex& store_lock,
                             const std::unique_ptr<SQLite::Database>& connection,
                             std::optional<std::chrono::milliseconds> timeout,
                             const std::chrono::milliseconds& usual)
    : lock_(store_lock), connection_(timeout ? connection.get() : nullptr), usual_(usual) {
    if (connection_ != nullptr) {
        connection_->setBusyTimeout(static_cast<int>(timeout->count()));
    }
}

BusyWaitLimit::~BusyWaitLimit() {
    if (connection_ != nullptr) {
        connection_->setBusyTimeout(static_cast<int>(usual_.count()));
    }
}

} // namespace tarvik
