#include "utils/pdf_document.h"

#include "utils/pdf_renderer.h"
#include "utils/pdf_text_metrics.h"

#include <QTextLayout>
#include <algorithm>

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

class TablePlacer {
public:
    TablePlacer(const PdfTextMetrics& metrics, PageFlow& flow, const TableSpec& table, int index)
        : metrics_(metrics), flow_(flow), table_(table), index_(index),
          colours_(colours_of(table.look)) {
        double total = 0;
        for (const TableColumn& column : table.columns) {
            widths_.push_back(column.fraction * kContentWidth);
            total += widths_.back();
        }
        left_ = (kContentWidth - total) / 2;
        width_ = total;
        header_height_ =
            kHeaderTopPadding + kLeading * table.header_pt + table.header_bottom_padding_pt;
        body_height_ = 2 * table.body_padding_pt + kLeading * table.body_pt;
    }

    void place() {
        const double first_height =
            (table_.has_header ? header_height_ : 0) + (table_.rows.empty() ? 0 : body_height_);
        flow_.make_room(first_height);
        start_segment();
        for (size_t row = 0; row < table_.rows.size(); ++row) {
            if (flow_.y() + body_height_ > kContentHeight) {
                close_segment();
                flow_.new_page();
                start_segment();
            }
            place_row(static_cast<int>(row), table_.rows[row]);
        }
        close_segment();
    }

private:
    bool grid() const { return table_.look != TableLook::Plain; }

    void start_segment() {
        segment_top_ = flow_.y();
        if (table_.has_header) {
            QStringList headers;
            for (const TableColumn& column : table_.columns) {
                headers.append(column.header);
            }
            place_cells(-1, headers, header_height_);
        }
    }

    void place_row(int row, const QStringList& cells) { place_cells(row, cells, body_height_); }

    void place_cells(int row, const QStringList& cells, double height) {
        const bool header = row < 0;
        const QRectF rect(left_, flow_.y(), width_, height);
        const QColor fill = header ? colours_.header_fill : colours_.body_rows[row % 2];
        PdfPage& page = flow_.page();
        page.rows.push_back({index_, row, rect, fill, cells});
        if (fill.isValid()) {
            page.fills.push_back({rect, fill});
        }
        if (grid()) {
            page.lines.push_back(
                {QLineF(rect.topLeft(), rect.topRight()), kGridWidth, QColor("grey")});
        }
        double x = left_;
        for (size_t column = 0; column < table_.columns.size(); ++column) {
            const QString text = column < static_cast<size_t>(cells.size())
                                     ? cells.at(static_cast<qsizetype>(column))
                                     : QString();
            const QRectF cell(x, rect.top(), widths_[column], height);
            if (!text.isEmpty()) {
                place_cell_text(text, cell, header, table_.columns[column]);
            }
            x += widths_[column];
        }
        flow_.advance(height);
    }

    void place_cell_text(const QString& text, const QRectF& cell, bool header,
                         const TableColumn& column) {
        const double nominal = header ? table_.header_pt : table_.body_pt;
        const bool bold = (header || column.body_bold) && metrics_.fonts().has_bold;
        const double size =
            metrics_.fitting_size(text, bold, nominal, cell.width() - 2 * kCellSidePadding);
        const double text_width = metrics_.width(text, bold, size);
        const Qt::Alignment align = header ? Qt::AlignHCenter : column.body_align;
        double x = cell.left() + (cell.width() - text_width) / 2;
        if (align & Qt::AlignLeft) {
            x = cell.left() + kCellSidePadding;
        } else if (align & Qt::AlignRight) {
            x = cell.right() - kCellSidePadding - text_width;
        }
        const double top_padding = header ? kHeaderTopPadding : table_.body_padding_pt;
        const double ascent = metrics_.ascent(bold, size);
        const double descent = metrics_.descent(bold, size);
        const double baseline =
            cell.top() + top_padding + (kLeading * nominal - ascent - descent) / 2 + ascent;
        const QColor colour = header ? colours_.header_text : QColor("black");
        flow_.page().texts.push_back({text, metrics_.fonts().face_for(bold), bold, size, colour,
                                      QPointF(x, baseline), cell});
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
    PageFlow& flow_;
    const TableSpec& table_;
    int index_;
    LookColours colours_;
    std::vector<double> widths_;
    double left_ = 0;
    double width_ = 0;
    double header_height_ = 0;
    double body_height_ = 0;
    double segment_top_ = 0;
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
    PageFlow flow;
    int tables = 0;
    for (const Element& element : elements_) {
        if (const auto* paragraph = std::get_if<Paragraph>(&element)) {
            ParagraphPlacer(metrics, flow).place(paragraph->runs, paragraph->style);
        } else if (const auto* space = std::get_if<Space>(&element)) {
            flow.advance(space->points);
        } else if (const auto* table = std::get_if<TableSpec>(&element)) {
            TablePlacer(metrics, flow, *table, tables++).place();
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
