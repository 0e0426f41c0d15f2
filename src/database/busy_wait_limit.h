#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>

namespace SQLite {
class Database;
} // namespace SQLite

namespace tarvik {

// The store held for one thread's operations, each of which waits at most a given time for
// another program's lock instead of the connection's usual busy time-out; the usual one is put
// back and the store let go when this goes. Not nested: the inner one would put back the usual
// time-out early.
class BusyWaitLimit {
public:
    // Without `timeout` only the lock is taken. The connection is read under the lock; it may
    // be none (a closed store).
    BusyWaitLimit(std::recursive_timed_mutex& store_lock,
                  const std::unique_ptr<SQLite::Database>& connection,
                  std::optional<std::chrono::milliseconds> timeout,
                  const std::chrono::milliseconds& usual);
    ~BusyWaitLimit();
    BusyWaitLimit(const BusyWaitLimit&) = delete;
    BusyWaitLimit& operator=(const BusyWaitLimit&) = delete;

private:
    std::unique_lock<std::recursive_timed_mutex> lock_;
    SQLite::Database* connection_;
    std::chrono::milliseconds usual_;
};

} // namespace tarvik
