#pragma once

#include <QString>
#include <cstdint>
#include <vector>

namespace tarvik {

// Reads a required-devices text such as "13,1,2,3,4,5,14,6,7,8,9,10,15": split at ",", trim
// each item, keep in order the items made of ASCII digits only ("015" is 15). Other items are
// skipped, and so is a digit run too large for a 64-bit integer.
std::vector<std::int64_t> parse_device_list(const QString& text);

} // namespace tarvik
