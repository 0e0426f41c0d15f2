#include "intake/segment_lines.h"
#include "support/printers.h"

#include <gtest/gtest.h>
#include <ostream>
#include <vector>

namespace tarvik {
namespace {

struct SegmentCase {
    const char* name;
    bool begins_mid_line;
    std::vector<QByteArray> chunks;
    QStringList complete;
    QStringList set_aside;
};

void PrintTo(const SegmentCase& param, std::ostream* out) {
    *out << param.name;
}

class SegmentLinesTest : public ::testing::TestWithParam<SegmentCase> {};

TEST_P(SegmentLinesTest, SetsAsideOnlyTheRestOfALineBegunBefore) {
    const SegmentCase& param = GetParam();
    SegmentLines lines(InputSegment{7, param.begins_mid_line});
    EXPECT_EQ(lines.number(), std::optional<std::uint64_t>(7));
    QStringList complete;
    QStringList set_aside;
    for (const QByteArray& chunk : param.chunks) {
        const SegmentLines::Lines got = lines.append(chunk);
        complete += got.complete;
        if (!got.set_aside.isEmpty()) {
            set_aside.append(got.set_aside);
        }
    }
    EXPECT_EQ(complete, param.complete);
    EXPECT_EQ(set_aside, param.set_aside);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SegmentLinesTest,
    ::testing::Values(
        SegmentCase{"between lines: a bare UID first counts",
                    false,
                    {"0BADC0DE\r\nCARD_DETECTED:CAFE\r\n"},
                    {"0BADC0DE", "CARD_DETECTED:CAFE"},
                    {}},
        SegmentCase{"inside a line",
                    true,
                    {"D0012:3:30363:61719963:2:C\r\n0BADC0DE\r\n"},
                    {"0BADC0DE"},
                    {"D0012:3:30363:61719963:2:C"}},
        SegmentCase{"the rest in several chunks",
                    true,
                    {"D0012:", "3:30363", ":61719963\r", "\nCARD_DETECTED:CAFE\n"},
                    {"CARD_DETECTED:CAFE"},
                    {"D0012:3:30363:61719963"}},
        SegmentCase{"a rest that is a whole line of the protocol",
                    true,
                    {"CHECKIN_FULL:04A1B2C3:5:3600:0:7\r\n0BAD\n"},
                    {"CHECKIN_FULL:04A1B2C3:5:3600:0:7", "0BAD"},
                    {}},
        SegmentCase{"a rest that is a whole write confirmation",
                    true,
                    {"WRITE_SUCCESS:04A1B2C3:14:100\r\n"},
                    {"WRITE_SUCCESS:04A1B2C3:14:100"},
                    {}},
        SegmentCase{"a rest that is a whole card detection",
                    true,
                    {"CARD_DETECTED:04A1B2C3\r\n"},
                    {"CARD_DETECTED:04A1B2C3"},
                    {}},
        SegmentCase{"a rest that is a whole check-in",
                    true,
                    {"CHECKIN:04A1B2C3:13:100:S\r\n"},
                    {"CHECKIN:04A1B2C3:13:100:S"},
                    {}},
        SegmentCase{"a rest that holds a keyword after its start",
                    true,
                    {"ED:CARD_DETECTED:04A1B2C3\r\n"},
                    {},
                    {"ED:CARD_DETECTED:04A1B2C3"}},
        SegmentCase{
            "a rest of nothing but the line end", true, {"\r", "\n0BADC0DE\n"}, {"0BADC0DE"}, {}}));

} // namespace
} // namespace tarvik
