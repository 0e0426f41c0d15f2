#include "base/console.h"
#include "support/printers.h"
#include "utils/pdf_fonts.h"
#include "utils/pdf_utils.h"

#include <gtest/gtest.h>
#include <set>

namespace tarvik {
namespace {

namespace fs = std::filesystem;

// A font folder that exists only in the test: the files present and the ones that fail to load.
struct FakeFonts {
    std::set<fs::path> files;
    std::set<fs::path> broken;
    std::vector<fs::path> registered;

    PdfFonts::Exists exists() const {
        return [this](const fs::path& file) { return files.count(file) > 0; };
    }
    PdfFonts::Registrar registrar() {
        return [this](const fs::path& file, QString& error) -> std::optional<QString> {
            if (broken.count(file) > 0) {
                error = "не е шрифт";
                return std::nullopt;
            }
            registered.push_back(file);
            return QString::fromStdString(file.stem().string());
        };
    }
};

const FontSource kLinux{"linux", "C:/Windows/Fonts", "/fonts"};
const FontSource kWindows{"windows", "C:/Windows/Fonts", "/fonts"};

TEST(PdfFonts, LinuxCandidatesUseTheDerivedBoldNamesInTheirOrder) {
    FakeFonts fonts;
    fonts.files = {"/fonts/ubuntu/Ubuntu-R.ttf",
                   "/fonts/ubuntu/Ubuntu-B.ttf",
                   "/fonts/dejavu/DejaVuSans.ttf",
                   "/fonts/dejavu/DejaVuSansBold.ttf",
                   "/fonts/liberation/LiberationSans-Regular.ttf",
                   "/fonts/liberation/LiberationSans-Bold.ttf",
                   "/fonts/msttcorefonts/Arial.ttf",
                   "/fonts/msttcorefonts/Arialbd.ttf"};
    const std::vector<FontCandidate> expected = {
        {"/fonts/msttcorefonts/Arial.ttf", "Arial", "/fonts/msttcorefonts/Arialbd.ttf"},
        {"/fonts/liberation/LiberationSans-Regular.ttf", "Liberation Sans",
         "/fonts/liberation/LiberationSans-Bold.ttf"},
        {"/fonts/dejavu/DejaVuSans.ttf", "DejaVu Sans", "/fonts/dejavu/DejaVuSansBold.ttf"},
        {"/fonts/ubuntu/Ubuntu-R.ttf", "Ubuntu", "/fonts/ubuntu/Ubuntu-B.ttf"}};
    EXPECT_EQ(PdfFonts::candidates_for(kLinux, fonts.exists()), expected);

    fonts.files = {"/fonts/dejavu/DejaVuSansBold.ttf"}; // a bold file alone is no candidate
    EXPECT_TRUE(PdfFonts::candidates_for(kLinux, fonts.exists()).empty());
}

TEST(PdfFonts, LinuxBoldFilesAtTheDerivedNameElseAtTheFamilysOwn) {
    struct Case {
        const char* regular;
        std::vector<const char*> bold_files; // the bold files present beside the regular one
        const char* chosen;
    };
    const Case cases[] = {
        {"dejavu/DejaVuSans.ttf", {"DejaVuSans-Bold.ttf"}, "DejaVuSans-Bold.ttf"},
        {"dejavu/DejaVuSans.ttf",
         {"DejaVuSans-Bold.ttf", "DejaVuSansBold.ttf"},
         "DejaVuSansBold.ttf"},
        {"dejavu/DejaVuSans.ttf", {"DejaVuSans-BoldOblique.ttf"}, ""},
        {"msttcorefonts/Arial.ttf", {"Arial_Bold.ttf"}, "Arial_Bold.ttf"},
        {"msttcorefonts/Arial.ttf", {"arialbd.ttf"}, "arialbd.ttf"},
        {"msttcorefonts/Arial.ttf", {"arialbd.ttf", "Arial_Bold.ttf"}, "Arial_Bold.ttf"},
        {"msttcorefonts/Arial.ttf", {"Arialbd.ttf", "Arial_Bold.ttf"}, "Arialbd.ttf"},
        {"liberation/LiberationSans-Regular.ttf",
         {"LiberationSans-Bold.ttf"},
         "LiberationSans-Bold.ttf"},
        {"ubuntu/Ubuntu-R.ttf", {"Ubuntu-B.ttf"}, "Ubuntu-B.ttf"},
    };
    for (const Case& c : cases) {
        const fs::path regular = fs::path("/fonts") / c.regular;
        FakeFonts fonts;
        fonts.files = {regular};
        for (const char* bold : c.bold_files) {
            fonts.files.insert(regular.parent_path() / bold);
        }
        const auto candidates = PdfFonts::candidates_for(kLinux, fonts.exists());
        ASSERT_EQ(candidates.size(), 1u) << c.regular;
        const QString chosen =
            *c.chosen == '\0' ? QString()
                              : QString::fromStdString((regular.parent_path() / c.chosen).string());
        EXPECT_EQ(candidates[0].bold_file, chosen) << c.regular << " " << c.chosen;
    }
}

TEST(PdfFonts, WindowsListsAllFiveWithTheirBoldFiles) {
    const auto candidates =
        PdfFonts::candidates_for(kWindows, [](const fs::path&) { return false; });
    ASSERT_EQ(candidates.size(), 5u);
    EXPECT_EQ(candidates[0], (FontCandidate{"C:/Windows/Fonts/arial.ttf", "Arial",
                                            "C:/Windows/Fonts/arialbd.ttf"}));
    EXPECT_EQ(candidates[3].bold_file, "C:/Windows/Fonts/verdanab.ttf");
    EXPECT_EQ(candidates[4].face_name, "Courier New");
}

TEST(PdfFonts, ChoiceAndItsConsoleLines) {
    struct Case {
        const char* what;
        FontSource source;
        std::set<fs::path> files;
        std::set<fs::path> broken;
        QString face;
        bool bold;
        QStringList lines;
    };
    const Case cases[] = {
        {"no candidate files",
         kLinux,
         {},
         {},
         "Helvetica",
         false,
         {"📄 PDF: Регистриране на шрифтове за linux",
          "⚠️ PDF: Използва се Helvetica"}},
        {"other systems have no candidates",
         FontSource{"darwin", "C:/Windows/Fonts", "/fonts"},
         {"/fonts/dejavu/DejaVuSans.ttf"},
         {},
         "Helvetica",
         false,
         {"📄 PDF: Регистриране на шрифтове за darwin",
          "⚠️ PDF: Използва се Helvetica"}},
        {"a regular face without its bold file",
         kLinux,
         {"/fonts/dejavu/DejaVuSans.ttf"},
         {},
         "DejaVu Sans",
         false,
         {"📄 PDF: Регистриране на шрифтове за linux", "✅ PDF: Регистриран DejaVu Sans"}},
        {"DejaVu's bold file under the family's own name",
         kLinux,
         {"/fonts/dejavu/DejaVuSans.ttf", "/fonts/dejavu/DejaVuSans-Bold.ttf"},
         {},
         "DejaVu Sans",
         true,
         {"📄 PDF: Регистриране на шрифтове за linux", "✅ PDF: Регистриран DejaVu Sans",
          "✅ PDF: Регистриран DejaVu Sans-Bold"}},
        {"only Times on Windows",
         kWindows,
         {"C:/Windows/Fonts/times.ttf", "C:/Windows/Fonts/timesbd.ttf"},
         {},
         "Times New Roman",
         true,
         {"📄 PDF: Регистриране на шрифтове за windows", "✅ PDF: Регистриран Times New Roman",
          "✅ PDF: Регистриран Times New Roman-Bold"}},
        {"a broken file leads to the next candidate",
         kWindows,
         {"C:/Windows/Fonts/arial.ttf", "C:/Windows/Fonts/tahoma.ttf"},
         {"C:/Windows/Fonts/arial.ttf"},
         "Tahoma",
         false,
         {"📄 PDF: Регистриране на шрифтове за windows",
          "⚠️ PDF: Грешка при регистриране на Arial: не е шрифт",
          "✅ PDF: Регистриран Tahoma"}},
        {"a broken bold file: the regular face is not chosen",
         kWindows,
         {"C:/Windows/Fonts/arial.ttf", "C:/Windows/Fonts/arialbd.ttf",
          "C:/Windows/Fonts/cour.ttf"},
         {"C:/Windows/Fonts/arialbd.ttf"},
         "Courier New",
         false,
         {"📄 PDF: Регистриране на шрифтове за windows", "✅ PDF: Регистриран Arial",
          "⚠️ PDF: Грешка при регистриране на Arial: не е шрифт",
          "✅ PDF: Регистриран Courier New"}},
    };
    for (const Case& c : cases) {
        FakeFonts fonts;
        fonts.files = c.files;
        fonts.broken = c.broken;
        ConsoleCapture console;
        const FontChoice choice = PdfFonts::choose(c.source, fonts.registrar(), fonts.exists());
        EXPECT_EQ(choice.face_name, c.face) << c.what;
        EXPECT_EQ(choice.has_bold, c.bold) << c.what;
        EXPECT_EQ(console.lines(), c.lines) << c.what;
        EXPECT_EQ(choice.face_for(false), c.face) << c.what;
        EXPECT_EQ(choice.face_for(true), c.bold ? c.face + "-Bold" : c.face) << c.what;
    }
}

TEST(PdfFonts, TheFamilyDrawnWithIsTheRegisteredOne) {
    FakeFonts fonts;
    fonts.files = {"C:/Windows/Fonts/verdana.ttf"};
    const FontChoice choice = PdfFonts::choose(kWindows, fonts.registrar(), fonts.exists());
    EXPECT_EQ(choice.face_name, "Verdana");
    EXPECT_EQ(choice.family, "verdana");
    EXPECT_EQ(fonts.registered, std::vector<fs::path>{"C:/Windows/Fonts/verdana.ttf"});
    EXPECT_EQ(FontChoice{}.family, "Helvetica");
}

TEST(PdfFileNames, PrefixStampAndSuffix) {
    const ManualClock clock(QDateTime(QDate(2025, 3, 14), QTime(9, 30, 15)));
    EXPECT_EQ(PDFUtils::get_pdf_filename("report", ".pdf", clock), "report_20250314_093015.pdf");
    EXPECT_EQ(PDFUtils::get_pdf_filename("start_groups", ".txt", clock),
              "start_groups_20250314_093015.txt");
}

} // namespace
} // namespace tarvik
