#pragma once

#include <vector>

class QFont;

namespace tarvik {

class TableModel;

// What one column of a table asks for, in pixels: the width it is given, and the widths its
// header text and its widest cell text take with their margins.
struct ColumnNeed {
    int given = 0;
    int header = 0;
    int content = 0;
};

// Each column starts at its given width and widens to its header, and to its content up to
// twice the given width (longer cells elide). Where the columns want more than `available`
// pixels, they give way, the largest first: the part of their given widths that their cells
// leave empty, then their widenings for content, then their given widths down to their headers,
// and only in a view too narrow for every header their headers (which elide). Where they want less
// and `fill` is set, the spare pixels are spread over the columns in proportion to their widths.
std::vector<int> fitted_column_widths(const std::vector<ColumnNeed>& needs, int available,
                                      bool fill);

// The needs of the model's columns, given their widths: headers measured in `header_font`, cells
// in `cell_font` (or in the font a row asks for). A column's cells are measured only until one
// reaches twice its given width, which is as wide as content may make it; of a table beyond a
// thousand rows, an even sample of the rest is measured.
std::vector<ColumnNeed> column_needs(const TableModel& model, const std::vector<int>& given,
                                     const QFont& header_font, const QFont& cell_font);

// Pixels a cell text needs beside itself: the item's margins with some room to spare.
constexpr int kCellPadding = 12;
// Pixels a header text needs beside itself: its margins and room for a sort indicator.
constexpr int kHeaderPadding = 18;

} // namespace tarvik
