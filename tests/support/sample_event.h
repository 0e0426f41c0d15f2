#pragma once

namespace tarvik {
class DatabaseManager;
}

namespace tarvik::test {

// A sample event stored through the store's own operations: `participants` participants (both
// genders, every age group, a few with long names and long settlements, one without a start
// number), in start groups of thirty with their start times, and check-ins that give every
// status of the classification: classified, over the control time (the widest "+00:12:30" among
// them), devices missing, no start, no finish, zero and negative times. The settlements are
// added to the settlement list. False when a write failed.
bool fill_sample_event(DatabaseManager& db, int participants = 300);

} // namespace tarvik::test
