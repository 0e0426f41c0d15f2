#pragma once

#include "utils/pdf_document.h"

#include <QStringList>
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
            if (row.row >= 0) {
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

} // namespace tarvik::test
