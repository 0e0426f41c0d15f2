#include "gui/common/table_splitter.h"

#include "gui/common/column_fit.h"
#include "gui/common/table_view.h"

#include <QLayout>
#include <cmath>

namespace tarvik {

TableSplitter::TableSplitter(QWidget* parent) : QSplitter(Qt::Horizontal, parent) {
    setChildrenCollapsible(false);
    // Only the operator's drag moves the divider: setSizes does not report here.
    connect(this, &QSplitter::splitterMoved, this, &TableSplitter::keep_operator_share);
}

void TableSplitter::add_part(QWidget* part, TableView* table) {
    addWidget(part);
    tables_.push_back(table);
    connect(table, &TableView::column_needs_changed, this, &TableSplitter::share_width);
}

int TableSplitter::width_beside(std::size_t index) const {
    const TableView* table = tables_[index];
    int beside = table->width_beside_columns();
    for (const QWidget* parent = table->parentWidget(); parent != nullptr && parent != this;
         parent = parent->parentWidget()) {
        const QMargins own = parent->contentsMargins();
        beside += own.left() + own.right();
        if (parent->layout() != nullptr) {
            const QMargins layout = parent->layout()->contentsMargins();
            beside += layout.left() + layout.right();
        }
    }
    return beside;
}

void TableSplitter::resizeEvent(QResizeEvent* event) {
    QSplitter::resizeEvent(event);
    share_width();
}

void TableSplitter::keep_operator_share() {
    const QList<int> parts = sizes();
    const int total = parts.value(0) + parts.value(1);
    if (total > 0) {
        operator_share_ = static_cast<double>(parts.value(0)) / total;
    }
}

void TableSplitter::share_width() {
    if (tables_.size() != 2) {
        return;
    }
    const int available = width() - handleWidth();
    int first = 0;
    if (operator_share_) {
        first = static_cast<int>(std::lround(*operator_share_ * available));
    } else {
        ColumnTotals parts[2];
        for (std::size_t index = 0; index < 2; ++index) {
            parts[index] =
                column_totals(tables_[index]->column_needs(), tables_[index]->fit_order());
            const int beside = width_beside(index);
            parts[index].least += beside;
            parts[index].given += beside;
            parts[index].natural += beside;
        }
        first = leading_part_width(parts[0], parts[1], available);
    }
    setSizes({first, available - first});
}

} // namespace tarvik
