// Real PDF files of every report, read back with the poppler tools.

#include "base/console.h"
#include "long_cells.h"
#include "pdf_pages.h"
#include "pdf_test_fonts.h"
#include "pdf_tools.h"
#include "support/printers.h"
#include "support/temp_folder.h"
#include "test_files.h"
#include "utils/pdf_document.h"
#include "utils/pdf_utils.h"
#include "utils/report_layouts.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>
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

// Where a table's columns lie on the page: fractions of the 19.5 cm between the margins (1 cm
// on the left), the table centred there.
std::vector<double> column_edges(const std::vector<double>& fractions) {
    constexpr double kPointsPerCm = 72 / 2.54;
    double total = 0;
    for (double fraction : fractions) {
        total += fraction;
    }
    double x = (1 + 19.5 * (1 - total) / 2) * kPointsPerCm;
    std::vector<double> edges = {x};
    for (double fraction : fractions) {
        x += fraction * 19.5 * kPointsPerCm;
        edges.push_back(x);
    }
    return edges;
}

QString without_spaces(QString text) {
    static const QRegularExpression kSpace(R"(\s)");
    return text.remove(kSpace);
}

TEST_F(PdfFiles, LongCellsWrapInsideTheirColumnsAndLoseNothing) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> write;
        std::vector<double> fractions;
        QStringList headers;
        std::vector<QStringList> rows;
    };
    std::vector<QStringList> classification_cells;
    for (const ClassificationRow& r : test::long_cell_classification()) {
        classification_cells.push_back({r.place, r.start_num, r.name, r.settlement, r.devices,
                                        r.total_time, r.age_gender, r.status, r.start_time,
                                        r.final_time});
    }
    std::vector<QStringList> start_list_cells;
    const std::vector<StartListGroup> groups = test::long_cell_start_list();
    for (const StartListParticipant& p : groups.at(0).participants) {
        start_list_cells.push_back({QString::number(start_list_cells.size() + 1),
                                    *p.name + u' ' + *p.family, "35Ж", *p.settlement,
                                    QString::number(*p.start_number)});
    }
    const Case cases[] = {
        {"classification.pdf",
         [](const fs::path& file) {
             PDFUtils::export_classification_pdf(file, test::long_cell_classification());
         },
         {0.05, 0.06, 0.18, 0.10, 0.12, 0.08, 0.07, 0.14, 0.07, 0.08},
         {"Място", "Ст.№", "Име и фамилия", "Селище", "Устройства", "ВремеF-S", "Възр/Пол",
          "Статус", "START", "FINAL"},
         classification_cells},
        {"start.pdf",
         [](const fs::path& file) {
             PDFUtils::export_start_groups_pdf(file, test::long_cell_start_list());
         },
         {0.06, 0.40, 0.14, 0.20, 0.20},
         {"№", "Име и фамилия", "Възраст/Пол", "Селище", "Стартов №"},
         start_list_cells},
    };
    constexpr double kTolerance = 0.1;
    for (const Case& c : cases) {
        const fs::path file = folder / c.name;
        c.write(file);
        const std::vector<double> edges = column_edges(c.fractions);
        const auto column_of = [&edges](const test::PdfTools::Word& word) {
            const double centre = (word.x_min + word.x_max) / 2;
            const auto after = std::upper_bound(edges.begin(), edges.end(), centre);
            return static_cast<int>(after - edges.begin()) - 1;
        };
        const std::vector<test::PdfTools::Word> words = test::PdfTools::words(file);
        const int pages = test::PdfTools::pages(file);
        ASSERT_GE(pages, 2) << c.name;
        std::vector<QString> bodies(c.headers.size());
        for (int page = 1; page <= pages; ++page) {
            // The table begins at its header row, which every page has.
            std::optional<double> top;
            for (const auto& word : words) {
                if (word.page == page && column_of(word) == 0 &&
                    word.text == c.headers[0].split(u' ').front()) {
                    top = std::min(top.value_or(word.y_min), word.y_min);
                }
            }
            ASSERT_TRUE(top) << c.name << ": no header row on page " << page;
            std::vector<std::vector<test::PdfTools::Word>> columns(c.headers.size());
            for (const auto& word : words) {
                // Header words differ a little in height; nothing else lies this close above.
                if (word.page != page || word.y_min < *top - 3) {
                    continue;
                }
                const int column = column_of(word);
                ASSERT_TRUE(column >= 0 && column < c.headers.size())
                    << c.name << ": " << word.text.toStdString() << " outside the table";
                EXPECT_GE(word.x_min, edges[column] - kTolerance)
                    << c.name << ": " << word.text.toStdString();
                EXPECT_LE(word.x_max, edges[column + 1] + kTolerance)
                    << c.name << ": " << word.text.toStdString();
                columns[column].push_back(word);
            }
            for (size_t column = 0; column < columns.size(); ++column) {
                std::sort(columns[column].begin(), columns[column].end(),
                          [](const auto& a, const auto& b) {
                              return std::make_pair(std::lround(a.y_max * 10), a.x_min) <
                                     std::make_pair(std::lround(b.y_max * 10), b.x_min);
                          });
                QString text;
                for (const auto& word : columns[column]) {
                    text += word.text;
                }
                const QString header = without_spaces(c.headers[column]);
                EXPECT_TRUE(text.startsWith(header))
                    << c.name << " page " << page << ": " << text.toStdString();
                bodies[column] += text.mid(header.size());
            }
        }
        for (size_t column = 0; column < bodies.size(); ++column) {
            QString expected;
            for (const QStringList& row : c.rows) {
                expected += without_spaces(row.at(column));
            }
            EXPECT_EQ(bodies[column], expected)
                << c.name << ": " << c.headers[column].toStdString();
        }
    }
}

// The parts a hyphenated word may be broken into ("Бяла-Черква" gives "Бяла-" and "Черква"),
// and every run of them that may share a line.
QSet<QString> runs_of_whole_parts(const QStringList& texts) {
    static const QRegularExpression kAfterHyphen("(?<=-)");
    QSet<QString> runs;
    for (const QString& text : texts) {
        for (const QString& word : text.split(u' ', Qt::SkipEmptyParts)) {
            const QStringList parts = word.split(kAfterHyphen, Qt::SkipEmptyParts);
            for (qsizetype first = 0; first < parts.size(); ++first) {
                QString run;
                for (qsizetype last = first; last < parts.size(); ++last) {
                    run += parts.at(last);
                    runs.insert(run);
                }
            }
        }
    }
    return runs;
}

TEST_F(PdfFiles, HyphenatedNamesBreakOnlyAfterTheirHyphens) {
    const QStringList names = {"Петър Хаджистойчев-Чорбаджийски-Бояджиевски",
                               "Мария-Магдалена Попконстантинова", "Иван Петров"};
    const QStringList settlements = {"Хаджидимово-Садово", "Бяла-Черква", "Русе"};
    std::vector<ClassificationRow> rows = classification_rows(30);
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i].name = names.at(static_cast<qsizetype>(i % 3));
        rows[i].settlement = settlements.at(static_cast<qsizetype>(i % 3));
    }
    const fs::path file = folder / "hyphens.pdf";
    PDFUtils::export_classification_pdf(file, rows);

    // Columns 3 and 4 of the results table: names and settlements.
    const std::vector<double> edges =
        column_edges({0.05, 0.06, 0.18, 0.10, 0.12, 0.08, 0.07, 0.14, 0.07, 0.08});
    const QSet<QString> allowed = runs_of_whole_parts(names + settlements);
    int broken_lines = 0;
    for (const test::PdfTools::Word& word : test::PdfTools::words(file)) {
        const double centre = (word.x_min + word.x_max) / 2;
        if (centre < edges[2] || centre > edges[4] || word.text == "Име" || word.text == "и" ||
            word.text == "фамилия" || word.text == "Селище") {
            continue;
        }
        EXPECT_TRUE(allowed.contains(word.text)) << word.text.toStdString();
        broken_lines += word.text.endsWith(u'-') ? 1 : 0;
    }
    EXPECT_GT(broken_lines, 0) << "the long names need more than one line";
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
    const auto cells = test::cells_drawn(page, test::rows_of(page, 0).at(1));
    ASSERT_EQ(cells.size(), 1u);
    QStringList lines;
    for (const PlacedText* line : cells[0]) {
        lines.append(line->text);
        EXPECT_FALSE(line->bold);
    }
    EXPECT_EQ(lines.join(u' '), name);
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

TEST_F(PdfFiles, TheBoldFileUnderTheFamilysOwnNameMakesHeadingsAndHeaderRowsBold) {
    // The fixture's font folder holds DejaVuSans-Bold.ttf only, not DejaVuSansBold.ttf.
    ASSERT_TRUE(PDFUtils::registered_fonts().has_bold);
    EXPECT_EQ(PDFUtils::_get_font_name("DejaVu Sans", true), "DejaVu Sans-Bold");
    const fs::path file = folder / "bold.pdf";
    PDFUtils::export_start_groups_pdf(
        file, {StartListGroup{"I", "09:00:00", {{"Мария", "Иванова", "35", "Жена", "Шумен", 1}}}});
    EXPECT_TRUE(has_font(file, "DejaVuSans-Bold"));
    EXPECT_TRUE(has_font(file, "DejaVuSans"));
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
