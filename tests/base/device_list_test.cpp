#include "device_list.h"
#include "support/printers.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

TEST(DeviceList, ReadsTheAllDigitItemsAndReportsThoseTooBig) {
    constexpr std::int64_t kAny = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kInt32 = std::numeric_limits<std::int32_t>::max();
    struct Case {
        QString text;
        std::int64_t largest;
        std::vector<std::int64_t> ids;
        QStringList too_big;
    };
    const Case cases[] = {
        {"13,1,2,3,4,5,14,6,7,8,9,10,15", kAny, {13, 1, 2, 3, 4, 5, 14, 6, 7, 8, 9, 10, 15}, {}},
        {" 13 ,\t1\n, 15 ", kAny, {13, 1, 15}, {}},
        {"", kAny, {}, {}},
        {"1,,2,", kAny, {1, 2}, {}},
        {"015,0", kAny, {15, 0}, {}},
        {"15,3,13,3", kAny, {15, 3, 13, 3}, {}},
        {"-3,+4,5", kAny, {5}, {}},
        {"x,14a,1 2,13;1,١٢,7", kAny, {7}, {}},
        {"9223372036854775807,00009223372036854775807",
         kAny,
         {9223372036854775807, 9223372036854775807},
         {}},
        {"13, 9223372036854775808 ,4,99999999999999999999",
         kAny,
         {13, 4},
         {"9223372036854775808", "99999999999999999999"}},
        {"13,2147483647,2147483648,15", kInt32, {13, 2147483647, 15}, {"2147483648"}},
        {"7,10,9", 9, {7, 9}, {"10"}},
    };
    for (const Case& c : cases) {
        const DeviceListReading reading = read_device_list(c.text, c.largest);
        EXPECT_EQ(reading.ids, c.ids) << c.text.toStdString();
        EXPECT_EQ(reading.too_big, c.too_big) << c.text.toStdString();
    }
    EXPECT_EQ(read_device_list("1,99999999999999999999").too_big,
              QStringList{"99999999999999999999"})
        << "the default limit is that of 64 bits";
}

} // namespace
} // namespace tarvik
