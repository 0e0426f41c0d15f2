#include "gui/common/column_fit.h"

#include "gui/common/table_model.h"

#include <QFont>
#include <QFontMetrics>
#include <algorithm>
#include <array>
#include <numeric>
#include <optional>

namespace tarvik {

namespace {

// However narrow the view, a whole column keeps this much of its header in sight.
constexpr int kLeastColumn = 30;
// The widest a text column's cells are measured to: wider than any screen gives a table.
constexpr int kWidestCell = 4000;

// Text widths fast enough for tables of ten thousand rows: the advances of a text's characters,
// each measured once. Letters, digits and punctuation of the tables' scripts (Latin and
// Cyrillic) have no ligatures worth measuring apart; a text with any other character (symbols,
// emoji, marks that join their neighbour) is measured whole.
class TextWidths {
public:
    explicit TextWidths(const QFont& font) : metrics_(font) { advances_.fill(-1); }

    int of(const QString& text) {
        int width = 0;
        for (const QChar character : text) {
            const char16_t code = character.unicode();
            if (code >= advances_.size()) {
                return metrics_.horizontalAdvance(text);
            }
            int& advance = advances_[code];
            if (advance < 0) {
                advance = metrics_.horizontalAdvance(character);
            }
            width += advance;
        }
        return width;
    }

private:
    QFontMetrics metrics_;
    std::array<int, 0x0530> advances_;
};

// Gives each column its share of `pixels` in proportion to `weights`; the last column takes
// what rounding leaves.
std::vector<int> proportional_shares(const std::vector<int>& weights, int pixels) {
    const long long total = std::accumulate(weights.begin(), weights.end(), 0LL);
    std::vector<int> parts(weights.size(), 0);
    if (total <= 0 || weights.empty()) {
        return parts;
    }
    int given = 0;
    for (std::size_t column = 0; column + 1 < weights.size(); ++column) {
        parts[column] = static_cast<int>(weights[column] * pixels / total);
        given += parts[column];
    }
    parts.back() = pixels - given;
    return parts;
}

// Gives each column as much of its addition as `pixels` allow, the same for all whose additions
// are too large: the widest widenings give way first, so a few long texts cannot take the width
// of every short one. Pixels no addition asks for are left over.
std::vector<int> levelled_shares(const std::vector<int>& additions, int pixels) {
    std::vector<std::size_t> order(additions.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return additions[a] < additions[b]; });
    std::vector<int> parts(additions.size(), 0);
    int left = pixels;
    for (std::size_t position = 0; position < order.size(); ++position) {
        const int columns_left = static_cast<int>(order.size() - position);
        const std::size_t column = order[position];
        const int level = left / columns_left;
        if (additions[column] <= level) {
            parts[column] = additions[column];
            left -= additions[column];
            continue;
        }
        // Every column from here on takes the level; the pixels rounding leaves go to the first.
        int spare = left - level * columns_left;
        for (std::size_t rest = position; rest < order.size(); ++rest) {
            parts[order[rest]] = level + (spare > 0 ? 1 : 0);
            spare = std::max(0, spare - 1);
        }
        break;
    }
    return parts;
}

// The rows a text column is measured by: every row of the first thousand, then an even thousand
// of the rest, so a big table's refresh keeps the cost of reading its cells lazily (as Qt's own
// fitting to contents does, which looks at a thousand rows). A whole column is measured by every
// row: a cell left out could be cut.
int next_measured_row(int row, int rows, ColumnKind kind) {
    constexpr int kEveryRow = 1000;
    constexpr int kSampled = 1000;
    if (kind == ColumnKind::Whole || row + 1 < kEveryRow) {
        return row + 1;
    }
    return row + std::max(1, (rows - kEveryRow) / kSampled);
}

// A column's widths from its least to its natural one, a stage of giving way each. With whole
// cells first, a whole column's cells past its bound (a long status) show whole before any text
// widens past its least; otherwise the bound holds at every stage, and such a cell only gets
// spare width.
enum Level : std::size_t { Least, Headers, WholeCells, Given, Widened, Natural, LevelCount };
using Levels = std::array<int, LevelCount>;

Levels column_levels(const ColumnNeed& need, FitOrder order) {
    Levels level{};
    if (need.kind == ColumnKind::Whole) {
        const int kept = std::min(need.content, need.bound);
        level[Least] = std::max(kept, std::min(need.header, kLeastColumn));
        level[Headers] = std::max(level[Least], need.header);
        level[WholeCells] = order == FitOrder::WholeCellsFirst
                                ? std::max(level[Headers], need.content)
                                : level[Headers];
        level[Given] = level[WholeCells];
        level[Widened] = level[WholeCells];
    } else {
        level[Least] = std::min(std::max(need.content, need.header), need.bound);
        level[Headers] = level[Least];
        level[WholeCells] = level[Least];
        level[Given] =
            std::max(level[Least], std::max(need.header, std::min(need.content, need.given)));
        level[Widened] =
            std::max(level[Given], std::max(need.header, std::min(need.content, 2 * need.given)));
    }
    level[Natural] = std::max(level[Widened], need.given);
    return level;
}

std::vector<Levels> levels_of(const std::vector<ColumnNeed>& needs, FitOrder order) {
    std::vector<Levels> levels;
    levels.reserve(needs.size());
    for (const ColumnNeed& need : needs) {
        levels.push_back(column_levels(need, order));
    }
    return levels;
}

// Every column's width at one level.
std::vector<int> widths_at(const std::vector<Levels>& levels, std::size_t level) {
    std::vector<int> widths;
    widths.reserve(levels.size());
    for (const Levels& column : levels) {
        widths.push_back(column[level]);
    }
    return widths;
}

int sum_of(const std::vector<int>& widths) {
    return std::accumulate(widths.begin(), widths.end(), 0);
}

void add_parts(std::vector<int>& widths, const std::vector<int>& parts) {
    for (std::size_t column = 0; column < widths.size(); ++column) {
        widths[column] += parts[column];
    }
}

// The natural widths with `spare` pixels more: first to the columns that cut a cell, as far as
// their cells need; then, where the view fills its width, to every column.
std::vector<int> widths_with_spare(const std::vector<ColumnNeed>& needs, std::vector<int> widths,
                                   int spare, bool fill) {
    std::vector<int> elided;
    for (std::size_t column = 0; column < needs.size(); ++column) {
        elided.push_back(std::max(0, needs[column].content - widths[column]));
    }
    const std::vector<int> to_elided = levelled_shares(elided, spare);
    add_parts(widths, to_elided);
    if (fill) {
        add_parts(widths, proportional_shares(widths, spare - sum_of(to_elided)));
    }
    return widths;
}

// Rows drawn in a font of their own (section headers, team lines) are few; they are measured in
// that font.
std::vector<std::optional<QFont>> row_fonts(const TableModel& model, const QFont& cell_font) {
    const int rows = model.rowCount();
    std::vector<std::optional<QFont>> fonts(static_cast<std::size_t>(rows));
    for (int row = 0; row < rows; ++row) {
        const QVariant font = model.index(row, 0).data(Qt::FontRole);
        if (font.isValid()) {
            fonts[static_cast<std::size_t>(row)] = font.value<QFont>().resolve(cell_font);
        }
    }
    return fonts;
}

// A column's bound in pixels: the widest cell a whole column keeps whole, the least width of a
// text column.
int column_bound(const ColumnSpec& spec, const QFontMetrics& cell_metrics) {
    if (spec.kind == ColumnKind::Whole) {
        return spec.whole_up_to.isEmpty()
                   ? std::numeric_limits<int>::max()
                   : cell_metrics.horizontalAdvance(spec.whole_up_to) + kCellPadding;
    }
    // Characters counted as the screens count a field's width in characters.
    return cell_metrics.averageCharWidth() * spec.least_characters + kCellPadding;
}

} // namespace

std::vector<int> fitted_column_widths(const std::vector<ColumnNeed>& needs, int available,
                                      bool fill, FitOrder order) {
    const std::vector<Levels> levels = levels_of(needs, order);
    const std::vector<int> natural = widths_at(levels, Natural);
    if (sum_of(natural) <= available) {
        return widths_with_spare(needs, natural, available - sum_of(natural), fill);
    }
    // The widest level that fits keeps its widths; the columns share what is left towards the
    // next level, the largest additions giving way first.
    for (std::size_t level = Natural; level > Least; --level) {
        std::vector<int> widths = widths_at(levels, level - 1);
        if (sum_of(widths) > available) {
            continue;
        }
        const std::vector<int> upper = widths_at(levels, level);
        std::vector<int> additions;
        for (std::size_t column = 0; column < widths.size(); ++column) {
            additions.push_back(upper[column] - widths[column]);
        }
        add_parts(widths, levelled_shares(additions, available - sum_of(widths)));
        return widths;
    }
    return widths_at(levels, Headers);
}

ColumnTotals column_totals(const std::vector<ColumnNeed>& needs) {
    const std::vector<Levels> levels = levels_of(needs, FitOrder::TextsFirst);
    const std::vector<Levels> whole_first = levels_of(needs, FitOrder::WholeCellsFirst);
    return ColumnTotals{sum_of(widths_at(levels, Least)),
                        sum_of(widths_at(whole_first, WholeCells)),
                        sum_of(widths_at(levels, Natural))};
}

LeadingPart leading_part_width(ColumnTotals first, ColumnTotals second, int available) {
    if (available >= first.whole_cells + second.natural) {
        return {available - second.natural, FitOrder::WholeCellsFirst};
    }
    if (available >= first.natural + second.natural) {
        return {available - second.natural, FitOrder::TextsFirst};
    }
    if (available >= first.natural + second.least) {
        return {first.natural, FitOrder::TextsFirst};
    }
    return {std::max(0, available - second.least), FitOrder::TextsFirst};
}

std::vector<ColumnNeed> column_needs(const TableModel& model, const QFont& header_font,
                                     const QFont& cell_font, const std::vector<int>& span_from) {
    const int rows = model.rowCount();
    const std::vector<std::optional<QFont>> fonts = row_fonts(model, cell_font);
    const QFontMetrics header_metrics(header_font);
    const QFontMetrics cell_metrics(cell_font);
    TextWidths cell_widths(cell_font);
    const auto spanned = [&](int row, int column) {
        const auto index = static_cast<std::size_t>(row);
        return index < span_from.size() && span_from[index] >= 0 && column >= span_from[index];
    };
    std::vector<ColumnNeed> needs;
    for (int column = 0; column < model.columnCount(); ++column) {
        const ColumnSpec& spec = model.columns()[static_cast<std::size_t>(column)];
        ColumnNeed need;
        need.kind = spec.kind;
        need.given = spec.width;
        need.bound = column_bound(spec, cell_metrics);
        need.header =
            header_metrics.horizontalAdvance(model.headerData(column, Qt::Horizontal).toString()) +
            kHeaderPadding;
        for (int row = 0; row < rows && need.content < kWidestCell;
             row = next_measured_row(row, rows, spec.kind)) {
            if (spanned(row, column)) {
                continue;
            }
            const QString text = model.cell_text(row, column);
            const std::optional<QFont>& font = fonts[static_cast<std::size_t>(row)];
            const int width =
                font ? QFontMetrics(*font).horizontalAdvance(text) : cell_widths.of(text);
            need.content = std::max(need.content, width + kCellPadding);
        }
        needs.push_back(need);
    }
    return needs;
}

} // namespace tarvik
