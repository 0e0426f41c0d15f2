/*
 * Forms start groups from registered participants and labels them. The split walks entries in
 * order and closes a group at 8 entries or on a repeated age group. RomanNamer hands out free
 * numerals one at a time, and AgeGenderLabels caches store look-ups for composition texts.
 * run_auto_grouping reads users, splits them, computes start times, reads stored group names once,
 * and then inserts the groups in order, stopping at the first failed insert.
 */
#include "start_groups/start_allocation.h"

#include "config.h"
#include "database/db_manager.h"
#include "utils/time_utils.h"

#include <algorithm>

namespace tarvik {

namespace {

constexpr int kMaxGroupSize = 8;
const QString kFallbackName = QStringLiteral("XXI");

} // namespace

QString next_roman_name(const QStringList& names) {
    return RomanNamer(names).take();
}

RomanNamer::RomanNamer(const QStringList& stored_names)
    : used_(stored_names.begin(), stored_names.end()) {}

// Numerals are tried in Config::ROMAN_NUMERALS order, and exact matches only count as used. The
// fallback is not recorded, so every call after the numerals run out returns it again.
QString RomanNamer::take() {
    for (const QString& numeral : Config::ROMAN_NUMERALS) {
        if (!used_.contains(numeral)) {
            used_.insert(numeral);
            return numeral;
        }
    }
    return kFallbackName;
}

// Ages 21, 35, 21, 40 give [21, 35] and [21, 40]. Nine distinct ages give a group of 8 and a group
// of 1. An empty input gives no groups.
std::vector<StartGroupEntries>
distribute_participants_no_duplicate_age_groups(const StartGroupEntries& entries) {
    std::vector<StartGroupEntries> groups;
    StartGroupEntries open;
    QSet<int> ages;
    const auto close_open = [&] {
        groups.push_back(std::move(open));
        // Reassigned explicitly because a moved-from vector is not guaranteed empty.
        open = {};
        ages.clear();
    };
    for (const StartGroupParticipant& entry : entries) {
        if (!open.empty() && ages.contains(entry.age_group)) {
            close_open();
        }
        open.push_back(entry);
        ages.insert(entry.age_group);
        if (static_cast<int>(open.size()) >= kMaxGroupSize) {
            close_open();
        }
    }
    if (!open.empty()) {
        close_open();
    }
    return groups;
}

AgeGenderLabels::AgeGenderLabels(DatabaseManager& db) : db_(db) {}

// The key holds both age group and gender; column 1 of the control-time row is the text. Missing
// rows are cached as the number, while a failed read throws before emplace, so failures are never
// cached.
QString AgeGenderLabels::age_label(int age_group, const QString& gender) {
    const auto key = std::make_pair(age_group, gender);
    const auto found = cache_.find(key);
    if (found != cache_.end()) {
        return found->second;
    }
    const std::optional<DbRow> row = db_.read_control_time(age_group, gender).value_or_throw();
    const QString text = row ? (*row)[1].to_text() : QString::number(age_group);
    cache_.emplace(key, text);
    return text;
}

QString AgeGenderLabels::label(const StartGroupParticipant& entry) {
    return age_label(entry.age_group, entry.gender) + first_code_point(entry.gender);
}

QString first_code_point(const QString& text) {
    if (text.isEmpty()) {
        return {};
    }
    // A pair such as a letter outside the basic plane keeps both UTF-16 units; a lone high
    // surrogate yields just that one unit.
    const bool pair =
        text.size() > 1 && text.at(0).isHighSurrogate() && text.at(1).isLowSurrogate();
    return text.left(pair ? 2 : 1);
}

QString get_age_gender_composition(const StartGroupEntries& entries, AgeGenderLabels& labels) {
    // std::map orders labels by QString comparison, which sets the part order and merges equal
    // labels.
    std::map<QString, int> counts;
    for (const StartGroupParticipant& entry : entries) {
        ++counts[labels.label(entry)];
    }
    QStringList parts;
    for (const auto& [label, count] : counts) {
        parts.append(QStringLiteral("%1(%2)").arg(label).arg(count));
    }
    return parts.join(QStringLiteral(", "));
}

AutoGroupingResult run_auto_grouping(DatabaseManager& db, const QString& control_start_time,
                                     int interval_seconds) {
    AutoGroupingResult result;
    // A failed read is never taken for no participants or no groups: nothing is stored.
    const ReadResult<DbRows> users = db.read_all_users();
    if (!users) {
        result.error = users.error;
        return result;
    }
    StartGroupEntries entries;
    for (const DbRow& user : users.value) {
        entries.push_back(StartGroupParticipant::from_user(user));
    }
    if (entries.empty()) {
        result.no_participants = true;
        return result;
    }
    const std::vector<StartGroupEntries> groups =
        distribute_participants_no_duplicate_age_groups(entries);
    // Set before the stored-groups read, so it is reported even when that read fails.
    result.groups_formed = static_cast<int>(groups.size());
    const QStringList times = TimeUtils::calculate_start_times(control_start_time, interval_seconds,
                                                               result.groups_formed);

    const ReadResult<DbRows> stored = db.read_all_start_groups();
    if (!stored) {
        result.error = stored.error;
        return result;
    }
    QStringList stored_names;
    for (const DbRow& group : stored.value) {
        stored_names.append(group.value(QStringLiteral("group_name")).to_text());
    }
    // Seeded from a single read; each take marks its numeral used, so consecutive inserts get
    // distinct names.
    RomanNamer namer(stored_names);
    for (std::size_t k = 0; k < groups.size(); ++k) {
        const WriteResult inserted =
            db.add_start_group(namer.take(), times.value(static_cast<int>(k)), control_start_time,
                               participants_to_json(groups[k]));
        if (!inserted.ok) {
            result.error = inserted.error;
            return result;
        }
        ++result.groups_stored;
    }
    return result;
}

} // namespace tarvik
