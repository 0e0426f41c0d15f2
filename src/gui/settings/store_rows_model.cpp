/*
 * Adapts rows read from the store to the shared row table model: each cell's text comes from the
 * function the screen supplies, and a row's identity is its id field as a variant.
 */
#include "gui/settings/store_rows_model.h"

namespace tarvik {

StoreRowsModel::StoreRowsModel(std::vector<ColumnSpec> columns, CellText cell_text, QObject* parent)
    : RowTableModel<DbRow>(std::move(columns), parent), cell_text_(std::move(cell_text)) {}

QString StoreRowsModel::cell_of(const DbRow& row, int column) const {
    return cell_text_(row, column);
}

QVariant StoreRowsModel::identity_of(const DbRow& row) const {
    return row.value(QStringLiteral("id")).to_variant();
}

} // namespace tarvik
