#pragma once

#include "utils/pdf_document.h"

#include <QStringList>
#include <map>
#include <vector>

namespace tarvik::test {

// Reading laid-out pages in tests.
inline QStringList texts_of(const PdfPage& page) {
    QStringList texts;
    for (const PlacedText& text : page.texts) {
        texts.append(text.text);
    }
    return texts;
}

inline QStringList paragraphs_of(const PdfPage& page) {
    QStringList texts;
    for (const PlacedParagraph& paragraph : page.paragraphs) {
        texts.append(paragraph.text);
    }
    return texts;
}

inline std::vector<PlacedRow> rows_of(const PdfPage& page, int table) {
    std::vector<PlacedRow> rows;
    for (const PlacedRow& row : page.rows) {
        if (row.table == table) {
            rows.push_back(row);
        }
    }
    return rows;
}

// The body rows' cells of a table over all pages, in order.
inline std::vector<QStringList> body_cells(const std::vector<PdfPage>& pages, int table) {
    std::vector<QStringList> cells;
    for (const PdfPage& page : pages) {
        for (const PlacedRow& row : rows_of(page, table)) {
            if (row.row >= 0 && !row.continued) {
                cells.push_back(row.cells);
            }
        }
    }
    return cells;
}

// The first placed text that equals the given one.
inline const PlacedText* find_text(const PdfPage& page, const QString& text) {
    for (const PlacedText& placed : page.texts) {
        if (placed.text == text) {
            return &placed;
        }
    }
    return nullptr;
}

// The texts drawn in each cell of a placed row, one list of lines per cell that holds text, the
// cells from left to right and each cell's lines from top to bottom.
inline std::vector<std::vector<const PlacedText*>> cells_drawn(const PdfPage& page,
                                                               const PlacedRow& row) {
    std::map<double, std::vector<const PlacedText*>> by_left;
    for (const PlacedText& text : page.texts) {
        if (text.box.top() == row.rect.top() && text.box.bottom() == row.rect.bottom()) {
            by_left[text.box.left()].push_back(&text);
        }
    }
    std::vector<std::vector<const PlacedText*>> cells;
    for (auto& [left, texts] : by_left) {
        cells.push_back(std::move(texts));
    }
    return cells;
}

} // namespace tarvik::test
