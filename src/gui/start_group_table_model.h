#pragma once

#include "gui/table_model.h"
#include "start_groups/stored_start_group.h"

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace tarvik {

class AgeGenderLabels;

// One line of the start-group table: a group's first line (carrying the group's id), a further
// participant of the group, or the single line of a group without participants.
struct StartTableRow {
    enum class Kind { GroupFirst, Participant, EmptyGroup };
    Kind kind = Kind::GroupFirst;
    std::int64_t group_id = 0;
    std::array<QString, 9> cells;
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
    static std::vector<StartTableRow> rows_of(const std::vector<StoredStartGroup>& groups,
                                              AgeGenderLabels& labels);

    // The group id of a line that carries one (a first line), else nothing.
    std::optional<std::int64_t> group_of(int row) const;

protected:
    QString cell_of(const StartTableRow& row, int column) const override;
    QVariant identity_of(const StartTableRow& row) const override;
    RowLook look_of(const StartTableRow& row) const override;
};

} // namespace tarvik
