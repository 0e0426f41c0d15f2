#include "utils/pdf_markup.h"

#include <array>
#include <utility>

namespace tarvik {

namespace {

enum class Token { None, BoldOn, BoldOff, Break };

struct Literal {
    const char16_t* text;
    Token token;
    QChar character;
};

const std::array<Literal, 10> kLiterals = {{
    {u"<b>", Token::BoldOn, QChar()},
    {u"</b>", Token::BoldOff, QChar()},
    {u"<br/>", Token::Break, QChar()},
    {u"<br />", Token::Break, QChar()},
    {u"<br>", Token::Break, QChar()},
    {u"&lt;", Token::None, QChar(u'<')},
    {u"&gt;", Token::None, QChar(u'>')},
    {u"&amp;", Token::None, QChar(u'&')},
    {u"&quot;", Token::None, QChar(u'"')},
    {u"&#39;", Token::None, QChar(u'\'')},
}};

class RunBuilder {
public:
    void add(QChar character) { current_.text.append(character); }
    void set_bold(bool bold) {
        if (bold != current_.bold) {
            flush();
            current_.bold = bold;
        }
    }
    std::vector<TextRun> finish() {
        flush();
        return std::move(runs_);
    }

private:
    void flush() {
        if (!current_.text.isEmpty()) {
            runs_.push_back(current_);
            current_.text.clear();
        }
    }

    std::vector<TextRun> runs_;
    TextRun current_;
};

} // namespace

std::vector<TextRun> PdfMarkup::parse(const QString& markup) {
    RunBuilder runs;
    qsizetype at = 0;
    while (at < markup.size()) {
        const QChar here = markup.at(at);
        const Literal* found = nullptr;
        if (here == u'<' || here == u'&') {
            for (const Literal& literal : kLiterals) {
                if (QStringView(markup).mid(at).startsWith(QStringView(literal.text))) {
                    found = &literal;
                    break;
                }
            }
        }
        if (found == nullptr) {
            // A line end in the source is only white space, as in any paragraph text.
            runs.add(here == u'\n' ? QChar(u' ') : here);
            ++at;
            continue;
        }
        switch (found->token) {
        case Token::BoldOn:
            runs.set_bold(true);
            break;
        case Token::BoldOff:
            runs.set_bold(false);
            break;
        case Token::Break:
            runs.add(QChar::LineSeparator);
            break;
        case Token::None:
            runs.add(found->character);
            break;
        }
        at += QStringView(found->text).size();
    }
    return runs.finish();
}

QString PdfMarkup::escape(const QString& text) {
    QString escaped = text.toHtmlEscaped();
    escaped.replace(u'\'', QStringLiteral("&#39;"));
    return escaped;
}

QString PdfMarkup::plain_text(const std::vector<TextRun>& runs) {
    QString text;
    for (const TextRun& run : runs) {
        text += run.text;
    }
    return text;
}

} // namespace tarvik
