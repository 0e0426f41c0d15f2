#include "base/clock.h"
#include "support/printers.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using namespace std::chrono_literals;

TEST(ManualClock, AdvancesWallAndMonotonicTogether) {
    ManualClock clock(QDateTime(QDate(2026, 1, 1), QTime(23, 59, 59), Qt::UTC));
    const auto start = clock.monotonic();
    clock.advance(1500ms);
    EXPECT_EQ(clock.now(), QDateTime(QDate(2026, 1, 2), QTime(0, 0, 0, 500), Qt::UTC));
    EXPECT_EQ(clock.monotonic() - start, std::chrono::milliseconds(1500));
}

TEST(ManualClock, SettingTheWallClockLeavesTheMonotonicClock) {
    ManualClock clock;
    const auto start = clock.monotonic();
    clock.set_now(QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(clock.monotonic(), start);
}

TEST(SystemClock, MonotonicNeverGoesBack) {
    const auto first = system_clock().monotonic();
    const auto second = system_clock().monotonic();
    EXPECT_LE(first, second);
}

} // namespace
} // namespace tarvik
