#pragma once

#include <QString>

namespace tarvik::test {

// The card of the index-th check-in of a series: the prefix and two digits.
inline QString series_card(const QString& card_prefix, int index) {
    return QStringLiteral("%1%2").arg(card_prefix).arg(index, 2, 10, QLatin1Char('0'));
}

// A full check-in line (with a device time) of the index-th card of a series, each card at a
// device and second count of its own, so a line written twice shows as a second write.
inline QString series_checkin_line(const QString& card_prefix, int index) {
    return QStringLiteral("CHECKIN_FULL:%1:%2:%3:%4:1:C")
        .arg(series_card(card_prefix, index))
        .arg(index % 10 + 1)
        .arg(3600 + index)
        .arg(1700000000 + index);
}

} // namespace tarvik::test
