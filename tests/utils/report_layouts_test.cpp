/*
 * Checks the report layouts for the classification, team statistics, time details, participant
 * sheet and start lists as laid-out PdfPage values, without writing a PDF. Each test builds a
 * layout through the fixture's ReportLayouts, calls layout(), and inspects the placed paragraphs,
 * texts and table rows with the helpers of pdf_pages.h. Widths and heights are checked against
 * PdfTextMetrics for the same DejaVu faces. The fixture's clock is built with one set time, so
 * every "Генерирано на" line is an exact string. Every test is skipped when DejaVu Sans is not
 * installed.
 */
#include "long_cells.h"
#include "pdf_pages.h"
#include "pdf_test_fonts.h"
#include "support/printers.h"
#include "utils/pdf_text_metrics.h"
#include "utils/report_layouts.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using test::body_cells;
using test::paragraphs_of;
using test::rows_of;

// Points of slack for positions that are sums of floating-point line heights and gaps.
constexpr double kTolerance = 0.01;

class ReportLayoutsTest : public ::testing::Test {
protected:
    // GTEST_SKIP in SetUp ends the test before its body runs, so no layout is measured without the
    // font file.
    void SetUp() override {
        if (!std::filesystem::exists(test::dejavu_regular())) {
            GTEST_SKIP() << "DejaVu Sans not installed";
        }
    }

    // Every report that prints its generation time gets this one time, formatted as dd.MM.yyyy
    // hh:mm:ss.
    ManualClock clock{QDateTime(QDate(2025, 3, 14), QTime(9, 30, 15))};
    // Members initialise in declaration order, so clock already exists when it is passed here.
    ReportLayouts layouts{test::dejavu_fonts(), clock};
};

// --- classification and team statistics ---

std::vector<PdfPage> classification(const ReportLayouts& layouts,
                                    const std::vector<ClassificationRow>& rows,
                                    const std::optional<std::vector<TeamRow>>& teams = {},
                                    const QString& subtitle = {}, const QString& info = {},
                                    const QString& additional = {}) {
    // The title is fixed; table 0 holds the classification and table 1 the team rows.
    return layouts.classification(rows, teams, "КЛАСИРАНЕ", subtitle, info, additional).layout();
}

// Rows flagged is_header produce no body row, and fields left unset print as empty cells. With
// only a header row, or no rows at all, the table still has its column header row.
TEST_F(ReportLayoutsTest, ClassificationSkipsHeaderRowsAndPrintsMissingValuesEmpty) {
    ClassificationRow header;
    header.name = "═══ София ═══";
    header.is_header = true;
    ClassificationRow runner;
    runner.place = "1";
    runner.name = "Иван Петров";
    runner.devices = "3/11 (1,2,МФ14)";
    const std::vector<PdfPage> pages = classification(layouts, {header, runner, header});
    ASSERT_EQ(pages.size(), 1u);
    const auto rows = rows_of(pages[0], 0);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].cells, (QStringList{"Място", "Ст.№", "Име и фамилия", "Селище", "Устройства",
                                          "ВремеF-S", "Възр/Пол", "Статус", "START", "FINAL"}));
    EXPECT_EQ(rows[1].cells,
              (QStringList{"1", "", "Иван Петров", "", "3/11 (1,2,МФ14)", "", "", "", "", ""}));
    // One placed row means the column header row alone.
    EXPECT_EQ(classification(layouts, {header}).at(0).rows.size(), 1u) << "header row alone";
    EXPECT_EQ(classification(layouts, {}).at(0).rows.size(), 1u);
}

TEST_F(ReportLayoutsTest, ClassificationTitleBlock) {
    struct Case {
        QString subtitle;
        QString info;
        QString additional;
        QStringList paragraphs;
        double table_top;
    };
    // Title 14 pt (16.8 high) + 15, info 9 pt (10.8 per line) + 8, space 15.
    const Case cases[] = {
        {"", "", "", {"КЛАСИРАНЕ"}, 16.8 + 15 + 8 + 15},
        {"Маршрут 1", "", "", {"КЛАСИРАНЕ", "Маршрут 1"}, 16.8 + 15 + 12 + 10 + 8 + 15},
        {"", "<b>Тип:</b> Общо", "", {"КЛАСИРАНЕ", "Тип: Общо"}, 16.8 + 15 + 10.8 + 8 + 15},
        {"",
         "",
         "Сбор & <b>",
         {"КЛАСИРАНЕ", "ℹ️ Допълнителна информация: Сбор & <b>"},
         16.8 + 15 + 8 + 10.8 + 8 + 15},
    };
    // The table top sums the title block. With only a subtitle: 16.8 title + 15 + 12 subtitle line
    // + 10 + 8 + 15 = 76.8. The 8 and 15 are always present, so an empty block gives 54.8.
    // Additional text adds 8 + 10.8, giving 73.6.
    for (const Case& c : cases) {
        const PdfPage page =
            classification(layouts, {}, {}, c.subtitle, c.info, c.additional).at(0);
        EXPECT_EQ(paragraphs_of(page), c.paragraphs);
        EXPECT_NEAR(page.rows.at(0).rect.top(), c.table_top, kTolerance)
            << c.paragraphs.back().toStdString();
    }
    // The additional text is placed as two runs: a bold label and a regular value that begins with
    // a space. find_text matches whole runs, so both strings must match exactly.
    const PdfPage page = classification(layouts, {}, {}, {}, {}, "Сбор").at(0);
    const PlacedText* label =
        test::find_text(page, "ℹ️ Допълнителна информация:");
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->bold);
    EXPECT_FALSE(test::find_text(page, " Сбор")->bold);
    EXPECT_TRUE(test::find_text(page, "КЛАСИРАНЕ")->bold);
    EXPECT_DOUBLE_EQ(test::find_text(page, "КЛАСИРАНЕ")->size_pt, 14);
}

// The aggregate fills the fields in the table's column order. Names and settlements start at the
// cell's 2 pt padding. Centred texts start more than 3 pt in, and so does the name column's
// header, which is centred.
TEST_F(ReportLayoutsTest, ClassificationAlignsNamesAndSettlementsLeft) {
    ClassificationRow row{"1",   "7",        "Иван",     "Русе",     "3/11", "01:00:00",
                          "21М", "Класиран", "00:00:00", "01:00:00", false};
    const PdfPage page = classification(layouts, {row}).at(0);
    for (const char* left : {"Иван", "Русе"}) {
        const PlacedText* text = test::find_text(page, left);
        EXPECT_NEAR(text->baseline.x(), text->box.left() + 2, kTolerance) << left;
    }
    for (const char* centred : {"1", "3/11", "Класиран"}) {
        const PlacedText* text = test::find_text(page, centred);
        EXPECT_GT(text->baseline.x(), text->box.left() + 3) << centred;
    }
    const PlacedText* header = test::find_text(page, "Име и фамилия");
    EXPECT_GT(header->baseline.x(), header->box.left() + 3);
}

// An empty team vector behaves like no teams: one page. A non-empty one puts the team table (table
// 1) on its own second page. Its header row has a dark blue fill and its title is 14 pt.
TEST_F(ReportLayoutsTest, TeamStatisticsStartOnANewPageOnlyWhenGiven) {
    ClassificationRow row;
    row.name = "Иван";
    const std::vector<ClassificationRow> rows(3, row);
    EXPECT_EQ(classification(layouts, rows).size(), 1u);
    EXPECT_EQ(classification(layouts, rows, std::vector<TeamRow>{}).size(), 1u);

    const std::vector<PdfPage> pages = classification(
        layouts, rows, std::vector<TeamRow>{{"1", "Русе", "3", "9", "03:00:00", "01:00:00"}});
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_FALSE(paragraphs_of(pages[0]).contains("ОТБОРНА СТАТИСТИКА"));
    EXPECT_EQ(paragraphs_of(pages[1]), QStringList{"ОТБОРНА СТАТИСТИКА"});
    const auto team_rows = rows_of(pages[1], 1);
    ASSERT_EQ(team_rows.size(), 2u);
    EXPECT_EQ(team_rows[0].fill.name(), "#00008b");
    EXPECT_EQ(team_rows[1].cells, (QStringList{"1", "Русе", "3", "9", "03:00:00", "01:00:00"}));
    EXPECT_DOUBLE_EQ(test::find_text(pages[1], "ОТБОРНА СТАТИСТИКА")->size_pt, 14);
}

// With no teams the table is only its header row. The standalone title is 16 pt, and the top is
// 19.2 + 20 + 12 + 10 + 20 = 81.2.
TEST_F(ReportLayoutsTest, StandaloneTeamStatistics) {
    const PdfPage page = layouts.team_stats({}).layout().at(0);
    EXPECT_EQ(paragraphs_of(page),
              (QStringList{"ОТБОРНА СТАТИСТИКА", "Генерирано на: 14.03.2025 09:30:15"}));
    EXPECT_DOUBLE_EQ(test::find_text(page, "ОТБОРНА СТАТИСТИКА")->size_pt, 16);
    ASSERT_EQ(page.rows.size(), 1u);
    EXPECT_EQ(page.rows[0].cells, (QStringList{"Място", "Отбор", "Класирани", "Устройства",
                                               "Общо време", "Средно време"}));
    // Title 19.2 + 20, date line 12 + 10, space 20.
    EXPECT_NEAR(page.rows[0].rect.top(), 19.2 + 20 + 12 + 10 + 20, kTolerance);
}

// Each drawn line must be at least 6 pt and stay inside its cell. Horizontally it keeps the 2 pt
// padding, judged by its measured width. Vertically its ascent and descent stay within the box. At
// least one cell per report must wrap onto several lines, so wrapping is exercised and not only
// shrinking.
TEST_F(ReportLayoutsTest, LongCellsStayLegibleAndInsideTheirCells) {
    struct Case {
        const char* what;
        std::vector<PdfPage> pages;
    };
    const Case cases[] = {
        {"classification", classification(layouts, test::long_cell_classification())},
        {"start list", layouts.start_groups(test::long_cell_start_list(), "").layout()},
    };
    const PdfTextMetrics metrics(test::dejavu_fonts());
    for (const Case& c : cases) {
        int wrapped = 0;
        for (const PdfPage& page : c.pages) {
            for (const PlacedRow& row : page.rows) {
                // Texts sharing the row's top and bottom are grouped by left edge, so a cell with
                // more than one text is a wrapped cell.
                for (const auto& cell : test::cells_drawn(page, row)) {
                    wrapped += cell.size() > 1 ? 1 : 0;
                    for (const PlacedText* line : cell) {
                        const std::string what =
                            std::string(c.what) + ": " + line->text.toStdString();
                        const double width = metrics.width(line->text, line->bold, line->size_pt);
                        EXPECT_GE(line->size_pt, 6) << what;
                        EXPECT_GE(line->baseline.x(), line->box.left() + 2 - kTolerance) << what;
                        EXPECT_LE(line->baseline.x() + width, line->box.right() - 2 + kTolerance)
                            << what;
                        EXPECT_GE(line->baseline.y() - metrics.ascent(line->bold, line->size_pt),
                                  line->box.top())
                            << what;
                        EXPECT_LE(line->baseline.y() + metrics.descent(line->bold, line->size_pt),
                                  line->box.bottom())
                            << what;
                    }
                }
            }
        }
        EXPECT_GT(wrapped, 0) << c.what;
    }
}

TEST_F(ReportLayoutsTest, NumberCellsAreNeverBrokenAcrossLines) {
    // Start numbers are 64-bit; hours of a running time are not wrapped.
    const QStringList numbers = {"3000000000", "9007199254740993", "9223372036854775807"};
    std::vector<ClassificationRow> rows = test::long_cell_classification();
    // Overwrites the first three rows and then rows 3 and 4, so the long-cell fixture must give at
    // least five rows.
    for (qsizetype i = 0; i < numbers.size(); ++i) {
        rows[static_cast<std::size_t>(i)].start_num = numbers[i];
    }
    rows[3].place = "10000";
    rows[4].total_time = "1234:56:07";
    const std::vector<PdfPage> pages = classification(layouts, rows);
    // The classification table spans 95% of the content width.
    EXPECT_NEAR(rows_of(pages.at(0), 0).at(0).rect.width(), 0.95 * pdf_page::kContentWidth,
                kTolerance);
    // The width comes from the names, settlements and device lists; the labels keep theirs.
    const auto column_width = [&](const QString& header) {
        const PlacedText* text = test::find_text(pages.at(0), header);
        return text != nullptr ? text->box.width() : 0.0;
    };
    // The name column stays under 18% of the content width while the status column keeps exactly
    // 14%. The width is read from the header text's box and is 0 when the header is absent.
    EXPECT_LT(column_width("Име и фамилия"), 0.18 * pdf_page::kContentWidth);
    EXPECT_NEAR(column_width("Статус"), 0.14 * pdf_page::kContentWidth, kTolerance);
    const PdfTextMetrics metrics(test::dejavu_fonts());
    // A number broken across lines has no single run equal to it, so text stays null. The loop
    // keeps the first page's match.
    for (const QString& number : numbers + QStringList{"10000", "1234:56:07"}) {
        const PlacedText* text = nullptr;
        for (const PdfPage& page : pages) {
            text = text != nullptr ? text : test::find_text(page, number);
        }
        ASSERT_NE(text, nullptr) << number.toStdString() << " is broken";
        EXPECT_GE(text->size_pt, 6) << number.toStdString();
        // Each whole number, at 6 pt or more, must end inside the cell's right padding.
        EXPECT_LE(text->baseline.x() + metrics.width(number, text->bold, text->size_pt),
                  text->box.right() - 2 + kTolerance)
            << number.toStdString();
    }
}

// --- time details ---

struct DetailCase {
    // Each case gives the check-ins, the expected type, relative-time and difference cells, and
    // the paragraphs expected after the three fixed ones.
    const char* what;
    std::vector<DetailCheckin> checkins;
    std::vector<QStringList> rows; // type, relative time, difference
    QStringList summary;
};

// Takes columns 1, 2 and 4 (type, relative time, difference) of table 0's body rows from every
// page.
std::vector<QStringList> detail_columns(const std::vector<PdfPage>& pages) {
    std::vector<QStringList> rows;
    for (const QStringList& cells : body_cells(pages, 0)) {
        rows.push_back({cells.at(1), cells.at(2), cells.at(4)});
    }
    return rows;
}

// Case 1 measures from the smallest seconds, 3600, so 90061 shows as 86461 s modulo a day,
// 00:01:01. Its difference, 3600 − 90061, is more than a day back and stays 00:00:00. Case 2
// measures from 33000: 33600 gives 00:10:00, and 33000 − 33600 = −600 wraps to 23:50:00.
TEST_F(ReportLayoutsTest, TimeDetails) {
    const DetailCase cases[] = {
        {"no start entry: from the smallest seconds; a difference of more than a day back stays 0",
         {{3, "Контролна точка 3", "C", 90061, "R3"}, {15, "Финал", "F", 3600, std::nullopt}},
         {{"УСТР 3", "00:01:01", ""}, {"ФИНАЛ", "00:00:00", "00:00:00"}},
         {"Обобщение:\nОбщ брой чеквания: 2\nSTART Реално време: N/A\nFINAL Реално време: N/A"}},
        {"no start entry: the smallest seconds need not be the first",
         {{5, "Точка 5", "C", 33600, ""},
          {1, "Точка 1", "C", 33000, ""},
          {15, "Финал", "F", 36000, ""}},
         {{"УСТР 5", "00:10:00", ""},
          {"УСТР 1", "00:00:00", "23:50:00"},
          {"ФИНАЛ", "00:50:00", "00:50:00"}},
         {"Обобщение:\nОбщ брой чеквания: 3\nSTART Реално време: N/A\nFINAL Реално време: "}},
        {"across midnight",
         {{13, "Старт", "S", 86390, "23:59:50"}, {1, "Точка", "C", 20, "00:00:20"}},
         {{"СТАРТ", "00:00:00", ""}, {"УСТР 1", "00:00:30", "00:00:30"}},
         {"Обобщение:\nОбщ брой чеквания: 2\nSTART Реално време: 23:59:50\nFINAL Реално време: "
          "N/A"}},
        {"the start after an earlier entry",
         {{1, "Точка", "C", 20, ""}, {13, "Старт", "S", 86390, ""}},
         {{"УСТР 1", "00:00:30", ""}, {"СТАРТ", "00:00:00", "23:59:30"}},
         {"Обобщение:\nОбщ брой чеквания: 2\nSTART Реално време: \nFINAL Реално време: N/A"}},
        {"two start candidates: rows count from the first, the summary uses the last",
         {{13, "Старт", "C", 100, "A"},
          {5, "Точка 5", "S", 200, "B"},
          {4, "Точка 4", "C", 400, "C"},
          {15, "Финал", "C", 1300, "D"}},
         {{"УСТР 13", "00:00:00", ""},
          {"СТАРТ", "00:00:00", "00:01:40"},
          {"УСТР 4", "00:05:00", "00:03:20"},
          {"УСТР 15", "00:20:00", "00:15:00"}},
         {"Обобщение:\nОбщ брой чеквания: 4\nSTART Реално време: B\nFINAL Реално време: "
          "D\nFINAL - START: 00:18:20"}},
        {"intermediate finish and type letters",
         {{14, "МФ", "C", 10, ""}, {3, "x", "I", 20, ""}, {14, "y", "S", 30, ""}},
         {{"МФ14", "23:59:40", ""},
          {"МФ14", "23:59:50", "00:00:10"},
          {"СТАРТ", "00:00:00", "00:00:10"}},
         {"Обобщение:\nОбщ брой чеквания: 3\nSTART Реално време: \nFINAL Реално време: N/A"}},
        {"an empty list", {}, {}, {}},
    };
    const DetailParticipant participant{"Иван Петров", "Русе",     "",   "21М",
                                        "00:20:00",    "00:00:00", "--", "Класиран"};
    // Across midnight, 20 − 86390 + 86400 = 30 s. With two start candidates, rows measure from the
    // first entry (100), so 1300 gives 00:20:00. The summary uses the later start (200), so FINAL
    // − START = 1100 s = 00:18:20. A start at 30 puts the earlier entries at 10 and 20 before it,
    // as 23:59:40 and 23:59:50.
    for (const DetailCase& c : cases) {
        const std::vector<PdfPage> pages = layouts.detailed_times(participant, c.checkins).layout();
        ASSERT_EQ(pages.size(), 1u) << c.what;
        EXPECT_EQ(detail_columns(pages), c.rows) << c.what;
        const QStringList paragraphs = paragraphs_of(pages[0]);
        // The summary prints N/A for a missing START or FINAL entry or a real time that is
        // nullopt, and prints nothing after the label for an empty string. An empty list adds no
        // summary paragraph.
        ASSERT_EQ(paragraphs.size(), 3 + c.summary.size()) << c.what;
        EXPECT_EQ(paragraphs.mid(3), c.summary) << c.what;
        // Every case, the empty one included, keeps the table's header row (row −1) first.
        EXPECT_EQ(rows_of(pages[0], 0).front().row, -1) << c.what;
    }
}

// Device names keep up to 25 characters; a 26-character name is cut to 25 followed by "...". A
// nullopt real time is an empty cell in the table but N/A in the summary.
TEST_F(ReportLayoutsTest, TimeDetailParticipantAndCells) {
    const QString exactly_25 = QString(25, QChar(u'Ж'));
    const std::vector<DetailCheckin> checkins = {{13, exactly_25, "S", 36000, std::nullopt},
                                                 {15, exactly_25 + "Я", "F", 36060, "10:01:00"}};
    const PdfPage page = layouts
                             .detailed_times({"Иван", "Русе", "12", "21М", "00:01:00", "00:00:00",
                                              "00:01:00", "Класиран"},
                                             checkins)
                             .layout()
                             .at(0);
    const QStringList paragraphs = paragraphs_of(page);
    EXPECT_EQ(paragraphs.at(0), "ПОДРОБНА ИНФОРМАЦИЯ ЗА УЧАСТНИК");
    // The participant block is one paragraph of label and value lines joined by newlines, ending
    // with the report's time.
    EXPECT_EQ(paragraphs.at(1), "Участник: Иван\nСелище: Русе\nСтартов №: 12\nВъзраст/Пол: "
                                "21М\nОбщо време (FINAL - START): 00:01:00\nSTART релационно: "
                                "00:00:00\nFINAL релационно: 00:01:00\nСтатус: Класиран\nДата на "
                                "отчет: 14.03.2025 09:30:15");
    EXPECT_EQ(paragraphs.at(2), "ЧЕКВАНИЯ ПО УСТРОЙСТВА");
    EXPECT_TRUE(test::find_text(page, "Участник:")->bold);
    // Each label is a bold run and each value a regular run that begins with a space.
    EXPECT_FALSE(test::find_text(page, " Иван")->bold);
    const auto cells = body_cells({page}, 0);
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0].at(0), exactly_25);
    EXPECT_EQ(cells[1].at(0), exactly_25 + "...");
    EXPECT_EQ(cells[0].at(3), "") << "no real time: an empty cell";
    EXPECT_TRUE(paragraphs.at(3).contains("START Реално време: N/A"));
    EXPECT_EQ(rows_of(page, 0).front().cells,
              (QStringList{"Устройство", "Тип", "Релационно време", "Реално време", "Разлика"}));
}

// --- participant sheet ---

TEST_F(ReportLayoutsTest, ParticipantSheet) {
    // Check-in names keep up to 20 characters before "..." is added.
    const QString exactly_20 = QString(20, QChar(u'Д'));
    const std::vector<InfoCheckin> checkins = {{13, exactly_20, "S", 3600, "15.12.2026 01:00:00"},
                                               {14, exactly_20 + "X", "C", 7200, ""},
                                               {15, "Финал", "F", 3000, ""}};
    const InfoParticipant participant{"Иван Петров", "7",        "Русе",     "21М",     "Русе",
                                      "Класиран",    "01:00:00", "00:00:00", "01:00:00"};
    const PdfPage page = layouts.participant_info(participant, checkins).layout().at(0);
    const auto info = rows_of(page, 0);
    // The information table (table 0) has nine label-value rows with no fill. The labels are bold
    // and right-aligned, so they start more than 40 pt before the cell's inner right edge.
    ASSERT_EQ(info.size(), 9u);
    EXPECT_EQ(info[0].cells, (QStringList{"Име и фамилия:", "Иван Петров"}));
    EXPECT_EQ(info[8].cells, (QStringList{"FINAL релационно:", "01:00:00"}));
    const PlacedText* label = test::find_text(page, "Име и фамилия:");
    EXPECT_TRUE(label->bold);
    EXPECT_LT(label->baseline.x(), label->box.right() - 2 - 40) << "right-aligned in its cell";
    EXPECT_GT(label->baseline.x(), label->box.left() + 2);
    EXPECT_TRUE(page.lines.size() > 0);
    for (const PlacedRow& row : info) {
        EXPECT_FALSE(row.fill.isValid());
    }
    // In the sheet, the time column shows each entry's seconds as a clock time: 3600, 7200 and
    // 3000. The difference is 7200 − 3600 = 01:00:00, and 3000 − 7200 stays 00:00:00. A C entry at
    // code 14 is labelled "ТОЧКА 14".
    EXPECT_EQ(
        body_cells({page}, 1),
        (std::vector<QStringList>{{"1", exactly_20, "СТАРТ", "01:00:00", "", "15.12.2026 01:00:00"},
                                  {"2", exactly_20 + "...", "ТОЧКА 14", "02:00:00", "01:00:00", ""},
                                  {"3", "Финал", "ФИНАЛ", "00:50:00", "00:00:00", ""}}));
    const PlacedText* footer = test::find_text(page, "Генерирано на: 14.03.2025 09:30:15");
    ASSERT_NE(footer, nullptr);
    EXPECT_EQ(footer->colour.name(), "#808080");
    EXPECT_DOUBLE_EQ(footer->size_pt, 8);
    // The footer is grey at 8 pt, with its box ending at the content's right edge.
    EXPECT_NEAR(footer->box.right(), pdf_page::kContentWidth, 0.5);

    // With no check-ins, only the title and the footer are paragraphs.
    const PdfPage without = layouts.participant_info(participant, {}).layout().at(0);
    EXPECT_EQ(paragraphs_of(without),
              (QStringList{"ИНФОРМАЦИЯ ЗА УЧАСТНИК", "Генерирано на: 14.03.2025 09:30:15"}));
}

// --- start lists ---

StartListParticipant runner(const QString& name, std::optional<qint64> number = 1) {
    // Gender "Жена" prints as "35Ж", age followed by the gender's first letter. A nullopt number
    // prints as an empty cell.
    return {name, "Иванова", "35", "Жена", "Шумен", number};
}

// Each group starts its own page, and only the first page carries the title and the generation
// line. A group with no participants gets a notice and no table, so group III's table is table 1.
// The start time "300" is printed as given.
TEST_F(ReportLayoutsTest, StartListPutsEveryGroupOnItsOwnPage) {
    std::vector<StartListGroup> groups = {{"I", "09:00:00", {runner("Мария", std::nullopt)}},
                                          {"II", "09:05:00", {}},
                                          {"III", "300", {runner("Ана", 7)}}};
    const std::vector<PdfPage> pages = layouts.start_groups(groups, "").layout();
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(paragraphs_of(pages[0]),
              (QStringList{"СТАРТОВИ ГРУПИ", "Генерирано на: 14.03.2025 09:30:15", "Група №: I",
                           "Стартово време: 09:00:00", "Участници (1):"}));
    EXPECT_EQ(paragraphs_of(pages[1]), (QStringList{"Група №: II", "Стартово време: 09:05:00",
                                                    "Няма участници в тази група"}));
    EXPECT_EQ(paragraphs_of(pages[2]).at(1), "Стартово време: 300");
    EXPECT_EQ(body_cells(pages, 0),
              (std::vector<QStringList>{{"1", "Мария Иванова", "35Ж", "Шумен", ""}}));
    EXPECT_EQ(body_cells(pages, 1),
              (std::vector<QStringList>{{"1", "Ана Иванова", "35Ж", "Шумен", "7"}}));
    EXPECT_TRUE(test::find_text(pages[0], "Група №: I")->bold);
    EXPECT_DOUBLE_EQ(test::find_text(pages[0], "Група №: I")->size_pt, 14);
}

// The 80 rows run onto a second page whose first row repeats the header (row −1), and the next
// group still opens a third page.
TEST_F(ReportLayoutsTest, ALongGroupContinuesAndTheNextStillStartsANewPage) {
    StartListGroup big{"I", "09:00:00", {}};
    for (int i = 1; i <= 80; ++i) {
        big.participants.push_back(runner(QStringLiteral("Участник%1").arg(i), i));
    }
    const std::vector<PdfPage> pages =
        layouts.start_groups({big, {"II", "09:05:00", {runner("Ана")}}}, "").layout();
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(rows_of(pages[1], 0).front().row, -1);
    EXPECT_EQ(body_cells(pages, 0).size(), 80u);
    EXPECT_EQ(body_cells(pages, 0).back().at(1), "Участник80 Иванова");
    EXPECT_EQ(paragraphs_of(pages[2]).at(0), "Група №: II");
}

TEST_F(ReportLayoutsTest, StartListInformationLine) {
    // The information text is prefixed with "ℹ️ " and printed literally, tags included, in dark
    // blue. Without it the page has only two paragraphs, and an empty group list still gives one
    // page.
    const PdfPage with = layouts.start_groups({}, "Сбор <b>&</b> старт").layout().at(0);
    EXPECT_EQ(paragraphs_of(with),
              (QStringList{"СТАРТОВИ ГРУПИ", "Генерирано на: 14.03.2025 09:30:15",
                           "ℹ️ Сбор <b>&</b> старт"}));
    EXPECT_EQ(test::find_text(with, "ℹ️ Сбор <b>&</b> старт")->colour.name(),
              "#00008b");
    const std::vector<PdfPage> without = layouts.start_groups({}, "").layout();
    ASSERT_EQ(without.size(), 1u);
    EXPECT_EQ(paragraphs_of(without[0]).size(), 2);
}

TEST_F(ReportLayoutsTest, StartListErrorsNameWhatIsMissing) {
    struct Case {
        const char* what;
        StartListGroup group;
    };
    StartListParticipant no_gender = runner("Мария");
    no_gender.gender = "";
    StartListParticipant no_settlement = runner("Мария");
    no_settlement.settlement.reset();
    StartListParticipant no_family = runner("Мария");
    no_family.family.reset();
    const Case cases[] = {
        {"Стартова група без име", {std::nullopt, "09:00:00", {}}},
        {"Група II няма стартово време", {"II", std::nullopt, {}}},
        {"Участник без пол: Мария Иванова (група II)", {"II", "09:00:00", {no_gender}}},
        {"Участник без селище: Мария Иванова (група II)", {"II", "09:00:00", {no_settlement}}},
        {"Участник без фамилия: Мария (група II)", {"II", "09:00:00", {no_family}}},
        {"Участник без име (група II)", {"II", "09:00:00", {runner("x")}}},
    };
    for (const Case& c : cases) {
        StartListGroup group = c.group;
        // runner always sets a name, so the nameless participant is made by resetting it on the
        // copy.
        if (QString::fromUtf8(c.what).startsWith("Участник без име")) {
            group.participants[0].name.reset();
        }
        try {
            // start_groups throws std::invalid_argument before layout() is ever called.
            layouts.start_groups({{"I", "09:00:00", {}}, group}, "");
            ADD_FAILURE() << "no error for " << c.what;
        } catch (const std::invalid_argument& error) {
            EXPECT_EQ(QString::fromUtf8(error.what()), QString::fromUtf8(c.what));
        }
    }
}

} // namespace
} // namespace tarvik
