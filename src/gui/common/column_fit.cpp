#include "gui/common/column_fit.h"

#include "gui/common/table_model.h"

#include <QFont>
#include <QFontMetrics>
#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <optional>

namespace tarvik {

namespace {

// The widest a text column's cells are measured to: wider than any screen gives a table.
constexpr int kWidestCell = 4000;

// Text widths fast enough for tables of ten thousand rows: the advances of a text's characters,
// each measured once. Letters, digits and punctuation of the tables' scripts (Latin and
// Cyrillic) have no ligatures worth measuring apart; a text with any other character (symbols,
// emoji, marks that join their neighbour) is measured whole. The advances keep their fractions: a
// scaled font's pixel of rounding a character would add up over a long text.
class TextWidths {
public:
    explicit TextWidths(const QFont& font) : metrics_(font) { advances_.fill(-1); }

    int of(const QString& text) {
        qreal width = 0;
        for (const QChar character : text) {
            const char16_t code = character.unicode();
            if (code >= advances_.size()) {
                return static_cast<int>(std::ceil(metrics_.horizontalAdvance(text)));
            }
            qreal& advance = advances_[code];
            if (advance < 0) {
                advance = metrics_.horizontalAdvance(character);
            }
            width += advance;
        }
        return static_cast<int>(std::ceil(width));
    }

private:
    QFontMetricsF metrics_;
    std::array<qreal, 0x0530> advances_;
};

// Gives each column its share of `pixels` in proportion to `weights`, a pixel at a time to the
// column furthest below its share (the largest weight / (2 * pixels so far + 1)): a share never
// shrinks when there are more pixels to give, as rounding the shares of the whole would let it.
std::vector<int> proportional_shares(const std::vector<int>& weights, int pixels) {
    std::vector<int> parts(weights.size(), 0);
    if (std::accumulate(weights.begin(), weights.end(), 0LL) <= 0) {
        return parts;
    }
    const auto before = [&](std::size_t a, std::size_t b) {
        return static_cast<long long>(weights[a]) * (2 * parts[b] + 1) >
               static_cast<long long>(weights[b]) * (2 * parts[a] + 1);
    };
    for (int pixel = 0; pixel < pixels; ++pixel) {
        std::size_t next = 0;
        for (std::size_t column = 1; column < weights.size(); ++column) {
            if (before(column, next)) {
                next = column;
            }
        }
        ++parts[next];
    }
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

// However narrow the view, a whole column whose header gives way keeps this much of it in sight.
constexpr int kLeastHeader = 30;

// A column's widths from its least to its natural one, a stage of widening each: a text to its
// given width (or its cells); a whole column's header whole (texts before headers only); a whole
// column's cells past its bound (a long status) whole; a text to twice its given width (or its
// cells). The order says which stages come first; with texts first, a cell past its bound has no
// stage and only gets spare width. Without a header stage, a whole column's header is whole at
// every level: a cut header would leave the operator guessing which number is which, and a
// header that showed whole only in a scrolled view would narrow its column in a wider one. The
// natural widths hold every column's given width.
enum class Stage { GivenTexts, Headers, LongCells, WidenedTexts, None };
constexpr std::size_t kStages = 3;
enum Level : std::size_t { Least = 0, Natural = kStages + 1, LevelCount };
using Levels = std::array<int, LevelCount>;

std::array<Stage, kStages> stages_of(FitOrder order) {
    switch (order) {
    case FitOrder::TextsThenWholeCells:
        return {Stage::GivenTexts, Stage::LongCells, Stage::WidenedTexts};
    case FitOrder::TextsBeforeHeaders:
        return {Stage::GivenTexts, Stage::Headers, Stage::WidenedTexts};
    case FitOrder::TextsFirst:
        break;
    }
    return {Stage::GivenTexts, Stage::WidenedTexts, Stage::None};
}

// The level a stage brings a column to from `width`.
int widened_by(Stage stage, const ColumnNeed& need, int width) {
    const bool whole = need.kind == ColumnKind::Whole;
    switch (stage) {
    case Stage::Headers:
        return whole ? std::max(width, need.header) : width;
    case Stage::GivenTexts:
        return whole ? width : std::max({width, need.header, std::min(need.content, need.given)});
    case Stage::LongCells:
        return whole ? std::max(width, need.content) : width;
    case Stage::WidenedTexts:
        return whole ? width
                     : std::max({width, need.header, std::min(need.content, 2 * need.given)});
    case Stage::None:
        break;
    }
    return width;
}

Levels column_levels(const ColumnNeed& need, FitOrder order) {
    Levels level{};
    const int least_header =
        order == FitOrder::TextsBeforeHeaders ? std::min(need.header, kLeastHeader) : need.header;
    level[Least] = need.kind == ColumnKind::Whole
                       ? std::max(std::min(need.content, need.bound), least_header)
                       : std::min(std::max(need.content, need.header), need.bound);
    const std::array<Stage, kStages> stages = stages_of(order);
    for (std::size_t stage = 0; stage < kStages; ++stage) {
        level[stage + 1] = widened_by(stages[stage], need, level[stage]);
    }
    level[Natural] = std::max(level[kStages], need.given);
    return level;
}

// The level reached once a stage has run; where the order has no such stage, the level of
// `otherwise`.
std::size_t level_after(FitOrder order, Stage stage, Stage otherwise) {
    const std::array<Stage, kStages> stages = stages_of(order);
    for (Stage wanted : {stage, otherwise}) {
        const auto found = std::find(stages.begin(), stages.end(), wanted);
        if (found != stages.end()) {
            return static_cast<std::size_t>(found - stages.begin()) + 1;
        }
    }
    return Least;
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
    return widths_at(levels, Least);
}

ColumnTotals column_totals(const std::vector<ColumnNeed>& needs, FitOrder order) {
    const std::vector<Levels> levels = levels_of(needs, order);
    const std::size_t given = level_after(order, Stage::GivenTexts, Stage::GivenTexts);
    const std::size_t whole_cells = level_after(order, Stage::LongCells, Stage::GivenTexts);
    return ColumnTotals{sum_of(widths_at(levels, Least)), sum_of(widths_at(levels, given)),
                        sum_of(widths_at(levels, whole_cells)), sum_of(widths_at(levels, Natural))};
}

int leading_part_width(ColumnTotals first, ColumnTotals second, int available) {
    if (available >= first.given + second.natural) {
        return available - second.natural;
    }
    if (available >= first.given + second.least) {
        return first.given;
    }
    return std::max(0, available - second.least);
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
