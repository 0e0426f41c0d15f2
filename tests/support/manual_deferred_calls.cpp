/*
 * Runs deferred calls against a simulated clock. call_later queues each call with its due moment
 * and a creation counter. advance repeatedly takes the earliest due entry, moves the clock to its
 * due moment and runs it if its owner still exists. run_all keeps advancing to the furthest due
 * moment until no call with a living owner is left.
 */
#include "manual_deferred_calls.h"

#include "gui/common/guarded.h"

#include <algorithm>

namespace tarvik::test {

void ManualDeferredCalls::call_later(QObject* owner, int delay_ms, std::function<void()> call) {
    // A negative delay counts as zero, and made_ breaks ties so that calls due at the same moment
    // run in the order they were made.
    pending_.push_back({now_ + std::max(delay_ms, 0), made_++, owner, std::move(call)});
}

void ManualDeferredCalls::advance(int milliseconds) {
    const long long until = now_ + std::max(milliseconds, 0);
    for (;;) {
        auto next = std::min_element(pending_.begin(), pending_.end(),
                                     [](const Pending& a, const Pending& b) {
                                         return a.due != b.due ? a.due < b.due : a.order < b.order;
                                     });
        if (next == pending_.end() || next->due > until) {
            break;
        }
        // The entry is moved out and erased before it runs, so a call that queues new ones cannot
        // invalidate `next`. A new call due by `until` is picked up by this same loop.
        Pending due = std::move(*next);
        pending_.erase(next);
        // The clock is set first so that calls made from inside count from the due moment. For
        // example, at 0, advance(500) runs a call due at 200 that queues one 400 later; that call
        // is due at 600 and stays pending.
        now_ = due.due;
        if (!due.owner.isNull()) {
            guarded(std::move(due.call))();
        }
    }
    // The clock always ends at `until`, even when the last call ran earlier or nothing ran at all.
    now_ = until;
}

void ManualDeferredCalls::run_all() {
    while (pending() > 0) {
        long long last = now_;
        for (const Pending& item : pending_) {
            last = std::max(last, item.due);
        }
        // Advancing to the furthest due moment runs everything queued so far; the loop repeats
        // because those calls may queue further ones.
        advance(static_cast<int>(last - now_));
    }
    // Any entries still left here can only have lost their owner.
    pending_.clear();
}

int ManualDeferredCalls::pending() const {
    return static_cast<int>(
        std::count_if(pending_.begin(), pending_.end(),
                      [](const Pending& item) { return !item.owner.isNull(); }));
}

} // namespace tarvik::test
