/*
 * Builds the lines of the start-group table from stored groups and produces each cell's text only
 * when the view asks for it. rows_of turns every group into a block of lines: a first line and one
 * line per further participant, or one line for a group with no participants. All lines of a block
 * point to one shared copy of the group, so each line holds only its kind, its entry index and a
 * precomputed age/gender label. cell_of, identity_of, group_of and look_of then tell lines that
 * carry the group apart from plain participant lines.
 */
#include "gui/start/start_group_table_model.h"

#include "start_groups/start_allocation.h"

#include <algorithm>

namespace tarvik {

namespace {

// The nine specs follow the order of the Column enum, which cell_of uses as column indices, so a
// column added here needs its enum value at the same place.
std::vector<ColumnSpec> start_columns() {
    return {ColumnSpec::whole(QStringLiteral("ID"), 40),
            ColumnSpec::text(QStringLiteral("Група №"), 60),
            ColumnSpec::whole(QStringLiteral("Старт време"), 80),
            ColumnSpec::whole(QStringLiteral("№"), 30),
            ColumnSpec::text(QStringLiteral("Име и фамилия"), 200),
            ColumnSpec::whole(QStringLiteral("Стартов №"), 70),
            ColumnSpec::text(QStringLiteral("Населено място"), 120),
            ColumnSpec::whole(QStringLiteral("Възраст/Пол"), 70),
            ColumnSpec::whole(QStringLiteral("Създадена"), 120)};
}

} // namespace

StartGroupTableModel::StartGroupTableModel(QObject* parent)
    : RowTableModel<StartTableRow>(start_columns(), parent) {}

std::vector<StartTableRow> StartGroupTableModel::rows_of(std::vector<StoredStartGroup> groups,
                                                         AgeGenderLabels& labels) {
    // Counted first so the vector is reserved once; a group without participants still takes one
    // line, e.g. groups of 3, 0 and 2 participants give 3 + 1 + 2 = 6 lines.
    std::size_t lines = 0;
    for (const StoredStartGroup& group : groups) {
        lines += std::max<std::size_t>(group.participants.size(), 1);
    }
    std::vector<StartTableRow> rows;
    rows.reserve(lines);
    for (StoredStartGroup& stored : groups) {
        // The groups arrive by value, so each one is moved into a single shared const object that
        // all of its lines point to; `stored` is left moved-from.
        const auto group = std::make_shared<const StoredStartGroup>(std::move(stored));
        if (group->participants.empty()) {
            rows.push_back({StartTableRow::Kind::EmptyGroup, group, 0, QString()});
            continue;
        }
        for (std::size_t i = 0; i < group->participants.size(); ++i) {
            // The first participant's line carries the group, the rest are plain participant
            // lines; the age/gender label is taken now, while `labels` is at hand, and every other
            // text waits for cell_of.
            rows.push_back(
                {i == 0 ? StartTableRow::Kind::GroupFirst : StartTableRow::Kind::Participant, group,
                 static_cast<int>(i), labels.label(group->participants[i])});
        }
    }
    return rows;
}

std::optional<std::int64_t> StartGroupTableModel::group_of(int row) const {
    // An index outside the table gives nothing instead of reaching for a missing line.
    if (row < 0 || row >= row_count()) {
        return std::nullopt;
    }
    const StartTableRow& line = this->row(row);
    // Both first lines and empty-group lines carry the group id; only further participant lines do
    // not.
    if (line.kind == StartTableRow::Kind::Participant) {
        return std::nullopt;
    }
    return line.group->id;
}

QString StartGroupTableModel::cell_of(const StartTableRow& row, int column) const {
    const StoredStartGroup& group = *row.group;
    const bool carries_group = row.kind != StartTableRow::Kind::Participant;
    switch (column) {
    case IdColumn:
        return carries_group ? QString::number(group.id) : QString();
    case GroupColumn:
        return carries_group ? group.group_name : QString();
    case StartTimeColumn:
        return carries_group ? group.start_time : QString();
    case CreatedColumn:
        return carries_group ? group.created_at : QString();
    default:
        break;
    }
    // An empty group's single line has no entry to show, so only the name column gets a notice,
    // and that notice depends on whether the group's participants could be read.
    if (row.kind == StartTableRow::Kind::EmptyGroup) {
        if (column != NameColumn) {
            return {};
        }
        if (group.readable) {
            return QStringLiteral("Няма участници");
        }
        return unreadable_participants_notice();
    }
    // Safe to index because rows_of took `entry` from the loop over this same shared group's
    // participants.
    const StartGroupParticipant& entry = group.participants[static_cast<std::size_t>(row.entry)];
    switch (column) {
    case PositionColumn:
        // Shown 1-based: entry 0 reads as position 1.
        return QString::number(row.entry + 1);
    case NameColumn:
        return entry.name + QLatin1Char(' ') + entry.family;
    case StartNumberColumn:
        return entry.start_number ? QString::number(*entry.start_number) : QStringLiteral("--");
    case SettlementColumn:
        return entry.settlement;
    // Every column not handled above ends up here, which in the enum leaves only AgeGenderColumn.
    default: // AgeGenderColumn
        return row.age_gender;
    }
}

// Only lines that carry a group get an identity, the group id as qlonglong; participant lines give
// an empty QVariant.
QVariant StartGroupTableModel::identity_of(const StartTableRow& row) const {
    if (row.kind == StartTableRow::Kind::Participant) {
        return {};
    }
    return QVariant::fromValue<qlonglong>(row.group->id);
}

RowLook StartGroupTableModel::look_of(const StartTableRow& row) const {
    RowLook look;
    // Participant lines are light grey and group lines white, so each block's start stands out.
    look.background =
        row.kind == StartTableRow::Kind::Participant ? QColor(0xf0, 0xf0, 0xf0) : QColor(Qt::white);
    return look;
}

} // namespace tarvik
