#pragma once

#include <QAbstractItemView>
#include <QString>
#include <QTableView>
#include <vector>

namespace tarvik {

class TableModel;

// The one table view of the screens: whole rows selected, rows of one height, no row numbers,
// the model's initial column widths, and a height given as a number of visible rows.
class TableView : public QTableView {
    Q_OBJECT
public:
    TableView(QWidget* parent, const QString& accessible_name,
              QAbstractItemView::SelectionMode selection = QAbstractItemView::SingleSelection);

    // Shows the model and applies its column widths.
    void set_table_model(TableModel* model);
    void apply_column_widths();

    // Sizes the view to show this many rows below its header.
    void set_visible_rows(int rows);
    int visible_rows() const { return visible_rows_; }
    int row_height() const;
    // A flexible view shows at most its visible rows and gives way to a smaller window, down to
    // three rows, instead of holding its height (a page's one big table).
    void set_flexible_height(bool flexible);

    // Selected rows, top to bottom in display order.
    std::vector<int> selected_rows() const;

private:
    int visible_rows_ = 0;
    bool flexible_height_ = false;
};

} // namespace tarvik
