#include "rfid/parser.h"

#include "base/console.h"
#include "base/error_text.h"

#include <QStringView>
#include <array>
#include <cstdio>
#include <ctime>
#include <exception>
#include <limits>

namespace tarvik {

namespace {

constexpr qsizetype min_input_length = 3;
constexpr qsizetype min_card_uid_length = 4;
constexpr qsizetype min_raw_uid_length = 4;

const QString card_detected_keyword = QStringLiteral("CARD_DETECTED:");
const QString checkin_full_keyword = QStringLiteral("CHECKIN_FULL:");
const QString checkin_keyword = QStringLiteral("CHECKIN:");
const QString write_success_keyword = QStringLiteral("WRITE_SUCCESS:");

// Upper-case forms of the reader's status words; each holds a letter outside A to F, so none can
// be part of a hexadecimal UID.
const std::array<QString, 12> status_words = {
    QStringLiteral("READER_READY"), QStringLiteral("SYNC_HISTORY"), QStringLiteral("DEVICE_READY"),
    QStringLiteral("INIT"),         QStringLiteral("STARTUP"),      QStringLiteral("CONNECTED"),
    QStringLiteral("DISCONNECTED"), QStringLiteral("DEBUG"),        QStringLiteral("INFO"),
    QStringLiteral("WARNING"),      QStringLiteral("ERROR"),        QStringLiteral("NILO AI")};

qsizetype code_point_count(const QString& text) {
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!(text.at(i).isLowSurrogate() && i > 0 && text.at(i - 1).isHighSurrogate())) {
            ++count;
        }
    }
    return count;
}

bool is_ascii_digit(QChar c) {
    return c >= u'0' && c <= u'9';
}

bool is_hex_digit(QChar c) {
    return is_ascii_digit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Decimal digits alone, no sign; the value must fit in 64 bits.
std::optional<std::int64_t> parse_digits(QStringView text) {
    if (text.isEmpty()) {
        return std::nullopt;
    }
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    std::int64_t value = 0;
    for (const QChar c : text) {
        if (!is_ascii_digit(c)) {
            return std::nullopt;
        }
        const int digit = c.unicode() - u'0';
        if (value > (max - digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 + digit;
    }
    return value;
}

// A decimal whole number with an optional sign and white space around it; 0 for anything else
// (a value outside 64 bits included).
std::int64_t signed_number_or_zero(const QString& field) {
    QStringView text = QStringView(field).trimmed();
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-')) {
        negative = text.front() == u'-';
        text = text.mid(1);
    }
    const auto magnitude = parse_digits(text);
    if (!magnitude) {
        return 0;
    }
    return negative ? -*magnitude : *magnitude;
}

// The trimmed field when it is digits alone, else 0.
std::int64_t digits_or_zero(const QString& field) {
    return parse_digits(QStringView(field).trimmed()).value_or(0);
}

QString two_digit_fields(std::int64_t a, std::int64_t b, std::int64_t c) {
    std::array<char, 80> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "%02lld:%02lld:%02lld", static_cast<long long>(a),
                  static_cast<long long>(b), static_cast<long long>(c));
    return QString::fromLatin1(buffer.data());
}

// Whole part and remainder of a / b (b > 0) rounded towards minus infinity, without overflow.
struct FloorDivision {
    std::int64_t quotient;
    std::int64_t remainder;
};

FloorDivision floor_divide(std::int64_t a, std::int64_t b) {
    FloorDivision result{a / b, a % b};
    if (result.remainder < 0) {
        result.remainder += b;
        result.quotient -= 1;
    }
    return result;
}

// The moment of parsing, in the forms a record carries.
struct ParseMoment {
    std::int64_t utc_seconds_of_day = 0;
    QString local_time;
    QString local_timestamp;
};

std::tm local_calendar(std::int64_t epoch_seconds) {
    const auto moment = static_cast<std::time_t>(epoch_seconds);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &moment);
#else
    localtime_r(&moment, &local);
#endif
    return local;
}

ParseMoment parse_moment(const Clock& clock) {
    const std::int64_t epoch = clock.now().toSecsSinceEpoch();
    const std::tm local = local_calendar(epoch);
    std::array<char, 96> stamp{};
    std::snprintf(stamp.data(), stamp.size(), "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    ParseMoment result;
    result.utc_seconds_of_day = floor_divide(epoch, 86400).remainder;
    result.local_timestamp = QString::fromLatin1(stamp.data());
    result.local_time = result.local_timestamp.mid(11);
    return result;
}

card_info card_detection(const QString& uid, const QString& line, const Clock& clock) {
    const ParseMoment moment = parse_moment(clock);
    card_info info;
    info.card_id = uid;
    info.device_id = 0;
    info.time_seconds = moment.utc_seconds_of_day;
    info.checkin_time = moment.local_time;
    info.timestamp = moment.local_timestamp;
    info.device_type = QStringLiteral("Device Reads");
    info.raw_data = line;
    info.status = QStringLiteral("card_detected");
    return info;
}

card_info checkin_record(const QString& uid, std::int64_t device, std::int64_t seconds,
                         const QString& line, const QString& status, const Clock& clock) {
    card_info info;
    info.card_id = uid;
    info.device_id = device;
    info.time_seconds = seconds;
    info.checkin_time = RFIDParser::format_seconds(seconds);
    info.timestamp = parse_moment(clock).local_timestamp;
    info.device_type = QStringLiteral("Device Writes");
    info.raw_data = line;
    info.status = status;
    return info;
}

QStringList fields_of(const QString& line) {
    return line.split(u':', Qt::KeepEmptyParts);
}

QString type_from_letters(const QString& field) {
    for (const QChar letter : {u'S', u'F', u'I'}) {
        if (field.contains(letter)) {
            return QString(letter);
        }
    }
    return QStringLiteral("C");
}

QString type_from_device(std::int64_t device) {
    switch (device) {
    case 13:
        return QStringLiteral("S");
    case 15:
        return QStringLiteral("F");
    case 14:
        return QStringLiteral("I");
    default:
        return QStringLiteral("C");
    }
}

std::optional<card_info> parse_line(const QString& line, const Clock& clock) {
    if (RFIDParser::_is_system_message(line)) {
        return std::nullopt;
    }
    if (line.startsWith(card_detected_keyword)) {
        return RFIDParser::_parse_card_detected(line, clock);
    }
    if (line.startsWith(checkin_full_keyword)) {
        return RFIDParser::_parse_checkin_full(line, clock);
    }
    if (line.startsWith(checkin_keyword)) {
        return RFIDParser::_parse_checkin(line, clock);
    }
    if (line.startsWith(write_success_keyword)) {
        return RFIDParser::_parse_write_success(line, clock);
    }
    return RFIDParser::_parse_raw_uid(line, clock);
}

template <typename Step> std::optional<card_info> guarded(bool debug_mode, Step step) {
    try {
        return step();
    } catch (const std::exception& error) {
        if (debug_mode) {
            Console::print(
                QStringLiteral("Грешка при парсване на RFID данни: %1").arg(error_text(error)));
        }
    } catch (...) {
        if (debug_mode) {
            Console::print(QStringLiteral("Грешка при парсване на RFID данни: unknown error"));
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<card_info> RFIDParser::parse_data(const QString& data, bool debug_mode,
                                                const Clock& clock) {
    return guarded(debug_mode, [&]() -> std::optional<card_info> {
        if (code_point_count(data) < min_input_length) {
            return std::nullopt;
        }
        return parse_line(data.trimmed(), clock);
    });
}

std::optional<card_info> RFIDParser::parse_data(const QByteArray& data, bool debug_mode,
                                                const Clock& clock) {
    return guarded(debug_mode, [&]() -> std::optional<card_info> {
        if (data.size() < min_input_length) {
            return std::nullopt;
        }
        return parse_line(decode_utf8(data).trimmed(), clock);
    });
}

std::optional<card_info> RFIDParser::parse_data(const char* data, bool debug_mode,
                                                const Clock& clock) {
    return parse_data(QString::fromUtf8(data), debug_mode, clock);
}

bool RFIDParser::begins_with_keyword(const QString& line) {
    return line.startsWith(card_detected_keyword) || line.startsWith(checkin_full_keyword) ||
           line.startsWith(checkin_keyword) || line.startsWith(write_success_keyword);
}

bool RFIDParser::_is_system_message(const QString& data) {
    if (data.isEmpty()) {
        return true;
    }
    const QString upper = data.toUpper();
    for (const QString& word : status_words) {
        if (upper.contains(word)) {
            return true;
        }
    }
    return false;
}

std::optional<card_info> RFIDParser::_parse_card_detected(const QString& data, const Clock& clock) {
    const QStringList fields = fields_of(data);
    if (fields.size() < 2) {
        return std::nullopt;
    }
    const QString uid = fields.at(1).trimmed();
    if (code_point_count(uid) < min_card_uid_length) {
        return std::nullopt;
    }
    return card_detection(uid, data, clock);
}

std::optional<card_info> RFIDParser::_parse_checkin_full(const QString& data, const Clock& clock) {
    const QStringList fields = fields_of(data);
    if (fields.size() < 6) {
        return std::nullopt;
    }
    const QString uid = fields.at(1).trimmed();
    const std::int64_t device = signed_number_or_zero(fields.at(2));
    if (uid.isEmpty() || device < 0) {
        return std::nullopt;
    }
    card_info info = checkin_record(uid, device, signed_number_or_zero(fields.at(3)), data,
                                    QStringLiteral("checkin_data_full"), clock);
    info.unix_time = signed_number_or_zero(fields.at(4));
    info.block_number = signed_number_or_zero(fields.at(5));
    info.checkpoint_type = fields.size() > 6 ? fields.at(6).trimmed() : QStringLiteral("C");
    return info;
}

std::optional<card_info> RFIDParser::_parse_checkin(const QString& data, const Clock& clock) {
    const QStringList fields = fields_of(data);
    if (fields.size() < 5) {
        return std::nullopt;
    }
    const QString uid = fields.at(1).trimmed();
    if (uid.isEmpty()) {
        return std::nullopt;
    }
    card_info info = checkin_record(uid, digits_or_zero(fields.at(2)), digits_or_zero(fields.at(3)),
                                    data, QStringLiteral("checkin_data"), clock);
    info.block_number = 0;
    info.checkpoint_type = type_from_letters(fields.at(4));
    return info;
}

std::optional<card_info> RFIDParser::_parse_write_success(const QString& data, const Clock& clock) {
    const QStringList fields = fields_of(data);
    if (fields.size() < 4) {
        return std::nullopt;
    }
    const QString uid = fields.at(1).trimmed();
    if (uid.isEmpty()) {
        return std::nullopt;
    }
    const std::int64_t device = digits_or_zero(fields.at(2));
    card_info info = checkin_record(uid, device, digits_or_zero(fields.at(3)), data,
                                    QStringLiteral("checkin_data"), clock);
    info.checkpoint_type = type_from_device(device);
    return info;
}

std::optional<card_info> RFIDParser::_parse_raw_uid(const QString& data, const Clock& clock) {
    QString uid;
    qsizetype i = 0;
    while (i < data.size()) {
        qsizetype end = i;
        while (end < data.size() && is_hex_digit(data.at(end))) {
            ++end;
        }
        if (end - i >= 2) {
            uid += QStringView(data).mid(i, end - i);
        }
        i = end == i ? i + 1 : end;
    }
    if (uid.size() < min_raw_uid_length) {
        return std::nullopt;
    }
    return card_detection(uid.toUpper(), data, clock);
}

std::int64_t RFIDParser::extract_unix_from_raw(const QString& raw_data) {
    if (raw_data.isEmpty() || !raw_data.contains(checkin_full_keyword)) {
        return 0;
    }
    const QStringList fields = fields_of(raw_data);
    if (fields.size() < 6) {
        return 0;
    }
    return parse_digits(fields.at(4)).value_or(0);
}

QString RFIDParser::format_seconds(std::int64_t seconds) {
    const auto [hours, rest] = floor_divide(seconds, 3600);
    return two_digit_fields(hours, rest / 60, rest % 60);
}

QString RFIDParser::decode_utf8(const QByteArray& bytes) {
    QString text;
    text.reserve(bytes.size());
    const auto byte_at = [&](qsizetype i) { return static_cast<unsigned char>(bytes.at(i)); };
    qsizetype i = 0;
    while (i < bytes.size()) {
        const unsigned char lead = byte_at(i);
        if (lead < 0x80) {
            text += QChar(lead);
            ++i;
            continue;
        }
        // Sequence length and the allowed range of the second byte, which rules out overlong
        // forms, surrogates and values above U+10FFFF.
        int length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        char32_t value = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            value = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            value = lead & 0x0F;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            value = lead & 0x07;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            ++i; // a stray continuation byte or a lead byte that never starts a valid sequence
            continue;
        }
        qsizetype next = i + 1;
        int taken = 1;
        while (taken < length && next < bytes.size()) {
            const unsigned char c = byte_at(next);
            if (c < low || c > high) {
                break;
            }
            value = (value << 6) | (c & 0x3F);
            low = 0x80;
            high = 0xBF;
            ++taken;
            ++next;
        }
        if (taken == length) {
            text += QString::fromUcs4(&value, 1);
        }
        // An incomplete sequence is dropped as a whole; the byte that broke it starts afresh.
        i = next;
    }
    return text;
}

} // namespace tarvik
