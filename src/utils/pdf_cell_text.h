#pragma once

#include "utils/pdf_text_metrics.h"

#include <QHash>
#include <QString>
#include <unordered_map>
#include <vector>

namespace tarvik {

// A cell's text set for its column: the lines it is drawn on and their size.
struct CellLines {
    double size_pt = 0;
    std::vector<QString> lines; // without the spaces they were broken at
    std::vector<double> widths; // of each line, in points
};

// Fits a table cell's text to the width of its column. A text that does not fit at its size
// shrinks, but only to kSmallestSize, below which print cannot be read; what still does not fit
// wraps onto further lines, at spaces and after commas, hyphens and slashes, and inside a word
// (between any two characters) only where the word alone is wider than the column.
class PdfCellText {
public:
    static constexpr double kSmallestSize = 6;

    explicit PdfCellText(const PdfTextMetrics& metrics) : metrics_(metrics) {}

    const CellLines& fit(const QString& text, bool bold, double size_pt, double width_pt) const;

private:
    CellLines lay_out(const QString& text, bool bold, double size_pt, double width_pt) const;
    // The size, in tenths of a point, at which the text fits on one line; never below
    // smallest_tenths.
    int shrunk_tenths(const QString& text, bool bold, int size_tenths, int smallest_tenths,
                      double width_pt) const;
    std::vector<QString> wrapped(const QString& text, bool bold, double size_pt,
                                 double width_pt) const;
    // Where a piece that fits on no line is broken: the most characters that fit, one at least.
    qsizetype fitting_prefix(const QString& piece, bool bold, double size_pt,
                             double width_pt) const;
    bool fits(const QString& line, bool bold, double size_pt, double width_pt) const;

    struct Key {
        QString text;
        bool bold = false;
        int size_tenths = 0;
        int width_hundredths = 0;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& key) const {
            return qHashMulti(0, key.text, key.bold, key.size_tenths, key.width_hundredths);
        }
    };

    const PdfTextMetrics& metrics_;
    // Report cells repeat (statuses, device lists, settlements): each is fitted once. The rows
    // hold references to what was fitted, which a node-based map keeps in place.
    mutable std::unordered_map<Key, CellLines, KeyHash> fitted_;
};

} // namespace tarvik
