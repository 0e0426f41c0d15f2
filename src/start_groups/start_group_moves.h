#pragma once

#include "start_groups/start_group_participant.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace tarvik {

class DatabaseManager;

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
// picker showed for it, all in one store transaction. The new array is `base` (the edit
// window's working list) or, without one, the target's stored array, followed by each
// candidate whose card it does not hold yet, in order. Names and times are kept as stored.
MoveOutcome move_into_group(DatabaseManager& db, std::int64_t target_id,
                            const std::vector<MoveCandidate>& candidates,
                            const std::optional<StartGroupEntries>& base = std::nullopt);

} // namespace tarvik
