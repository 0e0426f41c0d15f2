#pragma once

#include "start_groups/start_group_participant.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace tarvik {

class DatabaseManager;

// The first of the twenty numerals "I" to "XX", in order, that no name equals exactly (case
// and blanks count: "i" and "I " leave "I" free); "XXI" when all twenty are taken.
QString next_roman_name(const QStringList& names);

// Names new groups one after another: each name taken counts as used for the next. Gives the
// names that reading the stored groups again before every insert would give, as long as only
// this namer stores groups meanwhile.
class RomanNamer {
public:
    explicit RomanNamer(const QStringList& stored_names);
    QString take();

private:
    QSet<QString> used_;
};

// Splits the entries, in their order, into groups without a repeated age-group number and of
// at most 8 entries: an entry whose age group the open group already holds starts a new group.
// Gender does not count and nothing is sorted.
std::vector<StartGroupEntries>
distribute_participants_no_duplicate_age_groups(const StartGroupEntries& entries);

// The age/gender labels of start-group entries, such as 21М: the description of the control
// time for the entry's age group and gender, or the age-group number when there is none,
// followed by the gender's first character. Looked up in the store on first use and kept for
// the life of the object (one display or export). A failed look-up throws std::runtime_error
// with the store's error text: an unreadable control time is never shown as a missing one.
class AgeGenderLabels {
public:
    explicit AgeGenderLabels(DatabaseManager& db);

    // The age label alone ("21", or the number as text when no control time has that key).
    QString age_label(int age_group, const QString& gender);
    QString label(const StartGroupParticipant& entry);

private:
    DatabaseManager& db_;
    std::map<std::pair<int, QString>, QString> cache_;
};

// The first character of a text counted as a code point (a letter outside the basic plane is
// kept whole); empty for an empty text.
QString first_code_point(const QString& text);

// "label(count)" for each distinct label of the entries, sorted by label text and joined with
// ", ", such as "21М(2), 35Ж(1)".
QString get_age_gender_composition(const StartGroupEntries& entries, AgeGenderLabels& labels);

// What one run of the automatic grouping did.
struct AutoGroupingResult {
    // No participant is registered: nothing was stored.
    bool no_participants = false;
    int groups_formed = 0;
    int groups_stored = 0;
    // A failed read of the participants or of the stored groups, which stored nothing, or the
    // first failed insert, which stopped the run; the groups stored before it stay.
    std::optional<QString> error;
};

// The automatic grouping: every registered participant, in the store's order, split into
// groups; each group stored under the next free numeral with its start time from the control
// start time (as typed) and the interval.
AutoGroupingResult run_auto_grouping(DatabaseManager& db, const QString& control_start_time,
                                     int interval_seconds);

} // namespace tarvik
