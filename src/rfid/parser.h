#pragma once

// The reader's line protocol: one text line from the reader becomes a card_info record (a card
// held to the reader, or a check-in read from a card), or nothing for status lines, short,
// malformed or rejected lines. Stateless; safe from any thread.

#include "base/card_info.h"
#include "base/clock.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace tarvik {

class RFIDParser {
public:
    // One line as text, or as bytes (decoded as UTF-8, invalid sequences dropped). The times of
    // a card detection and the timestamp of every record come from the clock. With debug_mode an
    // unexpected failure is also printed on the console.
    static std::optional<card_info> parse_data(const QString& data, bool debug_mode = false,
                                               const Clock& clock = system_clock());
    static std::optional<card_info> parse_data(const QByteArray& data, bool debug_mode = false,
                                               const Clock& clock = system_clock());
    static std::optional<card_info> parse_data(const char* data, bool debug_mode = false,
                                               const Clock& clock = system_clock());

    // True for a status line of the reader (empty text included).
    static bool _is_system_message(const QString& data);
    // True when the trimmed line begins with one of the keywords of the reader's line kinds
    // (card detection, full check-in, check-in, write confirmation).
    static bool begins_with_keyword(const QString& line);

    // The rule of one line kind each, given the trimmed line.
    static std::optional<card_info> _parse_card_detected(const QString& data,
                                                         const Clock& clock = system_clock());
    static std::optional<card_info> _parse_checkin_full(const QString& data,
                                                        const Clock& clock = system_clock());
    static std::optional<card_info> _parse_checkin(const QString& data,
                                                   const Clock& clock = system_clock());
    static std::optional<card_info> _parse_write_success(const QString& data,
                                                         const Clock& clock = system_clock());
    static std::optional<card_info> _parse_raw_uid(const QString& data,
                                                   const Clock& clock = system_clock());

    // The device time since 2025 held in a stored full check-in line; 0 when there is none.
    static std::int64_t extract_unix_from_raw(const QString& raw_data);

    // UTF-8 to text, dropping every byte sequence that is not valid UTF-8 (never replacing it).
    static QString decode_utf8(const QByteArray& bytes);
    // "HH:MM:SS" from a second count; hours are not wrapped at 24.
    static QString format_seconds(std::int64_t seconds);
};

} // namespace tarvik
