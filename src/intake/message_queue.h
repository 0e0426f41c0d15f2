#pragma once

#include <QString>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

namespace tarvik {

// The card-event queue: a first-in first-out queue of (kind, value) pairs, safe from any thread.
class MessageQueue {
public:
    using Event = std::pair<QString, QString>;

    void put(QString kind, QString value) {
        std::lock_guard guard(mutex_);
        events_.emplace_back(std::move(kind), std::move(value));
    }

    // The next event without waiting, or nothing when the queue is empty.
    std::optional<Event> get_nowait() {
        std::lock_guard guard(mutex_);
        if (events_.empty()) {
            return std::nullopt;
        }
        Event next = std::move(events_.front());
        events_.pop_front();
        return next;
    }

    bool empty() const {
        std::lock_guard guard(mutex_);
        return events_.empty();
    }

private:
    mutable std::mutex mutex_;
    std::deque<Event> events_;
};

} // namespace tarvik
