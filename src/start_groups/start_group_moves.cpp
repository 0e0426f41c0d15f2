/*
 * Moves picked participants into a target start group and takes one card out of a group. Both
 * operations build their new participants arrays inside callbacks. DatabaseManager runs these
 * callbacks on the rows as stored at write time, so entries that others wrote in the meantime are
 * kept. In a move, the target callback must run before the source callbacks, because only it fills
 * the per-source sets of cards to take out.
 */
#include "start_groups/start_group_moves.h"

#include "database/db_manager.h"

#include <algorithm>
#include <map>
#include <set>

namespace tarvik {

MoveOutcome move_into_group(DatabaseManager& db, std::int64_t target_id,
                            const std::vector<MoveCandidate>& candidates) {
    MoveOutcome outcome;
    // The cards to take out of each source, filled while the target's array is built.
    std::map<std::int64_t, std::set<QString>> leaving;

    // Resets the count and the leaving map first, so that a repeated call rebuilds from the row it
    // is given instead of adding to an earlier result.
    const auto new_target = [&](const DbRow& target) {
        outcome.appended = 0;
        leaving.clear();
        StartGroupEntries entries = parse_participants(target[3]);
        for (const MoveCandidate& candidate : candidates) {
            // A card already in the stored target is neither appended nor taken from its shown
            // holder. A later candidate with the same card as an earlier one is skipped the same
            // way.
            if (holds_card(entries, candidate.entry.card_uid)) {
                continue;
            }
            StartGroupParticipant fresh = candidate.entry;
            // Dropping the stored object makes to_json write the candidate's fields as a new
            // object.
            fresh.stored.reset();
            entries.push_back(std::move(fresh));
            ++outcome.appended;
            // Only a candidate shown in another group is taken out of that group; a candidate with
            // no holder, or shown in the target itself, leaves nothing to remove.
            if (candidate.shown_holder && *candidate.shown_holder != target_id) {
                leaving[*candidate.shown_holder].insert(candidate.entry.card_uid);
            }
        }
        return participants_to_json(entries);
    };
    const auto new_source = [&](std::int64_t source_id, const DbRow& source) {
        const std::set<QString>& cards = leaving.at(source_id);
        StartGroupEntries kept;
        for (StartGroupParticipant& entry : parse_participants(source[3])) {
            if (cards.count(entry.card_uid) == 0) {
                kept.push_back(std::move(entry));
            }
        }
        return participants_to_json(kept);
    };

    // Every group the picker showed is a possible source; the ones that lose nobody (their
    // participants were already in the target) are left unwritten.
    std::vector<std::int64_t> source_ids;
    for (const MoveCandidate& candidate : candidates) {
        if (candidate.shown_holder && *candidate.shown_holder != target_id) {
            source_ids.push_back(*candidate.shown_holder);
        }
    }
    std::sort(source_ids.begin(), source_ids.end());
    // Sorted and deduplicated, so shown holders 7, 3, 7 give the sources 3 and 7, each passed
    // once.
    source_ids.erase(std::unique(source_ids.begin(), source_ids.end()), source_ids.end());

    const auto source_or_keep = [&](std::int64_t source_id,
                                    const DbRow& source) -> std::optional<QString> {
        // A source that loses no card gets nullopt and is left unwritten; checking here also keeps
        // leaving.at in new_source from throwing.
        if (leaving.count(source_id) == 0) {
            return std::nullopt;
        }
        return new_source(source_id, source);
    };
    const std::optional<WriteResult> written =
        db.move_start_group_participants(target_id, new_target, source_ids, source_or_keep);
    // Either failure zeroes appended, so the caller never reports entries that were not written.
    if (!written) {
        outcome.target_gone = true;
        outcome.appended = 0;
    } else if (!written->ok) {
        outcome.error = written->error;
        outcome.appended = 0;
    }
    return outcome;
}

RemovalOutcome remove_from_group(DatabaseManager& db, std::int64_t group_id,
                                 const QString& card_uid, const StartGroup& fields) {
    RemovalOutcome outcome;
    // Looks for the card in the participants as stored now; if the card is absent, returning
    // nullopt leaves both the array and the fields unwritten.
    const auto without_card = [&](const DbRow& stored) -> std::optional<StartGroup> {
        outcome.stored = parse_participants(stored[3]);
        const auto found = std::find_if(
            outcome.stored.begin(), outcome.stored.end(),
            [&](const StartGroupParticipant& entry) { return entry.card_uid == card_uid; });
        outcome.removed = found != outcome.stored.end();
        if (!outcome.removed) {
            return std::nullopt;
        }
        outcome.stored.erase(found);
        StartGroup group = fields;
        group.participants = participants_to_json(outcome.stored);
        return group;
    };
    const std::optional<WriteResult> written = db.rewrite_start_group(group_id, without_card);
    if (!written || !written->ok) {
        // On failure the outcome is rebuilt from scratch, which drops the removed flag and the
        // entries the callback had set.
        outcome = RemovalOutcome{};
        outcome.group_gone = !written;
        if (written) {
            outcome.error = written->error;
        }
    }
    return outcome;
}

} // namespace tarvik
