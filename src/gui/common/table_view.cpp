/*
 * Sets up the screens' shared table view and keeps its columns and height in step with its model,
 * fonts and width. Fitting has two steps: measure_columns asks column_needs for each column's
 * needs from the fonts and span_from_, then apply_column_widths lays those needs over the viewport
 * width through fitted_column_widths. A model reset or a font change runs both steps, while a
 * change of width runs only the second. Height comes from visible_rows_ and holds_height_ through
 * height_for_rows.
 */
#include "gui/common/table_view.h"

#include "gui/common/table_header.h"
#include "gui/common/table_model.h"
#include "gui/common/whole_text_tip.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>

namespace tarvik {

namespace {

// However small the window, a table keeps this many rows in sight before the page scrolls.
constexpr int kLeastRows = 3;

} // namespace

TableView::TableView(QWidget* parent, const QString& accessible_name,
                     QAbstractItemView::SelectionMode selection)
    : QTableView(parent) {
    setHorizontalHeader(new TableHeader(this));
    setAccessibleName(accessible_name);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(selection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setShowGrid(false);
    setAlternatingRowColors(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    verticalHeader()->hide();
    // One fixed row height keeps big tables fast: the view never measures rows.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Every row takes the font's height plus 8 px, e.g. 24 px for a 16 px font; row_height and
    // height_for_rows read this value back.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    horizontalHeader()->viewport()->installEventFilter(this);
}

void TableView::set_table_model(TableModel* model) {
    // Drops the reset hook of any model shown before, so its later resets no longer refit this
    // view.
    disconnect(reset_connection_);
    setModel(model);
    reset_connection_ = connect(model, &QAbstractItemModel::modelReset, this, [this] {
        drop_spans();
        refit_columns();
    });
    // Setting a model emits no reset of it, so the previous model's spans are dropped and the
    // columns fitted here once.
    drop_spans();
    refit_columns();
}

void TableView::span_rows(const std::vector<RowSpan>& spans) {
    // Every call replaces the whole set of spans; an empty list, or no model, leaves the view with
    // none.
    drop_spans();
    if (model() == nullptr || spans.empty()) {
        return;
    }
    const int rows = model()->rowCount();
    const int columns = model()->columnCount();
    span_from_.assign(static_cast<std::size_t>(rows), -1);
    for (const RowSpan& span : spans) {
        // A span holds two cells at least.
        if (span.row >= 0 && span.row < rows && span.first_column >= 0 &&
            span.first_column < columns - 1) {
            // With 5 columns, first_column 3 spans columns 3 and 4; first_column 4 would span a
            // single cell and is skipped, as are rows or columns outside the model.
            setSpan(span.row, span.first_column, 1, columns - span.first_column);
            span_from_[static_cast<std::size_t>(span.row)] = span.first_column;
        }
    }
    // The cells under a span no longer ask for width of their own.
    refit_columns();
}

void TableView::drop_spans() {
    // span_from_ is filled only by span_rows, so while it is empty no span set through span_rows
    // exists and clearSpans is skipped.
    if (!span_from_.empty()) {
        clearSpans();
        span_from_.clear();
    }
}

void TableView::refit_columns() {
    measure_columns();
    apply_column_widths();
}

void TableView::measure_columns() {
    const auto* table = qobject_cast<const TableModel*>(model());
    if (table == nullptr) {
        needs_.clear();
        return;
    }
    needs_ = tarvik::column_needs(*table, horizontalHeader()->font(), font(), span_from_);
    emit column_needs_changed();
}

void TableView::apply_column_widths() {
    // A view not yet shown has no width of its own: its columns take their natural widths until
    // it shows.
    const bool shown = isVisible();
    const int available = shown ? viewport()->width() : column_totals(needs_).natural;
    // Filling is off too while hidden, whatever set_columns_fill_width chose.
    const std::vector<int> widths =
        fitted_column_widths(needs_, available, fill_width_ && shown, fit_order_);
    for (std::size_t column = 0; column < widths.size(); ++column) {
        setColumnWidth(static_cast<int>(column), widths[column]);
    }
    // -1 while hidden: a viewport width is never negative, so the first Resize or Show after this
    // always refits.
    fitted_for_width_ = shown ? available : -1;
}

int TableView::width_beside_columns() const {
    return 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
}

bool TableView::viewportEvent(QEvent* event) {
    // Only a Resize or Show at a width other than the last fitted one refits, and only the layout
    // step runs: the needs stay as measured.
    if ((event->type() == QEvent::Resize || event->type() == QEvent::Show) &&
        viewport()->width() != fitted_for_width_) {
        apply_column_widths();
    }
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(help->pos());
        show_whole_text_tip(help, viewport(), cell_tool_tip(index), visualRect(index));
        // Every tooltip over the cells is answered here, so the base class never shows its own; an
        // empty text hides any tip shown.
        return true;
    }
    return QTableView::viewportEvent(event);
}

void TableView::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // The needs depend on the fonts, so a font change measures again instead of only laying
        // out.
        refit_columns();
    }
}

QString TableView::cell_tool_tip(const QModelIndex& index) const {
    if (!index.isValid()) {
        return {};
    }
    const QString own = index.data(Qt::ToolTipRole).toString();
    if (!own.isEmpty()) {
        return own;
    }
    const QString text = index.data().toString();
    QFont cell_font = font();
    if (const QVariant row_font = index.data(Qt::FontRole); row_font.isValid()) {
        cell_font = row_font.value<QFont>().resolve(cell_font);
    }
    // The delegate leaves this margin on either side of a cell's text.
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    // With a margin of 3 and a 100 px column the room is 94 px: a text 95 px wide gets a tip, one
    // 94 px wide gets none.
    const int room = columnWidth(index.column()) - 2 * margin;
    return QFontMetrics(cell_font).horizontalAdvance(text) > room ? text : QString();
}

QString TableView::header_tool_tip(int column) const {
    if (model() == nullptr || column < 0) {
        return {};
    }
    const QString text = model()->headerData(column, Qt::Horizontal).toString();
    const int needed = horizontalHeader()->fontMetrics().horizontalAdvance(text) + kHeaderPadding;
    return needed > columnWidth(column) ? text : QString();
}

bool TableView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == horizontalHeader()->viewport() && event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        // logicalIndexAt gives -1 beyond the last section, where header_tool_tip returns empty and
        // any tip is hidden.
        show_whole_text_tip(help, horizontalHeader(),
                            header_tool_tip(horizontalHeader()->logicalIndexAt(help->pos())));
        return true;
    }
    return QTableView::eventFilter(watched, event);
}

int TableView::row_height() const {
    return verticalHeader()->defaultSectionSize();
}

int TableView::height_for_rows(int rows) const {
    const int header = horizontalHeader()->sizeHint().height();
    const int frame = 2 * frameWidth();
    const int scroll_bar = horizontalScrollBar()->sizeHint().height();
    // E.g. a 30 px header, 4 rows of 24 px, a 2 px frame and a 16 px scroll bar give 30 + 96 + 2 +
    // 16 = 144 px; the horizontal bar is counted even when it is hidden.
    return header + rows * row_height() + frame + scroll_bar;
}

void TableView::update_height_limits() {
    // The cap applies only while holding with a row count set; otherwise any earlier cap is
    // lifted. updateGeometry makes the layout read the new hints.
    setMaximumHeight(holds_height_ && visible_rows_ > 0 ? height_for_rows(visible_rows_)
                                                        : QWIDGETSIZE_MAX);
    updateGeometry();
}

void TableView::set_visible_rows(int rows) {
    // Zero or negative counts become 1, so once set, the hints always use at least one row.
    visible_rows_ = std::max(rows, 1);
    update_height_limits();
}

void TableView::set_holds_height(bool holds) {
    holds_height_ = holds;
    update_height_limits();
}

void TableView::set_columns_fill_width(bool fill) {
    fill_width_ = fill;
    apply_column_widths();
}

void TableView::set_fit_order(FitOrder order) {
    if (order != fit_order_) {
        fit_order_ = order;
        apply_column_widths();
    }
}

QSize TableView::sizeHint() const {
    QSize hint = QTableView::sizeHint();
    if (visible_rows_ > 0) {
        hint.setHeight(height_for_rows(visible_rows_));
    }
    return hint;
}

QSize TableView::minimumSizeHint() const {
    QSize hint = QTableView::minimumSizeHint();
    if (visible_rows_ > 0) {
        // The minimum asks for at most kLeastRows rows: 12 visible rows give a 3-row minimum, 2
        // give 2.
        hint.setHeight(height_for_rows(std::min(visible_rows_, kLeastRows)));
    }
    return hint;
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
