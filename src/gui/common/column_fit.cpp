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

// However narrow the view, a column keeps this much of its header in sight.
constexpr int kLeastColumn = 30;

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
// of every short one.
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

// The rows a column is measured by: every row of the first thousand, then an even thousand of
// the rest, so a big table's refresh keeps the cost of reading its cells lazily (as Qt's own
// fitting to contents does, which looks at a thousand rows).
int next_measured_row(int row, int rows) {
    constexpr int kEveryRow = 1000;
    constexpr int kSampled = 1000;
    if (row + 1 < kEveryRow) {
        return row + 1;
    }
    return row + std::max(1, (rows - kEveryRow) / kSampled);
}

} // namespace

std::vector<int> fitted_column_widths(const std::vector<ColumnNeed>& needs, int available,
                                      bool fill) {
    // From the narrowest to the widest: what a column keeps in any case; its header; what shows
    // its header and cells whole within its given width; what shows them whole up to twice
    // that width; and its given width where its cells leave part of it empty.
    std::vector<std::vector<int>> levels(5);
    for (const ColumnNeed& need : needs) {
        const int widened = std::max(need.header, std::min(need.content, 2 * need.given));
        levels[0].push_back(std::min(need.header, kLeastColumn));
        levels[1].push_back(need.header);
        levels[2].push_back(std::max(need.header, std::min(need.content, need.given)));
        levels[3].push_back(widened);
        levels[4].push_back(std::max(widened, need.given));
    }
    const auto sum = [](const std::vector<int>& widths) {
        return std::accumulate(widths.begin(), widths.end(), 0);
    };
    std::vector<int> widths = levels.back();
    if (sum(widths) <= available) {
        if (fill) {
            const std::vector<int> parts = proportional_shares(widths, available - sum(widths));
            for (std::size_t column = 0; column < widths.size(); ++column) {
                widths[column] += parts[column];
            }
        }
        return widths;
    }
    // The widest level that fits keeps its widths; the columns share what is left towards the
    // next level, the largest additions giving way first.
    for (std::size_t level = levels.size() - 1; level > 0; --level) {
        const std::vector<int>& lower = levels[level - 1];
        if (sum(lower) > available) {
            continue;
        }
        std::vector<int> additions;
        for (std::size_t column = 0; column < lower.size(); ++column) {
            additions.push_back(levels[level][column] - lower[column]);
        }
        const std::vector<int> parts = levelled_shares(additions, available - sum(lower));
        for (std::size_t column = 0; column < lower.size(); ++column) {
            widths[column] = lower[column] + parts[column];
        }
        return widths;
    }
    return levels[0];
}

std::vector<ColumnNeed> column_needs(const TableModel& model, const std::vector<int>& given,
                                     const QFont& header_font, const QFont& cell_font) {
    const int rows = model.rowCount();
    // Rows drawn in a font of their own (section headers, team lines) are few; they are measured
    // in that font.
    std::vector<std::optional<QFont>> row_fonts(static_cast<std::size_t>(rows));
    for (int row = 0; row < rows; ++row) {
        const QVariant font = model.index(row, 0).data(Qt::FontRole);
        if (font.isValid()) {
            row_fonts[static_cast<std::size_t>(row)] = font.value<QFont>().resolve(cell_font);
        }
    }
    const QFontMetrics header_metrics(header_font);
    TextWidths cell_widths(cell_font);
    std::vector<ColumnNeed> needs;
    for (int column = 0; column < model.columnCount(); ++column) {
        ColumnNeed need;
        need.given = column < static_cast<int>(given.size()) ? given[column] : 100;
        need.header =
            header_metrics.horizontalAdvance(model.headerData(column, Qt::Horizontal).toString()) +
            kHeaderPadding;
        const int widest = 2 * need.given;
        for (int row = 0; row < rows && need.content < widest; row = next_measured_row(row, rows)) {
            const QString text = model.cell_text(row, column);
            const std::optional<QFont>& font = row_fonts[static_cast<std::size_t>(row)];
            const int width =
                font ? QFontMetrics(*font).horizontalAdvance(text) : cell_widths.of(text);
            need.content = std::max(need.content, width + kCellPadding);
        }
        needs.push_back(need);
    }
    return needs;
}

} // namespace tarvik
