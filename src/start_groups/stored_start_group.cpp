/*
 * Builds StoredStartGroup values from store rows and reads each participants text. A parse failure
 * becomes an unreadable group instead of an exception, and from_list prints a console line naming
 * each such group.
 */
#include "start_groups/stored_start_group.h"

#include "base/console.h"
#include "base/error_text.h"

#include <stdexcept>

namespace tarvik {

namespace {

void read_participants(StoredStartGroup& group, const DbValue& participants) {
    try {
        group.participants = parse_participants(participants);
    } catch (const std::invalid_argument& error) {
        // Cleared so that an unreadable group always has no entries.
        group.participants.clear();
        group.readable = false;
        group.problem = error_text(error);
    }
}

} // namespace

StoredStartGroup StoredStartGroup::from_list_row(const DbRow& row) {
    StoredStartGroup group;
    // List rows carry their own id, while from_group_row takes the id from the caller because that
    // row is read without an id column.
    group.id = row.value(QStringLiteral("id")).to_int(0);
    group.group_name = row.value(QStringLiteral("group_name")).to_text();
    group.start_time = row.value(QStringLiteral("start_time")).to_text();
    group.created_at = row.value(QStringLiteral("created_at")).to_text();
    read_participants(group, row.value(QStringLiteral("participants")));
    return group;
}

StoredStartGroup StoredStartGroup::from_group_row(std::int64_t id, const DbRow& row) {
    StoredStartGroup group;
    group.id = id;
    group.group_name = row.value(QStringLiteral("group_name")).to_text();
    group.start_time = row.value(QStringLiteral("start_time")).to_text();
    group.control_start_time = row.value(QStringLiteral("control_start_time")).to_text();
    read_participants(group, row.value(QStringLiteral("participants")));
    return group;
}

std::vector<StoredStartGroup> StoredStartGroup::from_list(const DbRows& rows) {
    std::vector<StoredStartGroup> groups;
    groups.reserve(rows.size());
    for (const DbRow& row : rows) {
        groups.push_back(from_list_row(row));
        // back() is the group just pushed, so the console lines come out in list order, one for
        // each unreadable group.
        if (!groups.back().readable) {
            Console::print(unreadable_group_line(groups.back()));
        }
    }
    return groups;
}

QString unreadable_participants_notice() {
    return QStringLiteral(
        "⚠️ Списъкът с участници не може да бъде "
        "прочетен");
}

QString unreadable_group_line(const StoredStartGroup& group) {
    return QStringLiteral("⚠️ Стартова група '%1' (ID %2): "
                          "списъкът с участници не може да бъде прочетен (%3)")
        .arg(group.group_name, QString::number(group.id), group.problem);
}

} // namespace tarvik
