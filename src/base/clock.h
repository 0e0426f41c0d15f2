#pragma once

#include <QDateTime>
#include <chrono>
#include <mutex>

namespace tarvik {

// The one source of "now" for the program. Dates and times that are shown or stamped come from
// now(); intervals and waits (the duplicate filter, time-outs) come from monotonic(), which never
// jumps when the operator or NTP changes the computer's clock.
class Clock {
public:
    using Monotonic = std::chrono::steady_clock::duration;

    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    virtual Monotonic monotonic() const = 0;
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override;
    Monotonic monotonic() const override;
};

// A clock that tests set and advance by hand. Safe to read from several threads.
class ManualClock final : public Clock {
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2026, 5, 1), QTime(10, 0), Qt::UTC));

    QDateTime now() const override;
    Monotonic monotonic() const override;

    void set_now(const QDateTime& when);
    // Moves both the wall clock and the monotonic clock forward.
    void advance(std::chrono::milliseconds step);

private:
    mutable std::mutex mutex_;
    QDateTime now_;
    Monotonic monotonic_{};
};

// The clock the program uses unless a test installs another one.
const Clock& system_clock();

} // namespace tarvik
