#pragma once

#include "database/db_row.h"
#include "start_groups/start_group_participant.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace tarvik {

// A start group as the store lists it, with its participants read. A group whose participants
// text cannot be read (a restored or foreign database) is kept with `readable` false, no
// entries and the reason in `problem`: it is listed, but nothing may rewrite its array.
struct StoredStartGroup {
    std::int64_t id = 0;
    QString group_name;
    QString start_time;
    // From get_start_group only; the list query does not carry it.
    QString control_start_time;
    QString created_at;
    StartGroupEntries participants;
    bool readable = true;
    QString problem;

    // From a map of get_all_start_groups (id, group_name, start_time, participants, created_at).
    static StoredStartGroup from_list_row(const DbRow& row);
    // From the row of get_start_group (group_name, start_time, control_start_time, participants).
    static StoredStartGroup from_group_row(std::int64_t id, const DbRow& row);
    // Every group of the list in its order; prints a console line for each unreadable one.
    static std::vector<StoredStartGroup> from_list(const DbRows& rows);
};

// What the screen and the start lists show in place of an unreadable group's participants.
QString unreadable_participants_notice();

// The console line that names an unreadable group.
QString unreadable_group_line(const StoredStartGroup& group);

} // namespace tarvik
