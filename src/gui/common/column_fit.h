#pragma once

#include <limits>
#include <vector>

class QFont;

namespace tarvik {

class TableModel;

// How a column meets a view too narrow for its texts.
enum class ColumnKind {
    // Places, start numbers, times, counts, age/gender labels, statuses: what the operator reads
    // first. The column is as wide as its header and its widest cell (up to its limit, past which
    // a cell elides), so neither is ever cut; a view too narrow for them scrolls sideways.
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

// In what order the columns widen from their least. Texts first: the texts to their given widths
// (or their cells, where narrower) and on to twice those; a whole column's cells past its bound
// (a long status) only get spare width. Texts then whole cells: those cells show whole once the
// texts have their given widths, and the texts widen on after them. Texts before headers: the
// whole columns' headers elide (down to a few letters, never below their cells) until the texts
// have their given widths, and show whole before the texts widen further; for a table whose long
// headers stand over short numbers beside a name that says which row it is.
enum class FitOrder { TextsFirst, TextsThenWholeCells, TextsBeforeHeaders };

// The widths of a table's columns in `available` pixels; wider never narrows a column.
//
// Where there is room, each column takes its given width, widened to its header, a whole column
// to its cells, a text column to its cells up to twice its given width. Spare pixels go to the
// columns that still cut a cell (as far as those cells need), and, where `fill` is set, what is
// left is spread over every column in proportion to its width.
//
// Where there is not, the columns give way in the reverse of their order, the largest first: the
// part of their given widths that their cells leave empty; then, with texts first, the texts'
// widenings past their given widths and the texts down to their least widths (their headers
// elide). A whole column never gives way below its header (texts before headers: a few letters
// of it) and its cells up to its bound: a view narrower than that scrolls sideways at those least
// widths.
std::vector<int> fitted_column_widths(const std::vector<ColumnNeed>& needs, int available,
                                      bool fill, FitOrder order = FitOrder::TextsFirst);

// The width a table's columns take at the least (where it only just shows every whole column's
// header, its cells up to its bound and the least of its texts), with its texts at their given
// widths, with its whole cells whole beside those (texts then whole cells; the same as the given
// widths otherwise), and at their natural widths (where nothing gives way).
struct ColumnTotals {
    int least = 0;
    int given = 0;
    int whole_cells = 0;
    int natural = 0;
};
ColumnTotals column_totals(const std::vector<ColumnNeed>& needs,
                           FitOrder order = FitOrder::TextsFirst);

// The width of the first of two parts side by side in `available` pixels, the first having the
// room first: the second keeps its least while the first widens to its texts' given widths (the
// first scrolls below its least); then the second widens to its natural width; then the first
// takes every pixel beyond. Neither part narrows in a wider room.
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
// Pixels a header text needs beside itself: the style's header margins (four pixels a side) with
// a little to spare. No table sorts, so none keeps room for a sort indicator: it would take the
// width of a whole column's header from the texts beside it.
constexpr int kHeaderPadding = 12;

} // namespace tarvik
