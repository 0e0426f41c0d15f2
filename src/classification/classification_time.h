#pragma once

#include "base/clock.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <optional>

namespace tarvik {

// The number corrections of the classification: stored device times are read as whole numbers
// and repaired when a 32-bit device counter has run over.
class ClassificationTime {
public:
    // The largest 32-bit unsigned value (the name UINT32_MAX is taken by <cstdint>).
    static constexpr qint64 UINT32_MAX_VALUE = 4294967295LL;
    // A value above this is taken as a 32-bit overflow and reduced by UINT32_MAX_VALUE + 1.
    static constexpr qint64 OVERFLOW_THRESHOLD = 4000000000LL;
    static constexpr qint64 DAY_SECONDS = 86400;

    // A stored number: a whole number as it is, a text read as a whole number, null or an empty
    // text as 0 (a real number loses its fraction). Throws std::invalid_argument otherwise.
    static qint64 read_integer(const QVariant& value);

    // Reduces a value above 4,000,000,000 by 4,294,967,296; other values stay.
    static qint64 correct_overflow(qint64 value);

    // A device time since 2025, read and corrected; 0 (with a console line) when it is no number.
    static qint64 fix_unix_time(const QVariant& value);

    // 1 January 2025 00:00:00 plus the corrected device time, without any time-zone conversion
    // (the result is in UTC); the current local date and time when the corrected value is zero or
    // less or lies beyond the year 9999.
    static QDateTime unix_to_datetime(const QVariant& value, const Clock& clock = system_clock());
    static QDateTime unix_to_datetime(qint64 value, const Clock& clock = system_clock());

    // Folds a card time into one day and, with a start time, onto the start's half of the day;
    // 0 (with a console line) when either is no number.
    static qint64 fix_card_time(const QVariant& seconds,
                                const std::optional<QVariant>& start = std::nullopt);

    // HH:MM:SS with hours not wrapped; "00:00:00" for a negative value or no number.
    static QString format_time_from_seconds(const QVariant& seconds);
};

} // namespace tarvik
