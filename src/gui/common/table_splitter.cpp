#include "gui/common/table_splitter.h"

#include "gui/common/column_fit.h"
#include "gui/common/table_view.h"

#include <QLayout>

namespace tarvik {

TableSplitter::TableSplitter(QWidget* parent) : QSplitter(Qt::Horizontal, parent) {
    setChildrenCollapsible(false);
}

void TableSplitter::add_part(QWidget* part, TableView* table) {
    addWidget(part);
    tables_.push_back(table);
    connect(table, &TableView::column_needs_changed, this, &TableSplitter::share_width);
}

int TableSplitter::width_beside(std::size_t index) const {
    int beside = 0;
    for (const QWidget* parent = tables_[index]->parentWidget();
         parent != nullptr && parent != this; parent = parent->parentWidget()) {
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

void TableSplitter::share_width() {
    std::vector<ColumnNeed> needs;
    int beside = handleWidth() * std::max(0, count() - 1);
    for (std::size_t index = 0; index < tables_.size(); ++index) {
        const std::vector<ColumnNeed>& columns = tables_[index]->column_needs();
        needs.insert(needs.end(), columns.begin(), columns.end());
        beside += width_beside(index) + tables_[index]->width_beside_columns();
    }
    const std::vector<int> widths = fitted_column_widths(needs, width() - beside, true);
    QList<int> sizes;
    std::size_t column = 0;
    for (std::size_t index = 0; index < tables_.size(); ++index) {
        int size = width_beside(index) + tables_[index]->width_beside_columns();
        for (std::size_t own = 0; own < tables_[index]->column_needs().size(); ++own) {
            size += widths[column++];
        }
        sizes.append(size);
    }
    setSizes(sizes);
}

} // namespace tarvik
