#include "intake/duplicate_filter.h"

namespace tarvik {

DuplicateFilter::DuplicateFilter(const Clock& clock, std::chrono::milliseconds delay)
    : clock_(clock), delay_(delay) {}

bool DuplicateFilter::accept(const QString& card_uid) {
    const Clock::Monotonic now = clock_.monotonic();
    if (last_processed_time_ && card_uid == last_processed_card_ &&
        now - *last_processed_time_ < delay_) {
        return false;
    }
    last_processed_card_ = card_uid;
    last_processed_time_ = now;
    return true;
}

} // namespace tarvik
