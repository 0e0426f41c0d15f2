/*
 * Lays out documents with PdfDocument in the DejaVu Sans fonts and checks the PdfPage records that
 * layout() returns: rows, texts, lines, fills and paragraphs, placed in points from the top left
 * of the content area. The tests cover tables running over pages, table looks, column widths and
 * alignment, cells that shrink or wrap, and rows taller than a page. They also cover paragraph
 * spacing, page breaks and wrapping. The fixture skips each test when the regular DejaVu file is
 * missing; tests that need another font set or a fresh document build their own PdfDocument.
 */
#include "pdf_pages.h"
#include "pdf_test_fonts.h"
#include "support/printers.h"
#include "utils/pdf_document.h"
#include "utils/pdf_text_metrics.h"

#include <cmath>
#include <gtest/gtest.h>
#include <optional>

namespace tarvik {
namespace {

using pdf_page::kContentHeight;
using pdf_page::kContentWidth;
using test::rows_of;

// Slack in points for comparing sums of floating positions.
constexpr double kTolerance = 0.01;

// The fractions sum to 0.95, so per the column test the table starts 0.025 of the content width in
// from the left; row i holds i, "Име i" and "x".
TableSpec numbered_table(int rows, TableLook look = TableLook::Grey) {
    TableSpec table;
    table.look = look;
    table.columns = {{"№", 0.25, Qt::AlignHCenter, false},
                     {"Име", 0.5, Qt::AlignLeft, false},
                     {"Край", 0.2, Qt::AlignRight, false}};
    for (int i = 0; i < rows; ++i) {
        table.rows.push_back({QString::number(i), QStringLiteral("Име %1").arg(i), "x"});
    }
    return table;
}

class PdfLayout : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(test::dejavu_regular())) {
            GTEST_SKIP() << "DejaVu Sans not installed";
        }
    }
    PdfDocument document{test::dejavu_fonts()};
};

// On every page the header (row -1) comes first, at the very top on pages after the first. Body
// rows follow without gaps, number on from the page before and end within the content height, so
// all 150 appear once each.
TEST_F(PdfLayout, LongTablesRepeatTheirHeaderAndNeverSplitARow) {
    document.add_text_paragraph("Заглавие", {});
    document.add_table(numbered_table(150));
    const std::vector<PdfPage> pages = document.layout();
    ASSERT_GE(pages.size(), 3u);
    int next = 0;
    for (size_t p = 0; p < pages.size(); ++p) {
        const auto rows = rows_of(pages[p], 0);
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.front().row, -1) << "page " << p;
        EXPECT_EQ(rows.front().cells, (QStringList{"№", "Име", "Край"}));
        if (p > 0) {
            EXPECT_NEAR(rows.front().rect.top(), 0, kTolerance);
        }
        for (size_t i = 1; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].row, next++);
            EXPECT_LE(rows[i].rect.bottom(), kContentHeight + kTolerance);
            EXPECT_NEAR(rows[i].rect.top(), rows[i - 1].rect.bottom(), kTolerance);
        }
    }
    EXPECT_EQ(next, 150);
    // Every page is full but the last: the next row would not have fitted.
    const PlacedRow last_on_first = rows_of(pages[0], 0).back();
    EXPECT_GT(last_on_first.rect.bottom() + last_on_first.rect.height(), kContentHeight);
}

// 80 rows fill exactly two pages. Header rows take the look's fill, even body rows white and odd
// ones the look's tint, while grid lines stay grey at 0.5 pt in both looks. The header is checked
// on page 2, where it is repeated.
TEST_F(PdfLayout, TableLooksAndTheirColours) {
    struct Case {
        TableLook look;
        const char* header_fill;
        const char* header_text;
        const char* odd_row;
    };
    const Case cases[] = {{TableLook::Grey, "#808080", "#f5f5f5", "#f5f5f5"},
                          {TableLook::Blue, "#00008b", "#ffffff", "#f0f8ff"}};
    for (const Case& c : cases) {
        PdfDocument looks(test::dejavu_fonts());
        looks.add_table(numbered_table(80, c.look));
        const std::vector<PdfPage> pages = looks.layout();
        ASSERT_EQ(pages.size(), 2u);
        for (const PdfPage& page : pages) {
            for (const PlacedRow& row : page.rows) {
                const char* expected =
                    row.row < 0 ? c.header_fill : (row.row % 2 == 0 ? "#ffffff" : c.odd_row);
                EXPECT_EQ(row.fill.name(), expected) << row.row;
            }
            for (const PlacedLine& line : page.lines) {
                EXPECT_EQ(line.colour.name(), "#808080");
                EXPECT_DOUBLE_EQ(line.width_pt, 0.5);
            }
        }
        const PlacedText* header = test::find_text(pages[1], "Име");
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->colour.name(), c.header_text);
        EXPECT_TRUE(header->bold);
        EXPECT_EQ(header->face, "DejaVu Sans-Bold");
        const PlacedText* body = test::find_text(pages[1], "Име 79");
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->colour.name(), "#000000");
        EXPECT_FALSE(body->bold);
        EXPECT_EQ(body->face, "DejaVu Sans");
    }
}

// A plain table without a header has no lines or fills, its first row is body row 0, and body_bold
// makes only column 0 bold.
TEST_F(PdfLayout, PlainTablesHaveNoGridNorBackgrounds) {
    TableSpec table = numbered_table(3, TableLook::Plain);
    table.has_header = false;
    table.columns[0].body_bold = true;
    document.add_table(table);
    const PdfPage page = document.layout().at(0);
    EXPECT_TRUE(page.lines.empty());
    EXPECT_TRUE(page.fills.empty());
    ASSERT_EQ(page.rows.size(), 3u);
    EXPECT_EQ(page.rows[0].row, 0);
    EXPECT_TRUE(test::find_text(page, "0")->bold);
    EXPECT_FALSE(test::find_text(page, "Име 0")->bold);
}

// The table starts at (W - 0.95 W) / 2 = 0.025 W. Centred text leaves equal space on both sides,
// left text starts 2 pt in, and right text starts between the cell's centre and its right padding.
// Baselines stay inside the 3 pt top and bottom paddings.
TEST_F(PdfLayout, ColumnsFollowTheirFractionsAndAlignments) {
    document.add_table(numbered_table(1));
    const PdfPage page = document.layout().at(0);
    const double left = (kContentWidth - 0.95 * kContentWidth) / 2;
    const PlacedRow& header = page.rows.at(0);
    EXPECT_NEAR(header.rect.left(), left, kTolerance);
    EXPECT_NEAR(header.rect.width(), 0.95 * kContentWidth, kTolerance);

    const PlacedText* centred = test::find_text(page, "0");
    EXPECT_NEAR(centred->box.left(), left, kTolerance);
    EXPECT_NEAR(centred->box.width(), 0.25 * kContentWidth, kTolerance);
    const double text_width =
        centred->box.width() - 2 * (centred->baseline.x() - centred->box.left());
    EXPECT_GT(text_width, 0);
    const PlacedText* left_aligned = test::find_text(page, "Име 0");
    EXPECT_NEAR(left_aligned->baseline.x(), left + 0.25 * kContentWidth + 2, kTolerance);
    const PlacedText* right_aligned = test::find_text(page, "x");
    EXPECT_LT(right_aligned->baseline.x(), right_aligned->box.right() - 2);
    EXPECT_GT(right_aligned->baseline.x(), right_aligned->box.center().x());
    // The text sits inside its cell, between the paddings.
    EXPECT_GT(left_aligned->baseline.y(), left_aligned->box.top() + 3);
    EXPECT_LT(left_aligned->baseline.y(), left_aligned->box.bottom() - 3);
}

// Body text starts at 7 pt and shrinks to as little as 6 pt to stay on one line. It then wraps at
// 6 pt after spaces, commas, hyphens or slashes, or anywhere in a word wider than the column. Line
// feeds, carriage returns and tabs act as blanks.
TEST_F(PdfLayout, OverLongCellsShrinkToSixPointsThenWrapWithinTheirCell) {
    struct Case {
        const char* what;
        QString text;
        double fraction;
        double size;
        QStringList lines;
    };
    const Case cases[] = {
        {"fits at its size", "3/11 (1,2,МФ14)", 0.12, 7, {"3/11 (1,2,МФ14)"}},
        {"a little too wide: shrunk on one line",
         "Класиран (+0:12)",
         0.12,
         6.7,
         {"Класиран (+0:12)"}},
        {"wrapped after commas",
         "11/11 (1,2,3,4,5,6,7,8,9,10,МФ14)",
         0.12,
         6,
         {"11/11 (1,2,3,4,5,6,7,", "8,9,10,МФ14)"}},
        {"wrapped at spaces",
         "Некласиран (липсва поне едно от 1, 2, 3)",
         0.14,
         6,
         {"Некласиран (липсва", "поне едно от 1, 2, 3)"}},
        {"a word wider than its column broken anywhere",
         QString(11, QChar(u'Ж')),
         0.05,
         6,
         {"ЖЖЖ", "ЖЖЖ", "ЖЖЖ", "ЖЖ"}},
        {"wrapped after a hyphen, which stays on the first line",
         "Хаджидимово-Садово",
         0.10,
         6,
         {"Хаджидимово-", "Садово"}},
        {"after the last hyphen that fits",
         "Хаджистойчев-Чорбаджийски-Бояджиевски",
         0.18,
         6,
         {"Хаджистойчев-", "Чорбаджийски-Бояджиевски"}},
        {"wrapped after a slash", "Първомай/Пловдивска", 0.10, 6, {"Първомай/", "Пловдивска"}},
        {"line feeds and tabs are blanks",
         "ред1\nред2\tред3\r\nред4",
         0.3,
         7,
         {"ред1 ред2 ред3 ред4"}},
        {"a line feed wraps like a space",
         "Некласиран (липсва\nпоне едно от 1, 2, 3)",
         0.14,
         6,
         {"Некласиран (липсва", "поне едно от 1, 2, 3)"}},
    };
    const PdfTextMetrics metrics(test::dejavu_fonts());
    // The first case's offset of the "x" baseline from its row's centre; every case must match it,
    // so the one-line cell stays centred however tall the row grows.
    std::optional<double> centre_offset;
    for (const Case& c : cases) {
        PdfDocument cells(test::dejavu_fonts());
        TableSpec table;
        table.columns = {{"Текст", c.fraction, Qt::AlignHCenter, false},
                         {"Друго", 0.1, Qt::AlignHCenter, false}};
        table.rows = {{c.text, "x"}};
        cells.add_table(table);
        const PdfPage page = cells.layout().at(0);
        const PlacedRow& row = page.rows.at(1);
        QStringList lines;
        double previous_baseline = 0;
        for (const PlacedText& text : page.texts) {
            // Skips the header's texts, which lie above the tested row, and the neighbour cell
            // "x".
            if (text.box.top() < row.rect.top() || text.text == "x") {
                continue;
            }
            lines.append(text.text);
            EXPECT_DOUBLE_EQ(text.size_pt, c.size) << c.what;
            const double width = metrics.width(text.text, text.bold, text.size_pt);
            // Each line, measured by PdfTextMetrics on the same fonts, must fit between the 2 pt
            // side paddings.
            EXPECT_GE(text.baseline.x(), text.box.left() + 2 - kTolerance) << c.what;
            EXPECT_LE(text.baseline.x() + width, text.box.right() - 2 + kTolerance) << c.what;
            if (lines.size() > 1) {
                // Lines are 1.2 times the size apart, so 7.2 pt at 6 pt.
                EXPECT_NEAR(text.baseline.y() - previous_baseline, 1.2 * c.size, kTolerance);
            }
            previous_baseline = text.baseline.y();
        }
        EXPECT_EQ(lines, c.lines) << c.what;
        // The row grows to hold the lines; a one-line cell beside them sits in its middle.
        const double lines_height = 1.2 * c.size * static_cast<double>(c.lines.size());
        // 8.4 is one 7 pt line of the "x" cell (1.2 × 7); two 6 pt lines need 14.4, so such a row
        // is 3 + 14.4 + 3 = 20.4 pt tall.
        EXPECT_NEAR(row.rect.height(), 3 + std::max(8.4, lines_height) + 3, kTolerance) << c.what;
        const PlacedText* other = test::find_text(page, "x");
        ASSERT_NE(other, nullptr);
        EXPECT_DOUBLE_EQ(other->size_pt, 7);
        const double offset = other->baseline.y() - row.rect.center().y();
        if (!centre_offset) {
            centre_offset = offset;
        }
        EXPECT_NEAR(offset, *centre_offset, kTolerance) << c.what;
    }
}

// Each character still appears on a line of its own, and only the narrow column's texts have boxes
// under 3 pt wide. The header is broken into its letters, the blanks of "Ж-Ж а" are dropped, and
// the blank-only cell draws nothing yet still makes a row.
TEST_F(PdfLayout, AColumnNarrowerThanItsPaddingsStillShowsEveryCharacter) {
    // The cells' side paddings (2 pt each) take more than the whole column.
    for (const double fraction : {0.0, 0.005}) {
        PdfDocument narrow(test::dejavu_fonts());
        TableSpec table;
        table.columns = {{"Тясна", fraction, Qt::AlignHCenter, false},
                         {"Друго", 0.1, Qt::AlignHCenter, false}};
        table.rows = {{"Ж-Ж а", "x"}, {"   ", "y"}};
        narrow.add_table(table);
        const PdfPage page = narrow.layout().at(0);
        ASSERT_EQ(page.rows.size(), 3u) << fraction;
        QStringList drawn;
        for (const PlacedText& text : page.texts) {
            if (text.box.width() < 3) {
                drawn.append(text.text);
            }
        }
        EXPECT_EQ(drawn, (QStringList{"Т", "я", "с", "н", "а", "Ж", "-", "Ж", "а"})) << fraction;
    }
}

// A settlement of over 3000 characters in a 0.1 column cannot fit on one page, so row 1 is split
// into parts, each below that page's repeated header. No row or text goes past the content height,
// and the parts together show the whole text yet count as one body row.
TEST_F(PdfLayout, ARowTallerThanAPageGoesOnBelowTheNextPagesHeader) {
    QString settlement;
    while (settlement.size() < 3000) {
        settlement += "Ново село, ";
    }
    TableSpec table = numbered_table(3);
    table.columns[1].fraction = 0.1;
    table.rows[1][1] = settlement;
    document.add_table(table);
    const std::vector<PdfPage> pages = document.layout();
    ASSERT_GE(pages.size(), 2u);
    QString shown;
    int parts = 0;
    for (size_t p = 0; p < pages.size(); ++p) {
        const auto rows = rows_of(pages[p], 0);
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.front().row, -1) << "page " << p;
        for (const PlacedRow& row : rows) {
            EXPECT_LE(row.rect.bottom(), kContentHeight + kTolerance) << "page " << p;
            // parts counts the pieces of row 1 already seen, so only the first piece is not marked
            // continued.
            EXPECT_EQ(row.continued, row.row == 1 && parts > 0);
            parts += row.row == 1 ? 1 : 0;
        }
        for (const PlacedText& text : pages[p].texts) {
            EXPECT_LE(text.box.bottom(), kContentHeight + kTolerance);
            if (text.text.startsWith("Ново") || text.text.startsWith("село")) {
                shown += text.text + u' ';
            }
        }
    }
    EXPECT_GE(parts, 2);
    EXPECT_EQ(shown.simplified(), settlement.simplified());
    EXPECT_EQ(test::body_cells(pages, 0).size(), 3u) << "the parts of a row are one row";
}

// The empty paragraph places nothing but still takes its 8 pt. "Текст" at 10 pt is one 12 pt line
// with nothing after it, and add_space(15) puts the table's header at 8 + 12 + 15 = 35.
TEST_F(PdfLayout, EmptyParagraphsStillTakeTheirSpaceAfter) {
    document.add_text_paragraph("", {ParagraphRole::Body, 9, Qt::AlignLeft, 8});
    document.add_text_paragraph("Текст", {ParagraphRole::Body, 10, Qt::AlignLeft, 0});
    document.add_space(15);
    document.add_table(numbered_table(0));
    const PdfPage page = document.layout().at(0);
    ASSERT_EQ(page.paragraphs.size(), 1u);
    EXPECT_NEAR(page.paragraphs[0].rect.top(), 8, kTolerance);
    EXPECT_NEAR(page.paragraphs[0].rect.height(), 12, kTolerance);
    EXPECT_NEAR(page.rows.at(0).rect.top(), 8 + 12 + 15, kTolerance);
}

// Breaks at the start, doubled breaks and breaks at the end add no pages, so two paragraphs make
// two pages.
TEST_F(PdfLayout, PageBreaksNeverMakeEmptyPages) {
    document.add_page_break();
    document.add_text_paragraph("едно", {});
    document.add_page_break();
    document.add_page_break();
    document.add_text_paragraph("две", {});
    document.add_page_break();
    const std::vector<PdfPage> pages = document.layout();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(test::paragraphs_of(pages[0]), QStringList{"едно"});
    EXPECT_EQ(test::paragraphs_of(pages[1]), QStringList{"две"});
}

// Only 20 pt are left, and the paragraph takes part of them, so the header and its rows all move
// to page 2 and page 1 has no rows.
TEST_F(PdfLayout, ATableThatCannotStartHereMovesToTheNextPage) {
    document.add_space(kContentHeight - 20);
    document.add_text_paragraph("x", {});
    document.add_table(numbered_table(2));
    const std::vector<PdfPage> pages = document.layout();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_TRUE(pages[0].rows.empty());
    EXPECT_EQ(pages[1].rows.size(), 3u);
}

// Forty words at 10 pt wrap into 12 pt lines, so the height is a whole number of lines, at least
// two. The bold label is its own text in darkblue (#00008b) and the next run is regular. No text
// leaves the content width or keeps a line separator, and the shorter last line is centred to
// within 1 pt.
TEST_F(PdfLayout, ParagraphsWrapAlignAndMarkBoldRuns) {
    QString long_text;
    for (int i = 0; i < 40; ++i) {
        long_text += "дума ";
    }
    document.add_paragraph({{"Етикет:", true}, {" " + long_text.trimmed(), false}},
                           {ParagraphRole::Body, 10, Qt::AlignHCenter, 6, QColor("darkblue")});
    const PdfPage page = document.layout().at(0);
    ASSERT_EQ(page.paragraphs.size(), 1u);
    const double height = page.paragraphs[0].rect.height();
    EXPECT_GE(height, 24 - kTolerance) << "several lines of 12 pt";
    EXPECT_NEAR(std::remainder(height, 12), 0, kTolerance);
    const PlacedText& label = page.texts.at(0);
    EXPECT_EQ(label.text, "Етикет:");
    EXPECT_TRUE(label.bold);
    EXPECT_EQ(label.colour.name(), "#00008b");
    for (const PlacedText& text : page.texts) {
        EXPECT_GE(text.box.left(), -kTolerance);
        EXPECT_LE(text.box.right(), kContentWidth + kTolerance);
        EXPECT_FALSE(text.text.contains(QChar::LineSeparator));
    }
    EXPECT_FALSE(page.texts.at(1).bold);
    // The last line is shorter and centred.
    const PlacedText& last = page.texts.back();
    EXPECT_NEAR(last.box.left() + last.box.width() / 2, kContentWidth / 2, 1);
}

// With the set from dejavu_fonts(false), both the bold title and the table header must come out
// unmarked in the regular face.
TEST_F(PdfLayout, WithoutABoldFaceBoldTextIsRegular) {
    PdfDocument regular(test::dejavu_fonts(false));
    regular.add_text_paragraph("ЗАГЛАВИЕ",
                               {ParagraphRole::Title, 16, Qt::AlignHCenter, 20, Qt::black, true});
    regular.add_table(numbered_table(1));
    const std::vector<PdfPage> pages = regular.layout();
    for (const PlacedText& text : pages.at(0).texts) {
        EXPECT_FALSE(text.bold) << text.text.toStdString();
        EXPECT_EQ(text.face, "DejaVu Sans");
    }
}

TEST_F(PdfLayout, LineBreaksSplitAParagraphIntoLines) {
    document.add_markup_paragraph("<b>А:</b> 1<br/><b>Б:</b> 2", {});
    const PdfPage page = document.layout().at(0);
    ASSERT_EQ(page.texts.size(), 4u);
    EXPECT_EQ(test::texts_of(page), (QStringList{"А:", " 1", "Б:", " 2"}));
    EXPECT_NEAR(page.texts[2].baseline.y() - page.texts[0].baseline.y(), 12, kTolerance);
    EXPECT_NEAR(page.texts[2].baseline.x(), 0, kTolerance);
    EXPECT_EQ(page.paragraphs.at(0).text, "А: 1\nБ: 2");
}

} // namespace
} // namespace tarvik
