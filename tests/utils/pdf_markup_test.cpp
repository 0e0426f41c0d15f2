#include "support/printers.h"
#include "utils/pdf_markup.h"

#include <gtest/gtest.h>

namespace tarvik {

void PrintTo(const TextRun& run, std::ostream* out) {
    *out << (run.bold ? "<b>" : "") << run.text.toStdString() << (run.bold ? "</b>" : "");
}

namespace {

const QString kBreak(QChar::LineSeparator);

TEST(PdfMarkup, OnlyBoldAndLineBreaksAreMarkup) {
    struct Case {
        QString markup;
        std::vector<TextRun> runs;
    };
    const Case cases[] = {
        {"", {}},
        {"Класиране", {{"Класиране", false}}},
        {"<b>Генерирано на:</b> 15.12.2026", {{"Генерирано на:", true}, {" 15.12.2026", false}}},
        {"a<br/>b<br>c<br />d", {{"a" + kBreak + "b" + kBreak + "c" + kBreak + "d", false}}},
        {"<b>x<br/>y</b>", {{"x" + kBreak + "y", true}}},
        {"<b>unclosed", {{"unclosed", true}}},
        {"</b>stray", {{"stray", false}}},
        {"<img src=x.png> <i>i</i> <B>B</B>", {{"<img src=x.png> <i>i</i> <B>B</B>", false}}},
        {"&lt;b&gt; &amp; &quot;q&quot; &#39;s&#39;", {{"<b> & \"q\" 's'", false}}},
        {"&nbsp; & &amp", {{"&nbsp; & &amp", false}}},
        {"two\nlines", {{"two lines", false}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PdfMarkup::parse(c.markup), c.runs) << c.markup.toStdString();
    }
}

TEST(PdfMarkup, EscapedDataComesBackAsItsCharacters) {
    for (const QString& data :
         {QString("<b>Иван</b> & Co"), QString("<img src=\"x\">"), QString("O'Neil &amp;")}) {
        const QString markup = "<b>Име:</b> " + PdfMarkup::escape(data);
        const std::vector<TextRun> runs = PdfMarkup::parse(markup);
        ASSERT_EQ(runs.size(), 2u);
        EXPECT_EQ(runs[0], (TextRun{"Име:", true}));
        EXPECT_EQ(runs[1], (TextRun{" " + data, false}));
        EXPECT_EQ(PdfMarkup::plain_text(runs), "Име: " + data);
    }
}

} // namespace
} // namespace tarvik
