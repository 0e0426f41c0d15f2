#include "gui/column_fit.h"

#include "gui/table_view.h"

#include <QAbstractItemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QSet>
#include <algorithm>

namespace tarvik {

namespace {

// Room for the cell's margins and a header's sort indicator space.
constexpr int kPadding = 18;

} // namespace

void widen_columns_to_fit(TableView* view, const std::vector<int>& content_columns) {
    const QAbstractItemModel* model = view->model();
    if (model == nullptr) {
        return;
    }
    const QFontMetrics header_metrics(view->horizontalHeader()->font());
    const QFontMetrics cell_metrics(view->font());
    for (int column = 0; column < model->columnCount(); ++column) {
        const QString header = model->headerData(column, Qt::Horizontal).toString();
        int width = header_metrics.horizontalAdvance(header) + kPadding;
        if (std::find(content_columns.begin(), content_columns.end(), column) !=
            content_columns.end()) {
            // No character is wider than maxWidth, so a text that fits even at that width
            // needs no measuring; repeated texts (settlements) are measured once.
            const int widest_character = std::max(cell_metrics.maxWidth(), 1);
            QSet<QString> measured;
            for (int row = 0; row < model->rowCount(); ++row) {
                const QString text = model->index(row, column).data().toString();
                if (text.size() * widest_character + kPadding <= width || measured.contains(text)) {
                    continue;
                }
                measured.insert(text);
                width = std::max(width, cell_metrics.horizontalAdvance(text) + kPadding);
            }
        }
        if (width > view->columnWidth(column)) {
            view->setColumnWidth(column, width);
        }
    }
}

} // namespace tarvik
