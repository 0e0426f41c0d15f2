#pragma once

#include "database/db_row.h"
#include "gui/common/table_model.h"

#include <functional>
#include <vector>

namespace tarvik {

// A table over rows as the store gives them (maps with an `id` column), such as the routes,
// control times and settlements of the settings page. The screen says what each cell shows; the
// row's identity is its `id`.
class StoreRowsModel : public RowTableModel<DbRow> {
public:
    using CellText = std::function<QString(const DbRow& row, int column)>;

    StoreRowsModel(std::vector<ColumnSpec> columns, CellText cell_text, QObject* parent = nullptr);

protected:
    QString cell_of(const DbRow& row, int column) const override;
    QVariant identity_of(const DbRow& row) const override;

private:
    CellText cell_text_;
};

} // namespace tarvik
