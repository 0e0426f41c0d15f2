#pragma once

#include "classification/classification_data.h"
#include "gui/common/table_model.h"

namespace tarvik {

// The classification screen's results table: participant lines, and in the by-settlement mode
// the section header and team-stats lines with their looks. A participant line's identity is
// its result index; the other lines have none.
class ResultsTableModel final : public RowTableModel<ResultLine> {
public:
    explicit ResultsTableModel(QObject* parent = nullptr);

protected:
    QString cell_of(const ResultLine& line, int column) const override;
    QVariant identity_of(const ResultLine& line) const override;
    RowLook look_of(const ResultLine& line) const override;
};

} // namespace tarvik
