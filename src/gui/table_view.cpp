#include "gui/table_view.h"

#include "gui/table_model.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <algorithm>

namespace tarvik {

TableView::TableView(QWidget* parent, const QString& accessible_name,
                     QAbstractItemView::SelectionMode selection)
    : QTableView(parent) {
    setAccessibleName(accessible_name);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(selection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setShowGrid(false);
    setAlternatingRowColors(false);
    verticalHeader()->hide();
    // One fixed row height keeps big tables fast: the view never measures rows.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
}

void TableView::set_table_model(TableModel* model) {
    setModel(model);
    apply_column_widths();
}

void TableView::apply_column_widths() {
    const auto* table = qobject_cast<const TableModel*>(model());
    if (table == nullptr) {
        return;
    }
    const auto& columns = table->columns();
    for (std::size_t column = 0; column < columns.size(); ++column) {
        setColumnWidth(static_cast<int>(column), columns[column].width);
    }
}

int TableView::row_height() const {
    return verticalHeader()->defaultSectionSize();
}

void TableView::set_visible_rows(int rows) {
    visible_rows_ = std::max(rows, 1);
    const int header = horizontalHeader()->sizeHint().height();
    const int frame = 2 * frameWidth();
    const int scroll_bar = horizontalScrollBar()->sizeHint().height();
    const int height = header + visible_rows_ * row_height() + frame + scroll_bar;
    if (!flexible_height_) {
        setFixedHeight(height);
        return;
    }
    setMinimumHeight(header + std::min(visible_rows_, 3) * row_height() + frame + scroll_bar);
    setMaximumHeight(height);
}

void TableView::set_flexible_height(bool flexible) {
    flexible_height_ = flexible;
    if (visible_rows_ > 0) {
        set_visible_rows(visible_rows_);
    }
}

std::vector<int> TableView::selected_rows() const {
    std::vector<int> rows;
    if (selectionModel() == nullptr) {
        return rows;
    }
    for (const QModelIndex& index : selectionModel()->selectedRows()) {
        rows.push_back(index.row());
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

} // namespace tarvik
