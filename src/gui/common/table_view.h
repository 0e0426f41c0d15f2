#pragma once

#include "gui/common/column_fit.h"

#include <QAbstractItemView>
#include <QString>
#include <QTableView>
#include <vector>

namespace tarvik {

class TableModel;

// The one table view of the screens: whole rows selected, rows of one height, no row numbers.
//
// Height: a view fills the height its frame gives it. Its visible rows are the least it shows
// where the window has room; in a smaller window it gives way, down to three rows, before
// anything else of the page is squeezed.
//
// Widths (see fitted_column_widths): a whole column (places, numbers, times, statuses) is as
// wide as its header and its widest cell, so neither is cut (unless its headers elide first, see
// FitOrder); a text column starts at the model's width for it and widens to its cells up to twice
// that width. Where the view is too narrow, the text columns give way down to a few characters
// and their headers elide, then the view scrolls sideways; spare width goes to the columns that
// cut a cell. A status past its limit elides until the view has room for it (see FitOrder).
// Resting the pointer on a cut cell or header shows its whole text.
// The columns are fitted again whenever the model is reset or the view changes width.
class TableView : public QTableView {
    Q_OBJECT
public:
    TableView(QWidget* parent, const QString& accessible_name,
              QAbstractItemView::SelectionMode selection = QAbstractItemView::SingleSelection);

    // Shows the model and fits its columns.
    void set_table_model(TableModel* model);

    // Rows whose cells from a column on read as one cell (a section's heading): each gives its
    // row and that first column. A model reset drops them.
    struct RowSpan {
        int row = 0;
        int first_column = 0;
    };
    void span_rows(const std::vector<RowSpan>& spans);

    // The rows the view shows where the window has room.
    void set_visible_rows(int rows);
    int visible_rows() const { return visible_rows_; }
    int row_height() const;
    // A view that holds at its visible rows instead of growing with its frame (a panel of a few
    // rows under a form); it still gives way to a smaller window.
    void set_holds_height(bool holds);
    // Spreads width the columns leave over them, in proportion to their widths.
    void set_columns_fill_width(bool fill);
    // Which columns widen first once each keeps its least (see FitOrder); texts unless set.
    void set_fit_order(FitOrder order);
    FitOrder fit_order() const { return fit_order_; }

    // What the columns ask for, as last measured; and what the view takes beside its columns
    // (its frame and a vertical scroll bar).
    const std::vector<ColumnNeed>& column_needs() const { return needs_; }
    int width_beside_columns() const;

    // What resting the pointer on the cell shows: the model's tooltip, else the whole text of a
    // cell too long for its column; empty for a cell that shows whole.
    QString cell_tool_tip(const QModelIndex& index) const;
    // The whole header text of a column too narrow for it, else empty.
    QString header_tool_tip(int column) const;

    // Selected rows, top to bottom in display order.
    std::vector<int> selected_rows() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The columns were measured again (a model reset, a change of font).
    void column_needs_changed();

protected:
    bool viewportEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refit_columns();
    void drop_spans();
    void measure_columns();
    void apply_column_widths();
    int height_for_rows(int rows) const;
    void update_height_limits();

    int visible_rows_ = 0;
    bool holds_height_ = false;
    bool fill_width_ = false;
    FitOrder fit_order_ = FitOrder::TextsFirst;
    std::vector<ColumnNeed> needs_;
    // The first spanned column of each row (-1 for none); empty while no row has a span.
    std::vector<int> span_from_;
    QMetaObject::Connection reset_connection_;
    int fitted_for_width_ = -1;
};

} // namespace tarvik
