/*
 * Gives two clocks behind one interface. SystemClock reads real UTC time and the steady clock.
 * ManualClock holds both readings under a mutex and changes them only through set_now or advance.
 */
#include "base/clock.h"

namespace tarvik {

QDateTime SystemClock::now() const {
    return QDateTime::currentDateTimeUtc();
}

Clock::Monotonic SystemClock::monotonic() const {
    return std::chrono::steady_clock::now().time_since_epoch();
}

ManualClock::ManualClock(QDateTime start) : now_(std::move(start)) {}

QDateTime ManualClock::now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

Clock::Monotonic ManualClock::monotonic() const {
    std::lock_guard lock(mutex_);
    return monotonic_;
}

// Moves only the wall time; the monotonic reading stays.
void ManualClock::set_now(const QDateTime& when) {
    std::lock_guard lock(mutex_);
    now_ = when;
}

// Moves both readings by the same step.
void ManualClock::advance(std::chrono::milliseconds step) {
    std::lock_guard lock(mutex_);
    now_ = now_.addMSecs(step.count());
    monotonic_ += step;
}

const Clock& system_clock() {
    static const SystemClock clock;
    return clock;
}

} // namespace tarvik
