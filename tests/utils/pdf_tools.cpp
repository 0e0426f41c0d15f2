/*
 * Runs the poppler command-line tools pdftotext, pdffonts and pdfinfo as child processes through
 * run and parses their standard output for the PDF tests. A tool that fails, exits non-zero or
 * takes longer than 30 seconds yields an empty string, which the parsers turn into an empty list
 * or zero pages.
 */
#include "pdf_tools.h"

#include "config.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace tarvik::test {

namespace {

// Blocks for at most 30000 ms; a timeout or a non-zero exit code returns an empty string instead
// of partial output.
QString run(const QString& tool, const QStringList& arguments) {
    QProcess process;
    process.start(tool, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

bool PdfTools::available() {
    return !QStandardPaths::findExecutable("pdftotext").isEmpty() &&
           !QStandardPaths::findExecutable("pdffonts").isEmpty() &&
           !QStandardPaths::findExecutable("pdfinfo").isEmpty();
}

QString PdfTools::text(const std::filesystem::path& pdf, std::optional<int> page) {
    // "-layout" keeps the page's columns in the text, and the trailing "-" makes pdftotext write
    // to standard output.
    QStringList arguments = {"-layout", "-enc", "UTF-8"};
    if (page) {
        arguments << "-f" << QString::number(*page) << "-l" << QString::number(*page);
    }
    arguments << path_to_qstring(pdf) << "-";
    return run("pdftotext", arguments);
}

std::vector<PdfTools::Font> PdfTools::fonts(const std::filesystem::path& pdf) {
    std::vector<Font> fonts;
    const QStringList lines = run("pdffonts", {path_to_qstring(pdf)}).split('\n');
    // name, type (may hold a space), encoding, emb, sub, uni, object, ID
    static const QRegularExpression kLine(
        R"(^(\S+)\s+.*\s(yes|no)\s+(yes|no)\s+(yes|no)\s+\d+\s+\d+\s*$)");
    // The first two lines of pdffonts output are the column header and its dashed rule. The
    // pattern anchors on the three yes/no columns from the right, because the type column may hold
    // spaces, and capture 2 is the emb column.
    for (const QString& line : lines.mid(2)) {
        const QRegularExpressionMatch match = kLine.match(line);
        if (match.hasMatch()) {
            fonts.push_back({match.captured(1), match.captured(2) == "yes"});
        }
    }
    return fonts;
}

QString PdfTools::info(const std::filesystem::path& pdf) {
    return run("pdfinfo", {path_to_qstring(pdf)});
}

int PdfTools::pages(const std::filesystem::path& pdf) {
    // Reads the "Pages:" line of pdfinfo; an empty output has no match and gives 0.
    static const QRegularExpression kPages(R"(Pages:\s+(\d+))");
    const QRegularExpressionMatch match = kPages.match(info(pdf));
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

std::vector<PdfTools::Word> PdfTools::words(const std::filesystem::path& pdf) {
    static const QRegularExpression kWord(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">(.*)</word>)re");
    std::vector<Word> words;
    // Each "<page " line opens a page before its words, so the first page's words get 1.
    int page = 0;
    const QString html = run("pdftotext", {"-bbox", "-enc", "UTF-8", path_to_qstring(pdf), "-"});
    for (const QString& line : html.split('\n')) {
        if (line.trimmed().startsWith("<page ")) {
            ++page;
            continue;
        }
        const QRegularExpressionMatch match = kWord.match(line);
        if (match.hasMatch()) {
            QString text = match.captured(5);
            // Undoes the XML entities of the bbox output; "&amp;" is replaced last, so an escaped
            // "&amp;lt;" ends as "&lt;" and not "<".
            text.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"");
            text.replace("&apos;", "'").replace("&amp;", "&");
            words.push_back({page, text, match.captured(1).toDouble(), match.captured(2).toDouble(),
                             match.captured(3).toDouble(), match.captured(4).toDouble()});
        }
    }
    return words;
}

} // namespace tarvik::test
