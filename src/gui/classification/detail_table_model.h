#pragma once

#include "gui/common/table_model.h"

#include <array>

namespace tarvik {

// One line of the time-detail window's check-in table: its six cells and its position.
struct DetailLine {
    std::array<QString, 6> cells;
    int index = 0;
};

// The time-detail window's check-in table; a line's identity is its position.
class DetailTableModel final : public RowTableModel<DetailLine> {
public:
    explicit DetailTableModel(QObject* parent = nullptr);

protected:
    QString cell_of(const DetailLine& line, int column) const override;
    QVariant identity_of(const DetailLine& line) const override;
};

} // namespace tarvik
