/*
 * Converts start-group participants between the store's JSON array text and StartGroupParticipant
 * values. Reading keeps each object as read in `stored`, and writing gives that object back, so
 * only new entries are built from their fields. The array text is written by to_compact_json.
 * Parsing checks that the text is an array of objects and reports problems in Bulgarian. Lenient
 * readers turn missing or oddly typed keys into empty text, 0 or no number.
 */
#include "start_groups/start_group_participant.h"

#include "database/json_fault.h"
#include "utils/compact_json.h"

#include <stdexcept>

namespace tarvik {

namespace {

using Json = nlohmann::ordered_json;

std::string utf8(const QString& text) {
    return text.toStdString();
}

// A missing or null key reads as empty text and a string as itself; any other value reads as its
// JSON text, so 5 reads as "5".
QString text_in(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return {};
    }
    if (it->is_string()) {
        return QString::fromStdString(it->get<std::string>());
    }
    return QString::fromStdString(it->dump());
}

std::optional<std::int64_t> number_in(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end()) {
        return std::nullopt;
    }
    if (it->is_number_integer()) {
        return it->get<std::int64_t>();
    }
    if (it->is_number_float()) {
        // Only a value inside the whole-number range converts; beyond it the conversion is
        // undefined, and such a number is none anyway.
        const double value = it->get<double>();
        // NaN fails both comparisons and gives no number; inside the range the value is truncated
        // toward zero, so 3.7 reads as 3.
        if (!(value > -9.2e18 && value < 9.2e18)) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(value);
    }
    // A string counts when its trimmed text is a whole number, so " 12 " reads as 12; booleans,
    // arrays and objects give no number.
    if (it->is_string()) {
        bool ok = false;
        const qlonglong value =
            QString::fromStdString(it->get<std::string>()).trimmed().toLongLong(&ok);
        if (ok) {
            return value;
        }
    }
    return std::nullopt;
}

} // namespace

StartGroupParticipant StartGroupParticipant::from_user(const DbRow& user) {
    StartGroupParticipant entry;
    entry.card_uid = user.value(QStringLiteral("card_uid")).to_text();
    entry.name = user.value(QStringLiteral("name")).to_text();
    entry.family = user.value(QStringLiteral("family")).to_text();
    entry.gender = user.value(QStringLiteral("gender")).to_text();
    entry.age_group = static_cast<int>(user.value(QStringLiteral("age_group")).to_int(0));
    entry.settlement = user.value(QStringLiteral("settlement")).to_text();
    entry.start_number = user.value(QStringLiteral("start_number")).to_optional_int();
    return entry;
}

StartGroupParticipant StartGroupParticipant::from_json(const nlohmann::ordered_json& object) {
    StartGroupParticipant entry;
    entry.card_uid = text_in(object, "card_uid");
    entry.name = text_in(object, "name");
    entry.family = text_in(object, "family");
    entry.gender = text_in(object, "gender");
    entry.age_group = static_cast<int>(number_in(object, "age_group").value_or(0));
    entry.settlement = text_in(object, "settlement");
    entry.start_number = number_in(object, "start_number");
    // Keeping the whole object makes to_json write it back unchanged, including keys this struct
    // does not read.
    entry.stored = object;
    return entry;
}

nlohmann::ordered_json StartGroupParticipant::to_json() const {
    // A stored object wins over the fields, so changes to the fields of an entry read from the
    // store are not written unless stored is reset first, as move_into_group does.
    if (stored) {
        return *stored;
    }
    Json object = Json::object();
    object["card_uid"] = utf8(card_uid);
    object["name"] = utf8(name);
    object["family"] = utf8(family);
    object["gender"] = utf8(gender);
    object["age_group"] = age_group;
    object["settlement"] = utf8(settlement);
    // A missing start number is written as null rather than left out, so every new object has all
    // seven keys.
    object["start_number"] = start_number ? Json(*start_number) : Json(nullptr);
    return object;
}

QString participants_to_json(const StartGroupEntries& entries) {
    Json array = Json::array();
    for (const StartGroupParticipant& entry : entries) {
        array.push_back(entry.to_json());
    }
    return QString::fromStdString(to_compact_json(array));
}

StartGroupEntries parse_participants(const DbValue& participants) {
    const QString text = participants.to_text();
    if (participants.is_null() || text.isEmpty()) {
        return {};
    }
    const QByteArray bytes = text.toUtf8();
    // Parsing without exceptions lets a malformed text be reported through json_fault in the
    // operator's wording rather than through the library's exception.
    const Json document = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr,
                                      /*allow_exceptions=*/false);
    // The reasons are the operator's to read, never the JSON library's English.
    if (document.is_discarded()) {
        throw std::invalid_argument(QStringLiteral("участниците не са валиден JSON: %1")
                                        .arg(json_fault(bytes))
                                        .toStdString());
    }
    if (!document.is_array()) {
        throw std::invalid_argument(QStringLiteral("участниците не са JSON масив").toStdString());
    }
    StartGroupEntries entries;
    entries.reserve(document.size());
    for (const Json& item : document) {
        if (!item.is_object()) {
            // The count is 1-based: entries holds only the items before this one, so a bad third
            // item is reported as 3.
            throw std::invalid_argument(QStringLiteral("участник %1 не е JSON обект")
                                            .arg(entries.size() + 1)
                                            .toStdString());
        }
        entries.push_back(StartGroupParticipant::from_json(item));
    }
    return entries;
}

bool holds_card(const StartGroupEntries& entries, const QString& card_uid) {
    // A linear scan with exact QString comparison, so cards that differ in case or in surrounding
    // spaces count as different.
    for (const StartGroupParticipant& entry : entries) {
        if (entry.card_uid == card_uid) {
            return true;
        }
    }
    return false;
}

} // namespace tarvik
