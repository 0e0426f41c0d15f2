// Real PDF files of every report, read back with the poppler tools.

#include "pdf_pages.h"
#include "pdf_test_fonts.h"
#include "pdf_tools.h"
#include "support/printers.h"
#include "support/temp_folder.h"
#include "test_files.h"
#include "utils/console.h"
#include "utils/pdf_document.h"
#include "utils/pdf_utils.h"
#include "utils/report_layouts.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace tarvik {
namespace {

namespace fs = std::filesystem;

using test::read_bytes;

std::vector<ClassificationRow> classification_rows(int count) {
    std::vector<ClassificationRow> rows;
    for (int i = 1; i <= count; ++i) {
        rows.push_back({QString::number(i), QString::number(100 + i),
                        QStringLiteral("Участник%1 Петров").arg(i), "Пловдив", "3/11 (1,2,МФ14)",
                        "01:02:03", "21М", "Класиран", "00:00:00", "01:02:03"});
    }
    return rows;
}

bool has_font(const fs::path& pdf, const QString& fragment) {
    for (const test::PdfTools::Font& font : test::PdfTools::fonts(pdf)) {
        if (font.name.contains(fragment) && font.embedded) {
            return true;
        }
    }
    return false;
}

class PdfFiles : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::PdfTools::available()) {
            GTEST_SKIP() << "poppler-utils (pdftotext, pdffonts, pdfinfo) not installed";
        }
        if (!test::install_report_fonts()) {
            GTEST_SKIP() << "DejaVu Sans not installed";
        }
        ASSERT_EQ(PDFUtils::register_cyrillic_fonts(), "DejaVu Sans");
    }

    test::TempFolder folder;
};

TEST_F(PdfFiles, ClassificationOfThreeHundredRowsRepeatsItsHeaderOnEveryPage) {
    const fs::path file = folder / "new/sub/classification.pdf";
    std::vector<ClassificationRow> rows = classification_rows(300);
    rows.insert(rows.begin() + 10,
                ClassificationRow{"", "", "═══ София ═══", "", "", "", "", "", "", "", true});
    const std::vector<TeamRow> teams = {{"1", "Пловдив", "300", "900", "310:10:15", "01:02:03"}};
    PDFUtils::export_classification_pdf(file, rows, teams, "КЛАСИРАНЕ - Общо", "Маршрут 1",
                                        "<b>Генерирано на:</b> 15.12.2026", "Сборен пункт");

    const int pages = test::PdfTools::pages(file);
    ASSERT_GE(pages, 4);
    EXPECT_TRUE(test::PdfTools::info(file).contains("pts (A4)"));
    EXPECT_TRUE(has_font(file, "DejaVuSans"));
    EXPECT_TRUE(has_font(file, "DejaVuSans-Bold"));
    const QString first = test::PdfTools::text(file, 1);
    for (const char* expected : {"КЛАСИРАНЕ - Общо", "Маршрут 1", "Генерирано на: 15.12.2026", "ℹ",
                                 "Допълнителна информация: Сборен пункт", "Участник1 Петров",
                                 "3/11 (1,2,МФ14)", "Класиран"}) {
        EXPECT_TRUE(first.contains(QString::fromUtf8(expected))) << expected;
    }
    EXPECT_FALSE(test::PdfTools::text(file).contains("═══"));
    for (int page = 1; page < pages; ++page) {
        const QString text = test::PdfTools::text(file, page);
        for (const char* header : {"Място", "Ст.№", "Име и фамилия", "Селище", "Устройства",
                                   "ВремеF-S", "Статус", "START", "FINAL"}) {
            EXPECT_TRUE(text.contains(QString::fromUtf8(header))) << header << " page " << page;
        }
    }
    EXPECT_TRUE(test::PdfTools::text(file, pages - 1).contains("Участник300 Петров"));
    const QString last = test::PdfTools::text(file, pages);
    EXPECT_TRUE(last.contains("ОТБОРНА СТАТИСТИКА"));
    EXPECT_TRUE(last.contains("Средно време"));
    EXPECT_TRUE(last.contains("310:10:15"));
    EXPECT_FALSE(last.contains("Участник"));
}

TEST_F(PdfFiles, DataValuesPrintAsTheirCharacters) {
    const QString name = "<b>Иван</b> & Co <img src=x.png>";
    const fs::path file = folder / "names.pdf";
    ClassificationRow row;
    row.name = name;
    PDFUtils::export_classification_pdf(file, {row}, std::nullopt, "A & B <i>", "Маршрут <br/> 1",
                                        "<b>Филтър:</b> " + PdfMarkup::escape(name),
                                        "<b>бележка</b>");
    const QString text = test::PdfTools::text(file);
    EXPECT_TRUE(text.contains("A & B <i>"));
    EXPECT_TRUE(text.contains("Маршрут <br/> 1"));
    EXPECT_TRUE(text.contains("Филтър: <b>Иван</b> & Co <img src=x.png>"));
    EXPECT_TRUE(text.contains("Допълнителна информация: <b>бележка</b>"));
    EXPECT_TRUE(text.contains("<img"));

    // What was drawn: the data in the regular face, the labels in the bold one.
    const PdfPage page = ReportLayouts(PDFUtils::registered_fonts())
                             .classification({row}, std::nullopt, "T", "",
                                             "<b>Филтър:</b> " + PdfMarkup::escape(name), "")
                             .layout()
                             .at(0);
    const PlacedText* label = test::find_text(page, "Филтър:");
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->bold);
    EXPECT_EQ(label->face, "DejaVu Sans-Bold");
    const PlacedText* data = test::find_text(page, " " + name);
    ASSERT_NE(data, nullptr);
    EXPECT_FALSE(data->bold);
    const PlacedText* cell = test::find_text(page, name);
    ASSERT_NE(cell, nullptr);
    EXPECT_FALSE(cell->bold);
}

TEST_F(PdfFiles, EveryOtherReportCarriesItsBulgarianTexts) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> write;
        std::vector<const char*> expected;
    };
    const Case cases[] = {
        {"team.pdf",
         [](const fs::path& file) {
             PDFUtils::export_team_stats_pdf(file,
                                             {{"1", "Варна", "2", "10", "02:00:00", "01:00:00"}});
         },
         {"ОТБОРНА СТАТИСТИКА", "Генерирано на:", "Отбор", "Класирани", "Варна", "02:00:00"}},
        {"details.pdf",
         [](const fs::path& file) {
             PDFUtils::export_detailed_times_pdf(
                 file,
                 {"Иван Петров", "Русе", "7", "21М", "00:30:00", "00:00:00", "00:30:00",
                  "Класиран"},
                 {{13, "Устройство за старт", "S", 36000, "10:00:00"},
                  {15, "Устройство за финал", "F", 37800, "10:30:00"}});
         },
         {"ПОДРОБНА ИНФОРМАЦИЯ ЗА УЧАСТНИК", "Участник: Иван Петров", "ЧЕКВАНИЯ ПО УСТРОЙСТВА",
          "Релационно време", "СТАРТ", "ФИНАЛ", "Обобщение:", "FINAL - START: 00:30:00"}},
        {"info.pdf",
         [](const fs::path& file) {
             PDFUtils::export_participant_info_pdf(
                 file,
                 {"Иван Петров", "7", "Русе", "21М", "Русе", "Класиран", "00:30:00", "00:00:00",
                  "00:30:00"},
                 {{13, "Старт", "S", 36000, "15.12.2026 10:00:00"}});
         },
         {"ИНФОРМАЦИЯ ЗА УЧАСТНИК", "Име и фамилия:", "Иван Петров", "ХРОНОЛОГИЯ НА ЧЕКВАНИЯТА",
          "Дата и час", "15.12.2026 10:00:00"}},
        {"start.pdf",
         [](const fs::path& file) {
             PDFUtils::export_start_groups_pdf(
                 file, {{"I", "09:00:00", {{"Мария", "Иванова", "35", "Жена", "Шумен", 12}}}},
                 "Сбор в 8:30");
         },
         {"СТАРТОВИ ГРУПИ", "Сбор в 8:30", "Група №: I", "Стартово време: 09:00:00",
          "Участници (1):", "Мария Иванова", "35Ж", "Шумен", "12"}},
    };
    for (const Case& c : cases) {
        const fs::path file = folder / c.name;
        c.write(file);
        EXPECT_TRUE(has_font(file, "DejaVuSans")) << c.name;
        EXPECT_TRUE(has_font(file, "DejaVuSans-Bold")) << c.name;
        const QString text = test::PdfTools::text(file);
        for (const char* expected : c.expected) {
            EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << c.name << ": " << expected;
        }
    }
}

TEST_F(PdfFiles, AReportThatFailsHalfWayLeavesTheOldFileUntouched) {
    const fs::path file = folder / "start.pdf";
    std::ofstream(file, std::ios::binary) << "old report";
    const std::vector<StartListGroup> groups = {
        {"I", "09:00:00", {{"Мария", "Иванова", "35", "Жена", "Шумен", std::nullopt}}},
        {"II", std::nullopt, {}}};
    EXPECT_THROW(PDFUtils::export_start_groups_pdf(file, groups), std::invalid_argument);
    EXPECT_EQ(read_bytes(file), "old report");

    const std::vector<StartListGroup> no_gender = {
        {"I", "09:00:00", {{"Мария", "Иванова", "35", "", "Шумен", 1}}}};
    EXPECT_THROW(PDFUtils::export_start_groups_pdf(file, no_gender), std::invalid_argument);
    EXPECT_EQ(read_bytes(file), "old report");
    const auto entries =
        std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator());
    EXPECT_EQ(entries, 1) << "no temporary file is left";
}

TEST_F(PdfFiles, AFileThatCannotBeWrittenIsAnError) {
    // A file where the folder should be.
    std::ofstream(folder / "blocked") << "x";
    EXPECT_ANY_THROW(PDFUtils::export_team_stats_pdf(folder / "blocked/team.pdf", {}));
    // A folder where the file should be.
    fs::create_directories(folder / "team.pdf");
    EXPECT_THROW(PDFUtils::export_team_stats_pdf(folder / "team.pdf", {}), std::runtime_error);
    EXPECT_TRUE(fs::is_directory(folder / "team.pdf"));
}

TEST_F(PdfFiles, WithoutABoldFileNoBoldFaceIsEmbedded) {
    PdfDocument document(test::dejavu_fonts(false));
    document.add_text_paragraph("ЗАГЛАВИЕ",
                                {ParagraphRole::Title, 16, Qt::AlignHCenter, 20, Qt::black, true});
    const fs::path file = folder / "regular.pdf";
    document.write(file);
    EXPECT_TRUE(has_font(file, "DejaVuSans"));
    EXPECT_FALSE(has_font(file, "Bold"));
    EXPECT_TRUE(test::PdfTools::text(file).contains("ЗАГЛАВИЕ"));
}

TEST_F(PdfFiles, TheHelveticaFallbackStillShowsCyrillic) {
    PdfDocument document(FontChoice{});
    document.add_text_paragraph("Класиране по селища", {});
    const fs::path file = folder / "helvetica.pdf";
    document.write(file);
    EXPECT_TRUE(test::PdfTools::text(file).contains("Класиране по селища"));
    EXPECT_FALSE(test::PdfTools::fonts(file).empty());
}

TEST_F(PdfFiles, FontsAreRegisteredOncePerProcess) {
    ConsoleCapture console;
    EXPECT_EQ(PDFUtils::register_cyrillic_fonts(), "DejaVu Sans");
    PDFUtils::export_team_stats_pdf(folder / "again.pdf", {});
    EXPECT_TRUE(console.lines().isEmpty());
    EXPECT_EQ(PDFUtils::_get_font_name("DejaVu Sans", true), "DejaVu Sans-Bold");
    EXPECT_EQ(PDFUtils::_get_font_name("DejaVu Sans"), "DejaVu Sans");
    EXPECT_EQ(PDFUtils::_get_font_name("Helvetica", true), "Helvetica");
}

} // namespace
} // namespace tarvik
