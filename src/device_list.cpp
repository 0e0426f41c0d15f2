/*
 * Reads a comma-separated list of device numbers. It keeps the all-digit items whose value fits
 * under a caller-given bound, sets aside the all-digit items that are too big, and drops every
 * other item without a word.
 */
#include "device_list.h"

#include <optional>

namespace tarvik {

namespace {

// Accepts only the ASCII digits, so value_up_to can convert each character by subtracting '0'.
bool is_ascii_digits(const QString& item) {
    if (item.isEmpty()) {
        return false;
    }
    for (const QChar c : item) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return false;
        }
    }
    return true;
}

// The number an all-digit item spells, or nothing when it is above `largest`.
std::optional<std::int64_t> value_up_to(const QString& digits, std::int64_t largest) {
    std::int64_t value = 0;
    for (const QChar c : digits) {
        const int digit = c.unicode() - u'0';
        // Checks before multiplying that value * 10 + digit stays at or below largest. With
        // largest 255, "256" has value 25 when the 6 arrives, and (255 - 6) / 10 = 24 < 25 gives
        // nothing. For "255", (255 - 5) / 10 = 25 is not below 25, so 255 is kept. The first test
        // stops a negative largest - digit when largest is below 9.
        if (digit > largest || value > (largest - digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 + digit;
    }
    return value;
}

} // namespace

DeviceListReading read_device_list(const QString& text, std::int64_t largest) {
    DeviceListReading reading;
    // An empty text splits into one empty item, which is skipped, so it yields no ids and no
    // too_big items.
    for (const QString& piece : text.split(QLatin1Char(','))) {
        const QString item = piece.trimmed();
        if (!is_ascii_digits(item)) {
            continue;
        }
        if (const std::optional<std::int64_t> id = value_up_to(item, largest)) {
            reading.ids.push_back(*id);
        } else {
            reading.too_big.append(item);
        }
    }
    return reading;
}

} // namespace tarvik
