/*
 * Turns the JSON text of a saved participant list into rows of users columns, or throws
 * std::invalid_argument with a Bulgarian message. parse_saved_list parses the text through
 * parsed_json and requires an array. Each element goes through read_entry, which needs an object
 * with a non-empty card_uid string and copies only the known columns through checked_value.
 * checked_value types each value as text or as a whole number. Entries are numbered from 1 in
 * messages, and a card seen twice refuses the whole list.
 */
#include "database/saved_list.h"

#include "database/json_fault.h"

#include <QSet>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace tarvik {

namespace {

using Json = nlohmann::json;

// Columns whose non-null values must be JSON strings; every other column must hold a whole number.
const QStringList kTextKeys = {"card_uid", "name",       "surname",          "family",
                               "gender",   "settlement", "registration_date"};
// Entries keep the users column order, whatever order the JSON object had.
const QStringList kColumnOrder = {"id",           "card_uid",         "name",      "surname",
                                  "family",       "gender",           "age_group", "settlement",
                                  "start_number", "registration_date"};

[[noreturn]] void refuse(const QString& text) {
    throw std::invalid_argument(text.toStdString());
}

// Whole numbers are read as the integers they are written as, so every 64-bit number a saved
// list holds comes back exactly; a written fraction still counts when it is whole and small
// enough for a double to hold it exactly.
std::optional<std::int64_t> whole_number(const Json& value) {
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        // A value such as 2^63 does not fit int64 and is refused rather than wrapped to a negative
        // number.
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(number);
    }
    if (value.is_number_integer()) {
        return value.get<std::int64_t>();
    }
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // 9e15 lies below 2^53 (about 9.007e15), so every whole double under it is exact: 42.0
        // gives 42, while 42.5 or 1e16 give nothing.
        if (std::isfinite(number) && std::floor(number) == number && std::fabs(number) < 9.0e15) {
            return static_cast<std::int64_t>(number);
        }
    }
    return std::nullopt;
}

DbValue checked_value(const Json& value, const QString& key, std::size_t entry) {
    // Null is kept as an empty value for any key; card_uid never reaches here as null because
    // read_entry checked it first.
    if (value.is_null()) {
        return {};
    }
    if (kTextKeys.contains(key)) {
        if (!value.is_string()) {
            refuse(QStringLiteral("запис %1: полето %2 трябва да е текст").arg(entry).arg(key));
        }
        return DbValue(QString::fromStdString(value.get_ref<const std::string&>()));
    }
    const std::optional<std::int64_t> number = whole_number(value);
    if (!number) {
        refuse(QStringLiteral("запис %1: полето %2 трябва да е цяло число").arg(entry).arg(key));
    }
    return DbValue(*number);
}

DbRow read_entry(const Json& item, std::size_t entry) {
    if (!item.is_object()) {
        refuse(QStringLiteral("запис %1 не е JSON обект").arg(entry));
    }
    const auto card = item.find("card_uid");
    if (card == item.end() || !card->is_string() || card->get_ref<const std::string&>().empty()) {
        refuse(QStringLiteral("запис %1 няма номер на карта (card_uid)").arg(entry));
    }
    DbRow row;
    for (const QString& key : kColumnOrder) {
        // Keys outside kColumnOrder are dropped without error.
        if (const auto found = item.find(key.toStdString()); found != item.end()) {
            row.set(key, checked_value(*found, key, entry));
        }
    }
    return row;
}

Json parsed_json(const QString& list_data) {
    const QByteArray bytes = list_data.toUtf8();
    // With exceptions off, a syntax fault yields a discarded value instead of a throw, so the
    // message can be built here.
    Json document = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr,
                                /*allow_exceptions=*/false);
    if (document.is_discarded()) {
        // The reader's own text is English and tagged ("[json.exception.parse_error.101] ").
        refuse(QStringLiteral("списъкът не е валиден JSON: %1").arg(json_fault(bytes)));
    }
    return document;
}

} // namespace

DbRows parse_saved_list(const QString& list_data) {
    const Json document = parsed_json(list_data);
    if (!document.is_array()) {
        refuse(QStringLiteral("списъкът не е JSON масив"));
    }
    DbRows entries;
    QSet<QString> cards;
    std::size_t entry = 0;
    for (const Json& item : document) {
        // The counter is raised before the call, so the first entry is reported as 1.
        DbRow row = read_entry(item, ++entry);
        const QString card = row[QStringLiteral("card_uid")].to_text();
        // Cards are compared as exact text, so "ab" and "AB" count as different cards.
        if (cards.contains(card)) {
            refuse(QStringLiteral("запис %1: картата %2 се повтаря").arg(entry).arg(card));
        }
        cards.insert(card);
        entries.push_back(std::move(row));
    }
    return entries;
}

} // namespace tarvik
