#pragma once

#include "gui/common/table_model.h"
#include "start_groups/stored_start_group.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tarvik {

class AgeGenderLabels;

// One line of the start-group table: a group's first line (carrying the group's id), a further
// participant of the group, or the single line of a group without participants.
// The texts are made when the view asks for them, so a refresh of thousands of lines builds
// only these small records.
struct StartTableRow {
    enum class Kind { GroupFirst, Participant, EmptyGroup };
    Kind kind = Kind::GroupFirst;
    std::shared_ptr<const StoredStartGroup> group;
    // The entry's position in the group; unused for a group without participants.
    int entry = 0;
    QString age_gender;
};

// The start-group table: every group as a block of lines, its participants in the group's order.
class StartGroupTableModel : public RowTableModel<StartTableRow> {
    Q_OBJECT
public:
    enum Column {
        IdColumn,
        GroupColumn,
        StartTimeColumn,
        PositionColumn,
        NameColumn,
        StartNumberColumn,
        SettlementColumn,
        AgeGenderColumn,
        CreatedColumn,
    };

    explicit StartGroupTableModel(QObject* parent = nullptr);

    // The lines of the groups, in their order. A group whose participants cannot be read shows
    // its first line only.
    static std::vector<StartTableRow> rows_of(std::vector<StoredStartGroup> groups,
                                              AgeGenderLabels& labels);

    // The group id of a line that carries one (a first line), else nothing.
    std::optional<std::int64_t> group_of(int row) const;
    // The group name a line shows (empty on further lines).
    QString text(int row, Column column) const { return cell_of(this->row(row), column); }

protected:
    QString cell_of(const StartTableRow& row, int column) const override;
    QVariant identity_of(const StartTableRow& row) const override;
    RowLook look_of(const StartTableRow& row) const override;
};

} // namespace tarvik
