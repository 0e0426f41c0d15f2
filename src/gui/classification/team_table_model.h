#pragma once

#include "classification/classification_data.h"
#include "gui/common/table_model.h"

namespace tarvik {

// The classification screen's team-statistics table, every cell centred; a line's identity is
// its settlement.
class TeamTableModel final : public RowTableModel<TeamLine> {
public:
    explicit TeamTableModel(QObject* parent = nullptr);

protected:
    QString cell_of(const TeamLine& line, int column) const override;
    QVariant identity_of(const TeamLine& line) const override;
    Qt::Alignment cell_alignment(int column) const override;
};

} // namespace tarvik
