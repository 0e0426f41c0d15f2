#pragma once

#include <limits>
#include <vector>

class QFont;

namespace tarvik {

class TableModel;

// How a column meets a view too narrow for its texts.
enum class ColumnKind {
    // Places, start numbers, times, counts, age/gender labels, statuses: what the operator reads
    // first. The column is as wide as its widest cell (up to its limit, past which a cell
    // elides), so none of them is ever cut; its header elides first.
    Whole,
    // Names, settlements, device lists, start-finish texts: the column gives way to a narrow
    // view down to its least width (a few characters); longer cells elide.
    Text,
};

// What one column of a table asks for, in pixels: its kind, the width it is given, the widths
// its header text and its widest cell text take with their margins, and its bound: for a whole
// column the widest cell it keeps whole, for a text column the width it gives way to.
struct ColumnNeed {
    ColumnKind kind = ColumnKind::Text;
    int given = 0;
    int header = 0;
    int content = 0;
    int bound = std::numeric_limits<int>::max();
};

// The widths of a table's columns in `available` pixels.
//
// Where there is room, each column takes its given width, widened to its header, a whole column
// to its cells, a text column to its cells up to twice its given width. Spare pixels go to the
// columns that still cut a cell (as far as those cells need), and, where `fill` is set, what is
// left is spread over every column in proportion to its width.
//
// Where there is not, the columns give way, the largest first: the part of their given widths
// that their cells leave empty; the text columns' widenings; the text columns down to their
// least widths (their headers elide); the whole columns' cells past their bounds (a status
// longer than its limit elides); then the headers of the whole columns, down to their cells. A
// view narrower than that scrolls sideways, with every header whole, since a scrolled view gains
// nothing by cutting one.
std::vector<int> fitted_column_widths(const std::vector<ColumnNeed>& needs, int available,
                                      bool fill);

// The width a table's columns take at the least (where it only just shows every whole cell up to
// its bound and the least of its texts), where every whole cell shows whole beside the least of
// its texts, and at their natural widths (where nothing gives way).
struct ColumnTotals {
    int least = 0;
    int whole_cells = 0;
    int natural = 0;
};
ColumnTotals column_totals(const std::vector<ColumnNeed>& needs);

// The width of the first of two parts side by side in `available` pixels, the first having the
// room first up to its whole cells: the second keeps its natural width while the first shows
// every whole cell whole (the first's texts widen only with what is left); then the second gives
// way down to its least while the first keeps its whole cells; past that the first gives way
// (and scrolls below its least).
int leading_part_width(ColumnTotals first, ColumnTotals second, int available);

// The needs of the model's columns: headers measured in `header_font`, cells in `cell_font` (or
// in the font a row asks for). `span_from` gives, for each row that has one, the first column of
// a span reaching to the row's end (-1 for none); cells under a span are not measured. A whole
// column's every cell is measured; a text column's cells only until one reaches the widest a
// column can take, and of a table beyond a thousand rows, an even sample of the rest.
std::vector<ColumnNeed> column_needs(const TableModel& model, const QFont& header_font,
                                     const QFont& cell_font,
                                     const std::vector<int>& span_from = {});

// Pixels a cell text needs beside itself: the item's margins with some room to spare.
constexpr int kCellPadding = 12;
// Pixels a header text needs beside itself: its margins and room for a sort indicator.
constexpr int kHeaderPadding = 18;

} // namespace tarvik
