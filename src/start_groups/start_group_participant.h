#pragma once

#include "database/db_row.h"

#include <QString>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

namespace tarvik {

// One participant as a start group holds it: a copy of the participant's record taken when the
// participant was placed in the group, never refreshed afterwards.
struct StartGroupParticipant {
    QString card_uid;
    QString name;
    QString family;
    QString gender;
    int age_group = 0;
    QString settlement;
    std::optional<std::int64_t> start_number;

    // The entry as it was read from a stored array. Writing the array back gives this object
    // unchanged, so a group rewritten for one entry keeps the others exactly as they were
    // (keys a foreign store added, values of another type).
    std::optional<nlohmann::ordered_json> stored;

    // A new entry from a participant map of the store (card_uid, name, family, gender,
    // age_group, settlement, start_number; surname, id and registration date are not copied).
    static StartGroupParticipant from_user(const DbRow& user);
    // An entry of a stored array; keys it lacks read as empty, 0 or no start number.
    static StartGroupParticipant from_json(const nlohmann::ordered_json& object);

    // The stored object, or a new one with exactly the keys card_uid, name, family, gender,
    // age_group, settlement, start_number in this order (start_number null when there is none).
    nlohmann::ordered_json to_json() const;
};

using StartGroupEntries = std::vector<StartGroupParticipant>;

// The participants text of a group: the compact array of the entries in their order, ", "
// between elements and ": " after keys, Cyrillic written as itself. "[]" for no entries.
QString participants_to_json(const StartGroupEntries& entries);

// The entries of a stored participants text. A null or empty text is a group without
// participants. Throws std::invalid_argument, with the reason in Bulgarian, when the text is not
// a JSON array of objects.
StartGroupEntries parse_participants(const DbValue& participants);

// Whether one of the entries holds the card (compared exactly).
bool holds_card(const StartGroupEntries& entries, const QString& card_uid);

} // namespace tarvik
