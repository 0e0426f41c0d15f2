#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <limits>
#include <vector>

namespace tarvik {

// What a required-devices text such as "13,1,2,3,4,5,14,6,7,8,9,10,15" holds.
struct DeviceListReading {
    // The numbers of the items made only of the ASCII digits 0 to 9 ("015" is 15), in their
    // order, duplicates included.
    std::vector<std::int64_t> ids;
    // The all-digit items whose number is above the largest the caller allows, trimmed, in their
    // order; they are not in `ids`. Each caller decides what such an item means.
    QStringList too_big;
};

// Splits the text at ",", trims each item, and reads the items made only of ASCII digits; any
// other item (empty, signed, with a blank or a letter inside, other scripts' digits) is skipped.
DeviceListReading read_device_list(const QString& text,
                                   std::int64_t largest = std::numeric_limits<std::int64_t>::max());

} // namespace tarvik
