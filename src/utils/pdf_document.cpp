#include "utils/pdf_document.h"

#include "utils/pdf_cell_text.h"
#include "utils/pdf_renderer.h"
#include "utils/pdf_text_metrics.h"

#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>

namespace tarvik {

namespace {

using pdf_page::kContentHeight;
using pdf_page::kContentWidth;

// Lines of text are 1.2 times their font size high; paragraphs have no space before them.
constexpr double kLeading = 1.2;
constexpr double kCellSidePadding = 2;
constexpr double kHeaderTopPadding = 3;
constexpr double kGridWidth = 0.5;

struct LookColours {
    QColor header_fill;
    QColor header_text;
    QColor body_rows[2];
    QColor body_text = QColor("black");
    QColor grid = QColor("grey");
};

LookColours colours_of(TableLook look) {
    switch (look) {
    case TableLook::Grey:
        return {QColor("grey"), QColor("whitesmoke"), {QColor("white"), QColor("whitesmoke")}};
    case TableLook::Blue:
        return {QColor("darkblue"), QColor("white"), {QColor("white"), QColor("aliceblue")}};
    case TableLook::Plain:
        break;
    }
    return {QColor(), QColor("black"), {QColor(), QColor()}};
}

// The pages being filled and the height used on the last one.
class PageFlow {
public:
    PageFlow() : pages_(1) {}

    PdfPage& page() { return pages_.back(); }
    double y() const { return y_; }
    void advance(double points) { y_ = std::min(kContentHeight, y_ + points); }
    void new_page() {
        pages_.emplace_back();
        y_ = 0;
    }
    // Starts a new page unless the height fits here, or the page holds nothing yet.
    void make_room(double height) {
        if (y_ + height > kContentHeight && !page().empty()) {
            new_page();
        }
    }
    size_t page_count() const { return pages_.size(); }
    // A page that a final break opened and nothing filled is not kept.
    std::vector<PdfPage> finish() {
        while (pages_.size() > 1 && pages_.back().empty()) {
            pages_.pop_back();
        }
        return std::move(pages_);
    }

private:
    std::vector<PdfPage> pages_;
    double y_ = 0;
};

class ParagraphPlacer {
public:
    ParagraphPlacer(const PdfTextMetrics& metrics, PageFlow& flow)
        : metrics_(metrics), flow_(flow) {}

    void place(const std::vector<TextRun>& runs, const ParagraphStyle& style) {
        QString text;
        for (const TextRun& run : runs) {
            text += run.text;
        }
        if (!text.isEmpty()) {
            place_lines(runs, text, style);
        }
        flow_.advance(style.space_after_pt);
    }

private:
    bool bold_of(const TextRun& run, const ParagraphStyle& style) const {
        return style.bold || run.bold;
    }

    void place_lines(const std::vector<TextRun>& runs, const QString& text,
                     const ParagraphStyle& style) {
        QTextLayout layout(text, metrics_.font(style.bold, style.size_pt), metrics_.device());
        QList<QTextLayout::FormatRange> formats;
        qsizetype start = 0;
        for (const TextRun& run : runs) {
            QTextLayout::FormatRange range;
            range.start = static_cast<int>(start);
            range.length = static_cast<int>(run.text.size());
            range.format.setFont(metrics_.font(bold_of(run, style), style.size_pt));
            formats.append(range);
            start += run.text.size();
        }
        layout.setFormats(formats);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(kContentWidth * PdfTextMetrics::kDevicePerPoint);
        }
        layout.endLayout();

        const double line_height = kLeading * style.size_pt;
        PlacedParagraph* part = nullptr;
        for (int i = 0; i < layout.lineCount(); ++i) {
            const size_t pages_before = flow_.page_count();
            flow_.make_room(line_height);
            if (part == nullptr || pages_before != flow_.page_count()) {
                flow_.page().paragraphs.push_back(
                    {QString(), style.role, QRectF(0, flow_.y(), kContentWidth, 0)});
                part = &flow_.page().paragraphs.back();
            }
            place_line(layout.lineAt(i), runs, text, style);
            part->text += line_text(layout.lineAt(i), text);
            part->rect.setBottom(flow_.y() + line_height);
            flow_.advance(line_height);
        }
    }

    static QString line_text(const QTextLine& line, const QString& text) {
        QString part = text.mid(line.textStart(), line.textLength());
        part.replace(QChar::LineSeparator, u'\n');
        return part;
    }

    void place_line(const QTextLine& line, const std::vector<TextRun>& runs, const QString& text,
                    const ParagraphStyle& style) {
        const double line_width = line.naturalTextWidth() / PdfTextMetrics::kDevicePerPoint;
        double offset = 0;
        if (style.align & Qt::AlignHCenter) {
            offset = (kContentWidth - line_width) / 2;
        } else if (style.align & Qt::AlignRight) {
            offset = kContentWidth - line_width;
        }
        const double line_height = kLeading * style.size_pt;
        const double ascent = metrics_.ascent(style.bold, style.size_pt);
        const double descent = metrics_.descent(style.bold, style.size_pt);
        const double baseline = flow_.y() + (line_height - ascent - descent) / 2 + ascent;

        const qsizetype line_start = line.textStart();
        const qsizetype line_end = line_start + line.textLength();
        qsizetype run_start = 0;
        for (const TextRun& run : runs) {
            const qsizetype from = std::max(line_start, run_start);
            const qsizetype to = std::min(line_end, run_start + run.text.size());
            run_start += run.text.size();
            if (from >= to) {
                continue;
            }
            QString segment = text.mid(from, to - from);
            segment.remove(QChar::LineSeparator);
            if (to == line_end) {
                while (!segment.isEmpty() && segment.back().isSpace()) {
                    segment.chop(1);
                }
            }
            if (segment.isEmpty()) {
                continue;
            }
            const bool bold = bold_of(run, style) && metrics_.fonts().has_bold;
            const double x =
                offset + line.cursorToX(static_cast<int>(from)) / PdfTextMetrics::kDevicePerPoint;
            const double width = metrics_.width(segment, bold, style.size_pt);
            flow_.page().texts.push_back({segment, metrics_.fonts().face_for(bold), bold,
                                          style.size_pt, style.colour, QPointF(x, baseline),
                                          QRectF(x, flow_.y(), width, line_height)});
        }
    }

    const PdfTextMetrics& metrics_;
    PageFlow& flow_;
};

// The widths of a table's columns: their fractions of the content width, except that a number
// column too narrow for its widest cell at the smallest size takes the width that cell needs
// from the text columns, in proportion to their widths. The texts give up to half their width;
// a number that would need more (none that a report holds) wraps as a text does. Labels keep
// their width.
std::vector<double> column_widths(const TableSpec& table, const PdfTextMetrics& metrics) {
    // Below the rounding of the measures: a cell given exactly its width fits in it.
    constexpr double kRoundingRoom = 0.01;
    const double smallest = std::min(table.body_pt, PdfCellText::kSmallestSize);
    std::vector<double> widths;
    std::vector<double> wanted(table.columns.size(), 0);
    double texts = 0;
    for (std::size_t column = 0; column < table.columns.size(); ++column) {
        const TableColumn& spec = table.columns[column];
        widths.push_back(spec.fraction * kContentWidth);
        if (spec.kind == CellKind::Text) {
            texts += widths.back();
        }
        if (spec.kind != CellKind::Number) {
            continue;
        }
        const double room = widths.back() - 2 * kCellSidePadding;
        for (const QStringList& cells : table.rows) {
            if (static_cast<std::size_t>(cells.size()) <= column) {
                continue;
            }
            const QString& text = cells.at(static_cast<qsizetype>(column));
            // Most cells fit at their size; only the others are measured at the smallest.
            if (metrics.width(text, spec.body_bold, table.body_pt) > room) {
                wanted[column] =
                    std::max(wanted[column],
                             metrics.width(text, spec.body_bold, smallest) - room + kRoundingRoom);
            }
        }
    }
    const double needed = std::accumulate(wanted.begin(), wanted.end(), 0.0);
    if (needed <= 0 || texts <= 0) {
        return widths;
    }
    const double given = std::min(needed, texts / 2);
    for (std::size_t column = 0; column < widths.size(); ++column) {
        switch (table.columns[column].kind) {
        case CellKind::Number:
            widths[column] += given * wanted[column] / needed;
            break;
        case CellKind::Text:
            widths[column] -= given * widths[column] / texts;
            break;
        case CellKind::Label:
            break;
        }
    }
    return widths;
}

// One row of a table set for its columns: each cell's lines and the height they need.
struct RowLayout {
    std::vector<const CellLines*> cells; // null for an empty cell
    double height = 0;
};

// Which lines of each cell a part of a row shows: all of them, unless the row is taller than a
// whole page and so continues on the next.
struct RowPart {
    std::vector<size_t> first;
    std::vector<size_t> count;
    double height = 0;
    bool complete = true;
};

class TablePlacer {
public:
    TablePlacer(const PdfTextMetrics& metrics, const PdfCellText& cell_text, PageFlow& flow,
                const TableSpec& table, int index)
        : metrics_(metrics), cell_text_(cell_text), flow_(flow), table_(table), index_(index),
          colours_(colours_of(table.look)) {
        widths_ = column_widths(table, metrics);
        const double total = std::accumulate(widths_.begin(), widths_.end(), 0.0);
        left_ = (kContentWidth - total) / 2;
        width_ = total;
        for (const TableColumn& column : table.columns) {
            headers_.append(column.header);
        }
        if (table.has_header) {
            header_ = lay_out(headers_, true);
        }
    }

    void place() {
        std::optional<RowLayout> first;
        if (!table_.rows.empty()) {
            first = lay_out(table_.rows.front(), false);
        }
        flow_.make_room(header_.height + (first ? first->height : 0));
        start_segment();
        for (size_t row = 0; row < table_.rows.size(); ++row) {
            place_body_row(static_cast<int>(row),
                           row == 0 ? *first : lay_out(table_.rows[row], false));
        }
        close_segment();
    }

private:
    bool grid() const { return table_.look != TableLook::Plain; }
    double top_padding(bool header) const {
        return header ? kHeaderTopPadding : table_.body_padding_pt;
    }
    double bottom_padding(bool header) const {
        return header ? table_.header_bottom_padding_pt : table_.body_padding_pt;
    }
    double nominal_size(bool header) const { return header ? table_.header_pt : table_.body_pt; }
    bool bold_in(size_t column, bool header) const {
        return (header || table_.columns[column].body_bold) && metrics_.fonts().has_bold;
    }
    static QString cell_of(const QStringList& cells, size_t column) {
        return column < static_cast<size_t>(cells.size()) ? cells.at(static_cast<qsizetype>(column))
                                                          : QString();
    }

    RowLayout lay_out(const QStringList& cells, bool header) const {
        RowLayout row;
        double content = kLeading * nominal_size(header);
        for (size_t column = 0; column < table_.columns.size(); ++column) {
            const QString text = cell_of(cells, column);
            const CellLines* lines =
                text.isEmpty()
                    ? nullptr
                    : &cell_text_.fit(text, bold_in(column, header), nominal_size(header),
                                      widths_[column] - 2 * kCellSidePadding);
            if (lines != nullptr) {
                content = std::max(content, line_height_of(*lines) *
                                                static_cast<double>(lines->lines.size()));
            }
            row.cells.push_back(lines);
        }
        row.height = top_padding(header) + content + bottom_padding(header);
        return row;
    }

    void start_segment() {
        segment_top_ = flow_.y();
        segment_rows_ = 0;
        if (table_.has_header) {
            place_part(-1, headers_, header_, whole(header_), false);
        }
    }

    void next_page() {
        close_segment();
        flow_.new_page();
        start_segment();
    }

    // A row that does not fit below the rows already here goes to the next page. A row taller
    // than a whole page fills the pages from the top of its own, going on below each repeated
    // header, so that none of its text is lost.
    void place_body_row(int row, const RowLayout& layout) {
        // The first row was given its room when the table began.
        if (flow_.y() + layout.height > kContentHeight && segment_rows_ > 0) {
            next_page();
        }
        std::vector<size_t> shown(layout.cells.size(), 0);
        for (bool continued = false;; continued = true) {
            const RowPart part = part_that_fits(layout, shown, kContentHeight - flow_.y());
            place_part(row, table_.rows[static_cast<size_t>(row)], layout, part, continued);
            ++segment_rows_;
            if (part.complete) {
                return;
            }
            for (size_t column = 0; column < shown.size(); ++column) {
                shown[column] += part.count[column];
            }
            next_page();
        }
    }

    RowPart whole(const RowLayout& layout) const {
        RowPart part;
        for (const CellLines* lines : layout.cells) {
            part.first.push_back(0);
            part.count.push_back(lines == nullptr ? 0 : lines->lines.size());
        }
        part.height = layout.height;
        return part;
    }

    RowPart part_that_fits(const RowLayout& layout, const std::vector<size_t>& shown,
                           double room) const {
        if (layout.height <= room &&
            std::all_of(shown.begin(), shown.end(), [](size_t lines) { return lines == 0; })) {
            return whole(layout);
        }
        const double paddings = top_padding(false) + bottom_padding(false);
        RowPart part{shown, std::vector<size_t>(shown.size(), 0), 0, true};
        std::vector<size_t> left(shown.size(), 0);
        for (size_t column = 0; column < layout.cells.size(); ++column) {
            if (const CellLines* lines = layout.cells[column]) {
                left[column] = lines->lines.size() - shown[column];
                const double fitting = std::floor((room - paddings) / line_height_of(*lines));
                part.count[column] =
                    std::min(left[column], static_cast<size_t>(std::max(0.0, fitting)));
            }
        }
        const auto unshown = std::find_if(left.begin(), left.end(), [](size_t n) { return n > 0; });
        if (unshown != left.end() &&
            std::all_of(part.count.begin(), part.count.end(), [](size_t n) { return n == 0; })) {
            // Not even one line fits the page: one is shown all the same, so the row goes on.
            part.count[static_cast<size_t>(unshown - left.begin())] = 1;
        }
        double content = 0;
        for (size_t column = 0; column < layout.cells.size(); ++column) {
            if (part.count[column] > 0) {
                content = std::max(content, line_height_of(*layout.cells[column]) *
                                                static_cast<double>(part.count[column]));
            }
            part.complete = part.complete && part.count[column] == left[column];
        }
        part.height = paddings + content;
        return part;
    }

    static double line_height_of(const CellLines& lines) { return kLeading * lines.size_pt; }

    void place_part(int row, const QStringList& cells, const RowLayout& layout, const RowPart& part,
                    bool continued) {
        const bool header = row < 0;
        const QRectF rect(left_, flow_.y(), width_, part.height);
        const QColor fill = header ? colours_.header_fill : colours_.body_rows[row % 2];
        PdfPage& page = flow_.page();
        page.rows.push_back({index_, row, rect, fill, cells, continued});
        if (fill.isValid()) {
            page.fills.push_back({rect, fill});
        }
        if (grid()) {
            page.lines.push_back(
                {QLineF(rect.topLeft(), rect.topRight()), kGridWidth, colours_.grid});
        }
        double x = left_;
        for (size_t column = 0; column < table_.columns.size(); ++column) {
            const QRectF cell(x, rect.top(), widths_[column], part.height);
            if (layout.cells[column] != nullptr && part.count[column] > 0) {
                place_cell_lines(*layout.cells[column], part.first[column], part.count[column],
                                 cell, header, column);
            }
            x += widths_[column];
        }
        flow_.advance(part.height);
    }

    // The lines sit one below the other, the block centred in the cell between its paddings.
    void place_cell_lines(const CellLines& lines, size_t first, size_t count, const QRectF& cell,
                          bool header, size_t column) {
        const bool bold = bold_in(column, header);
        const double size = lines.size_pt;
        const double line_height = line_height_of(lines);
        const double content = cell.height() - top_padding(header) - bottom_padding(header);
        const double block_top = cell.top() + top_padding(header) +
                                 (content - line_height * static_cast<double>(count)) / 2;
        const double ascent = metrics_.ascent(bold, size);
        const double descent = metrics_.descent(bold, size);
        const Qt::Alignment align = header ? Qt::AlignHCenter : table_.columns[column].body_align;
        const QColor& colour = header ? colours_.header_text : colours_.body_text;
        for (size_t i = 0; i < count; ++i) {
            const double text_width = lines.widths[first + i];
            double x = cell.left() + (cell.width() - text_width) / 2;
            if (align & Qt::AlignLeft) {
                x = cell.left() + kCellSidePadding;
            } else if (align & Qt::AlignRight) {
                x = cell.right() - kCellSidePadding - text_width;
            }
            const double baseline = block_top + line_height * static_cast<double>(i) +
                                    (line_height - ascent - descent) / 2 + ascent;
            flow_.page().texts.push_back({lines.lines[first + i], metrics_.fonts().face_for(bold),
                                          bold, size, colour, QPointF(x, baseline), cell});
        }
    }

    void close_segment() {
        if (!grid()) {
            return;
        }
        const double bottom = flow_.y();
        PdfPage& page = flow_.page();
        const QColor grey("grey");
        page.lines.push_back({QLineF(left_, bottom, left_ + width_, bottom), kGridWidth, grey});
        double x = left_;
        page.lines.push_back({QLineF(x, segment_top_, x, bottom), kGridWidth, grey});
        for (double width : widths_) {
            x += width;
            page.lines.push_back({QLineF(x, segment_top_, x, bottom), kGridWidth, grey});
        }
    }

    const PdfTextMetrics& metrics_;
    const PdfCellText& cell_text_;
    PageFlow& flow_;
    const TableSpec& table_;
    int index_;
    LookColours colours_;
    std::vector<double> widths_;
    QStringList headers_;
    RowLayout header_;
    double left_ = 0;
    double width_ = 0;
    double segment_top_ = 0;
    int segment_rows_ = 0;
};

} // namespace

PdfDocument::PdfDocument(FontChoice fonts) : fonts_(std::move(fonts)) {}

void PdfDocument::add_paragraph(std::vector<TextRun> runs, const ParagraphStyle& style) {
    elements_.emplace_back(Paragraph{std::move(runs), style});
}

void PdfDocument::add_text_paragraph(const QString& text, const ParagraphStyle& style) {
    add_paragraph({TextRun{text, false}}, style);
}

void PdfDocument::add_markup_paragraph(const QString& markup, const ParagraphStyle& style) {
    add_paragraph(PdfMarkup::parse(markup), style);
}

void PdfDocument::add_space(double points) {
    elements_.emplace_back(Space{points});
}

void PdfDocument::add_table(TableSpec table) {
    elements_.emplace_back(std::move(table));
}

void PdfDocument::add_page_break() {
    elements_.emplace_back(PageBreak{});
}

std::vector<PdfPage> PdfDocument::layout() const {
    const PdfTextMetrics metrics(fonts_);
    const PdfCellText cell_text(metrics);
    PageFlow flow;
    int tables = 0;
    for (const Element& element : elements_) {
        if (const auto* paragraph = std::get_if<Paragraph>(&element)) {
            ParagraphPlacer(metrics, flow).place(paragraph->runs, paragraph->style);
        } else if (const auto* space = std::get_if<Space>(&element)) {
            flow.advance(space->points);
        } else if (const auto* table = std::get_if<TableSpec>(&element)) {
            TablePlacer(metrics, cell_text, flow, *table, tables++).place();
        } else if (!flow.page().empty()) {
            flow.new_page();
        }
    }
    return flow.finish();
}

void PdfDocument::write(const std::filesystem::path& file) const {
    PdfRenderer::write(layout(), PdfTextMetrics(fonts_), file);
}

} // namespace tarvik
