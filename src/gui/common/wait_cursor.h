#pragma once

#include <atomic>

namespace tarvik {

// The wait cursor over the program's windows while an operator action reads the store, which may
// wait up to the store's busy time-out on a database another program holds. Scope it to the
// reads: a box shown under it would show the wait cursor too.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

    // What `read` gives, read under the wait cursor.
    template <typename Read> static auto during(Read&& read) {
        const WaitCursor waiting;
        return read();
    }

    // Whether a wait cursor is up; safe from any thread, so a test can look while the window's
    // thread waits on the store (the toolkit's cursor is for the window's thread alone).
    static bool shown() { return shown_.load(std::memory_order_acquire) > 0; }

private:
    static std::atomic<int> shown_;
};

} // namespace tarvik
