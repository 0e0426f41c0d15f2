#pragma once

#include "base/clock.h"

#include <QString>
#include <chrono>
#include <optional>

namespace tarvik {

// Ignores a card detection that repeats the last accepted card within the repeat window. Time is
// taken from the monotonic clock, so setting the computer's clock back never blocks a card.
class DuplicateFilter {
public:
    explicit DuplicateFilter(const Clock& clock,
                             std::chrono::milliseconds delay = std::chrono::milliseconds(500));

    // True when the detection is accepted (it then becomes the last accepted one). An ignored
    // detection does not move the time, so a card held on the reader is accepted again as soon
    // as the window has passed since its last acceptance. UIDs are compared exactly.
    bool accept(const QString& card_uid);

    const QString& last_processed_card() const { return last_processed_card_; }

private:
    const Clock& clock_;
    std::chrono::steady_clock::duration delay_;
    QString last_processed_card_;
    std::optional<Clock::Monotonic> last_processed_time_;
};

} // namespace tarvik
