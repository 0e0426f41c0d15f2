#pragma once

#include "utils/pdf_fonts.h"
#include "utils/pdf_markup.h"

#include <QColor>
#include <QLineF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <variant>
#include <vector>

namespace tarvik {

// Report pages are A4 portrait with margins of 1 cm (left), 0.5 cm (right), 1 cm (top and
// bottom). All lengths below are points; positions are measured from the top left corner of the
// content area.
namespace pdf_page {
constexpr double kPointsPerCm = 72.0 / 2.54;
constexpr double kContentWidth = 19.5 * kPointsPerCm;
constexpr double kContentHeight = 27.7 * kPointsPerCm;
} // namespace pdf_page

enum class ParagraphRole { Title, Heading, Body };

struct ParagraphStyle {
    ParagraphRole role = ParagraphRole::Body;
    double size_pt = 10;
    Qt::Alignment align = Qt::AlignLeft;
    double space_after_pt = 0;
    QColor colour = Qt::black;
    // The whole paragraph in the bold face (titles and headings).
    bool bold = false;
};

// Grey and blue: header row in a dark colour, body rows alternating, a grey grid. Plain: no
// grid and no backgrounds.
enum class TableLook { Grey, Blue, Plain };

// What a table column holds: texts, which wrap and give width to the numbers; numbers (places,
// start numbers, counts, times), which are never broken across lines; or labels (age/gender,
// statuses), which keep their width and wrap as texts do.
enum class CellKind { Text, Number, Label };

struct TableColumn {
    QString header;
    double fraction = 0; // of the content width
    Qt::Alignment body_align = Qt::AlignHCenter;
    bool body_bold = false;
    CellKind kind = CellKind::Text;
};

struct TableSpec {
    std::vector<TableColumn> columns;
    TableLook look = TableLook::Grey;
    bool has_header = true;
    double header_pt = 8;
    double body_pt = 7;
    double header_bottom_padding_pt = 6;
    double body_padding_pt = 3;
    std::vector<QStringList> rows;
};

// What the layout placed on a page. Tests read it; the renderer draws it.
struct PlacedText {
    QString text;
    QString face; // the face name, "<face>-Bold" for the bold face
    bool bold = false;
    double size_pt = 0;
    QColor colour;
    QPointF baseline; // where the text starts on its base line
    QRectF box;       // the line or the cell the text sits in
};

struct PlacedFill {
    QRectF rect;
    QColor colour;
};

struct PlacedLine {
    QLineF line;
    double width_pt = 0;
    QColor colour;
};

struct PlacedParagraph {
    QString text; // the paragraph's text on this page, without markup
    ParagraphRole role = ParagraphRole::Body;
    QRectF rect;
};

struct PlacedRow {
    int table = 0; // counted from 0 in the order the tables were added
    int row = 0;   // -1 for the header row, else the body row from 0
    QRectF rect;
    QColor fill; // invalid when the row has no background
    QStringList cells;
    // A row taller than a page goes on below the next page's header; the parts after the first
    // are marked continued.
    bool continued = false;
};

struct PdfPage {
    std::vector<PlacedParagraph> paragraphs;
    std::vector<PlacedRow> rows;
    std::vector<PlacedText> texts;
    std::vector<PlacedFill> fills;
    std::vector<PlacedLine> lines;

    bool empty() const { return paragraphs.empty() && rows.empty(); }
};

// A report as a flow of paragraphs, spaces, tables and page breaks, laid out onto pages and
// written as PDF.
class PdfDocument {
public:
    explicit PdfDocument(FontChoice fonts);

    // The runs' texts are literal; only add_markup_paragraph reads markup.
    void add_paragraph(std::vector<TextRun> runs, const ParagraphStyle& style);
    void add_text_paragraph(const QString& text, const ParagraphStyle& style);
    void add_markup_paragraph(const QString& markup, const ParagraphStyle& style);
    void add_space(double points);
    // A cell too wide for its column shrinks down to 6 pt, then wraps; a number column too
    // narrow for a cell at 6 pt takes the width it needs from the table's text columns instead
    // (up to half their width).
    void add_table(TableSpec table);
    // A break on a page that holds nothing yet makes no empty page.
    void add_page_break();

    const FontChoice& fonts() const { return fonts_; }
    std::vector<PdfPage> layout() const;
    // Lays the report out and writes it; an existing file is replaced only by a complete report.
    // Throws std::runtime_error (or std::filesystem::filesystem_error for the folder) on failure.
    void write(const std::filesystem::path& file) const;

private:
    struct Paragraph {
        std::vector<TextRun> runs;
        ParagraphStyle style;
    };
    struct Space {
        double points;
    };
    struct PageBreak {};
    using Element = std::variant<Paragraph, Space, TableSpec, PageBreak>;

    FontChoice fonts_;
    std::vector<Element> elements_;
};

} // namespace tarvik
