#include "intake/duplicate_filter.h"
#include "support/printers.h"

#include <gtest/gtest.h>
#include <ostream>
#include <utility>
#include <vector>

namespace tarvik {
namespace {

using std::chrono::milliseconds;

struct FilterCase {
    const char* name;
    // (milliseconds since the previous detection, UID)
    std::vector<std::pair<int, QString>> detections;
    std::vector<bool> accepted;
};

void PrintTo(const FilterCase& param, std::ostream* out) {
    *out << param.name;
}

class DuplicateFilterTest : public ::testing::TestWithParam<FilterCase> {};

TEST_P(DuplicateFilterTest, AcceptsBySameCardAndWindow) {
    ManualClock clock;
    DuplicateFilter filter(clock);
    std::vector<bool> accepted;
    for (const auto& [gap, uid] : GetParam().detections) {
        clock.advance(milliseconds(gap));
        accepted.push_back(filter.accept(uid));
    }
    EXPECT_EQ(accepted, GetParam().accepted);
}

INSTANTIATE_TEST_SUITE_P(
    Detections, DuplicateFilterTest,
    ::testing::Values(
        FilterCase{"repeat_within_window", {{0, "04A1"}, {300, "04A1"}}, {true, false}},
        FilterCase{"exactly_the_window_is_accepted", {{0, "04A1"}, {500, "04A1"}}, {true, true}},
        FilterCase{"held_card_every_200ms",
                   {{0, "A1B2"},
                    {200, "A1B2"},
                    {200, "A1B2"},
                    {200, "A1B2"},
                    {200, "A1B2"},
                    {200, "A1B2"},
                    {200, "A1B2"}},
                   {true, false, false, true, false, false, true}},
        FilterCase{"only_last_card_remembered",
                   {{0, "AAAA"}, {100, "BBBB"}, {100, "AAAA"}},
                   {true, true, true}},
        FilterCase{"case_counts", {{0, "abcd"}, {100, "ABCD"}}, {true, true}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DuplicateFilter, WallClockSetBackDoesNotBlockACard) {
    ManualClock clock;
    DuplicateFilter filter(clock);
    ASSERT_TRUE(filter.accept("04A1"));
    clock.advance(milliseconds(600));
    clock.set_now(clock.now().addSecs(-3600));
    EXPECT_TRUE(filter.accept("04A1"));
    EXPECT_EQ(filter.last_processed_card(), QStringLiteral("04A1"));
}

} // namespace
} // namespace tarvik
