#pragma once

#include <QString>
#include <QStringList>
#include <filesystem>
#include <optional>

namespace tarvik::test {

// The poppler tools the PDF tests read files with; each gives nothing when the tool is missing.
class PdfTools {
public:
    static bool available();
    // The text of the file (or of one page, counted from 1), laid out like the page.
    static QString text(const std::filesystem::path& pdf, std::optional<int> page = std::nullopt);
    // One line per font: name, type, embedded ("yes"/"no").
    struct Font {
        QString name;
        bool embedded = false;
    };
    static std::vector<Font> fonts(const std::filesystem::path& pdf);
    static int pages(const std::filesystem::path& pdf);
    // Every word of the file with its box in points from the page's top left corner.
    struct Word {
        int page = 0; // from 1
        QString text;
        double x_min = 0;
        double y_min = 0;
        double x_max = 0;
        double y_max = 0;
    };
    static std::vector<Word> words(const std::filesystem::path& pdf);
    // What pdfinfo says of the file.
    static QString info(const std::filesystem::path& pdf);
};

} // namespace tarvik::test
