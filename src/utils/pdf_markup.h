#pragma once

#include <QString>
#include <vector>

namespace tarvik {

// A stretch of paragraph text in one face. A line break inside the text is QChar::LineSeparator.
struct TextRun {
    QString text;
    bool bold = false;

    bool operator==(const TextRun&) const = default;
};

// The little markup report paragraphs accept: "<b>", "</b>" and "<br/>" (also "<br>" and
// "<br />"), and the entities &lt; &gt; &amp; &quot; &#39;. Everything else is literal text, so
// a stray "<img src=...>" prints as those characters. Whoever puts data into a marked-up text
// escapes it first with escape().
class PdfMarkup {
public:
    static std::vector<TextRun> parse(const QString& markup);
    static QString escape(const QString& text);
    // The text of the runs without any markup.
    static QString plain_text(const std::vector<TextRun>& runs);
};

} // namespace tarvik
