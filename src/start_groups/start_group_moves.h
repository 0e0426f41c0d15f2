#pragma once

#include "start_groups/start_group_participant.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace tarvik {

class DatabaseManager;
struct StartGroup;

// A participant chosen in a picker: its new entry and the group the picker showed holding its
// card (none for "—").
struct MoveCandidate {
    StartGroupParticipant entry;
    std::optional<std::int64_t> shown_holder;
};

struct MoveOutcome {
    // The target was deleted meanwhile: nothing was written.
    bool target_gone = false;
    // The entries appended to the target.
    int appended = 0;
    // The write failed (or a group's participants could not be read): nothing changed.
    std::optional<QString> error;
};

// Adds the candidates to the target group and takes each appended one out of the group the
// picker showed for it, all in one store transaction. The new array is the target's array as
// stored now followed by each candidate whose card it does not hold yet, in order. Names and
// times are kept as stored.
MoveOutcome move_into_group(DatabaseManager& db, std::int64_t target_id,
                            const std::vector<MoveCandidate>& candidates);

struct RemovalOutcome {
    // The group was deleted meanwhile: nothing was written.
    bool group_gone = false;
    // False when the card had already left the group: nothing was written.
    bool removed = false;
    // The group's participants as stored once the removal is done.
    StartGroupEntries stored;
    // The write failed (or the group's participants could not be read): nothing changed.
    std::optional<QString> error;
};

// Takes the card's entry out of the group as stored now and writes the name and times of
// `fields` with it, in one store transaction, so that participants added to the group meanwhile
// stay in it. A card that has already left the group writes nothing, the fields neither.
RemovalOutcome remove_from_group(DatabaseManager& db, std::int64_t group_id,
                                 const QString& card_uid, const StartGroup& fields);

} // namespace tarvik
