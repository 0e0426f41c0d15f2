#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace tarvik {

// One reader line turned into a record. Keys that a line kind does not set stay empty
// (std::nullopt); consumers take 0 for a missing block number or device time and "C" for a
// missing checkpoint type.
struct CardInfo {
    QString card_id;
    std::int64_t device_id = 0;
    std::int64_t time_seconds = 0;
    std::optional<std::int64_t> unix_time;
    QString checkin_time;
    std::optional<std::int64_t> block_number;
    std::optional<QString> checkpoint_type;
    QString timestamp;
    QString device_type;
    QString raw_data;
    QString status;

    std::int64_t block_number_or_zero() const { return block_number.value_or(0); }
    std::int64_t unix_time_or_zero() const { return unix_time.value_or(0); }
    QString checkpoint_type_or_c() const { return checkpoint_type.value_or(QStringLiteral("C")); }

    bool operator==(const CardInfo&) const = default;
};

// The record's name in the protocol's own terms.
using card_info = CardInfo;

} // namespace tarvik
