#include "utils/pdf_cell_text.h"

#include <QTextBoundaryFinder>
#include <algorithm>
#include <cmath>

namespace tarvik {

namespace {

constexpr double kSurelyWider = 1.02;

int tenths_of(double size_pt) {
    return static_cast<int>(std::lround(size_pt * 10));
}

QString without_trailing_spaces(const QString& text) {
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace()) {
        --end;
    }
    return text.left(end);
}

// A cell is drawn on lines of its own making: a line feed, tab or other control space in the
// data is a blank like any other (a carriage return and line feed make one).
QString as_one_line(const QString& text) {
    QString line = text;
    line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    for (QChar& c : line) {
        const QChar::Category category = c.category();
        if (c.isSpace() && (category == QChar::Other_Control || category == QChar::Separator_Line ||
                            category == QChar::Separator_Paragraph)) {
            c = u' ';
        }
    }
    return line;
}

// A hyphen or a slash ends a line only between two parts of a word ("Хаджидимово-" /
// "Садово"), never at a dash standing alone or at the front of a word.
bool joins_parts(const QString& text, qsizetype mark) {
    const QChar c = text.at(mark);
    return (c == u'-' || c == u'/') && mark > 0 && !text.at(mark - 1).isSpace();
}

// The text cut after every run of spaces, after every comma (after the spaces that follow it)
// and after the hyphens and slashes inside words, so that each piece but the last ends where a
// line may end.
std::vector<QString> breakable_pieces(const QString& text) {
    std::vector<QString> pieces;
    qsizetype start = 0;
    for (qsizetype i = 1; i < text.size(); ++i) {
        const QChar before = text.at(i - 1);
        const bool may_end = before.isSpace() || before == u',' || joins_parts(text, i - 1);
        if (may_end && !text.at(i).isSpace()) {
            pieces.push_back(text.mid(start, i - start));
            start = i;
        }
    }
    pieces.push_back(text.mid(start));
    return pieces;
}

} // namespace

const CellLines& PdfCellText::fit(const QString& cell, bool bold, double size_pt,
                                  double width_pt) const {
    const QString text = as_one_line(cell);
    const Key key{text, bold, tenths_of(size_pt), static_cast<int>(std::lround(width_pt * 100))};
    auto found = fitted_.find(key);
    if (found == fitted_.end()) {
        found = fitted_.emplace(key, lay_out(text, bold, size_pt, width_pt)).first;
    }
    return found->second;
}

CellLines PdfCellText::lay_out(const QString& text, bool bold, double size_pt,
                               double width_pt) const {
    const int nominal = tenths_of(size_pt);
    const int smallest = std::min(nominal, tenths_of(kSmallestSize));
    const int size_tenths = shrunk_tenths(text, bold, nominal, smallest, width_pt);
    const double size = size_tenths / 10.0;
    CellLines cell{size, {}, {}};
    // A text far too wide even at the smallest size is not measured at it again.
    const double estimate = metrics_.width(text, bold, size_pt) * size / size_pt;
    if (estimate <= width_pt * kSurelyWider && fits(text, bold, size, width_pt)) {
        cell.lines.push_back(text);
    } else {
        cell.lines = wrapped(text, bold, size, width_pt);
    }
    for (const QString& line : cell.lines) {
        cell.widths.push_back(metrics_.width(line, bold, size));
    }
    return cell;
}

int PdfCellText::shrunk_tenths(const QString& text, bool bold, int size_tenths, int smallest_tenths,
                               double width_pt) const {
    const double natural = metrics_.width(text, bold, size_tenths / 10.0);
    if (natural <= width_pt || natural <= 0) {
        return size_tenths;
    }
    // Widths grow in proportion to the size but for the rounding of the glyphs' sizes (well
    // under 1 %); the loop only corrects that.
    int tenths = static_cast<int>(std::floor(size_tenths * width_pt / natural));
    if (tenths <= smallest_tenths) {
        return smallest_tenths;
    }
    while (tenths > smallest_tenths && !fits(text, bold, tenths / 10.0, width_pt)) {
        --tenths;
    }
    return tenths;
}

std::vector<QString> PdfCellText::wrapped(const QString& text, bool bold, double size_pt,
                                          double width_pt) const {
    std::vector<QString> lines;
    auto end_line = [&lines](const QString& line) {
        const QString trimmed = without_trailing_spaces(line);
        if (!trimmed.isEmpty()) {
            lines.push_back(trimmed);
        }
    };
    QString line;
    for (const QString& piece : breakable_pieces(text)) {
        if (fits(line + piece, bold, size_pt, width_pt)) {
            line += piece;
            continue;
        }
        end_line(line);
        line = piece;
        // A column narrower than its paddings fits nothing: each grapheme gets a line.
        while (!without_trailing_spaces(line).isEmpty() && !fits(line, bold, size_pt, width_pt)) {
            const qsizetype cut = fitting_prefix(line, bold, size_pt, width_pt);
            end_line(line.left(cut));
            line = line.mid(cut);
            if (without_trailing_spaces(line).isEmpty()) {
                line.clear();
            }
        }
    }
    end_line(line);
    return lines;
}

qsizetype PdfCellText::fitting_prefix(const QString& piece, bool bold, double size_pt,
                                      double width_pt) const {
    // Cuts fall between graphemes, so a letter and its marks, or a surrogate pair, stay whole.
    std::vector<qsizetype> cuts;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, piece);
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary()) {
        cuts.push_back(at);
    }
    if (cuts.empty()) {
        return piece.size();
    }
    const auto first_too_long = std::partition_point(cuts.begin(), cuts.end(), [&](qsizetype cut) {
        return fits(piece.left(cut), bold, size_pt, width_pt);
    });
    return first_too_long == cuts.begin() ? cuts.front() : *(first_too_long - 1);
}

bool PdfCellText::fits(const QString& line, bool bold, double size_pt, double width_pt) const {
    return metrics_.width(without_trailing_spaces(line), bold, size_pt) <= width_pt;
}

} // namespace tarvik
