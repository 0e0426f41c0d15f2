/*
 * Checks the text and table outputs of ClassificationReports against the hand-worked fixture
 * event. view_of runs the engine on the fixture inputs in one mode and packs the outcome into a
 * ClassificationView. Each test feeds that view to a preview, TXT, PDF-row, team-stats,
 * filter-line or info-text builder, sometimes after changing cells or request fields first. A
 * fixed generation stamp keeps the TXT output equal to the expected files.
 */
#include "classification/classification_engine.h"
#include "classification/classification_reports.h"
#include "classification_fixture.h"
#include "expected_files.h"
#include "support/printers.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using test::ClassificationFixture;
using test::expected_file;

// Each call builds the fixture anew and classifies it, so a test that changes the returned view
// never affects another call; the request's other fields keep whatever the caller passed.
ClassificationView view_of(const QString& mode, ClassificationRequest request = {}) {
    request.mode = mode;
    const ClassificationOutcome outcome =
        ClassificationEngine::classify(request, ClassificationFixture::event().inputs());
    // Only the request, route name, result lines and team lines reach the reports; the
    // per-participant results stay in the outcome.
    return ClassificationView{outcome.request, outcome.route_name, outcome.lines,
                              outcome.team_lines};
}

const QString kOverall = QStringLiteral("Общо класиране");
const QString kBySettlement = QStringLiteral("Класиране по селища");
// A fixed stamp is passed instead of the current time so the TXT headers can match the expected
// files exactly.
const QString kGenerated = QStringLiteral("14.03.2026 10:15:00");

// Whole texts are compared, so any change in spacing, padding or column widths fails here.
TEST(ClassificationTexts, MatchTheHandWrittenFiles) {
    EXPECT_EQ(ClassificationReports::preview_text(view_of(kBySettlement)),
              expected_file("preview_by_settlement.txt"));
    EXPECT_EQ(ClassificationReports::classification_txt(view_of(kOverall), kGenerated),
              expected_file("classification_overall.txt"));
    EXPECT_EQ(ClassificationReports::classification_txt(view_of(kBySettlement), kGenerated),
              expected_file("classification_by_settlement.txt"));
    EXPECT_EQ(ClassificationReports::team_stats_txt(view_of(kOverall).team_lines),
              expected_file("team_stats.txt"));
}

TEST(ClassificationTexts, WithoutTeamLinesTheTxtEndsAfterItsClosingRule) {
    ClassificationView view = view_of(kOverall);
    // Clearing the team lines takes the branch that appends no team section, so the text must end
    // with a blank line, a 140-character "=" rule and another blank line.
    view.team_lines.clear();
    const QString text = ClassificationReports::classification_txt(view, kGenerated);
    EXPECT_TRUE(text.endsWith("\n\n" + QString(140, u'=') + "\n\n"))
        << text.right(200).toStdString();
    EXPECT_FALSE(text.contains("ОТБОРНА СТАТИСТИКА"));
}

TEST(ClassificationTexts, LinesAreToldApartByKindNotByTheirCells) {
    ClassificationView view = view_of(kBySettlement);
    // A participant whose name and settlement look like a header and a team-stats line.
    ResultLine& odd = view.lines[2];
    // Guards that index 2 in by-settlement mode is a participant line before its cells are
    // changed.
    ASSERT_EQ(odd.kind, ResultLineKind::Participant);
    odd.cells[NameColumn] = "═══ Иван ═══";
    odd.cells[SettlementColumn] = "Класирани: 3";

    const QString txt = ClassificationReports::classification_txt(view, kGenerated);
    // The changed name still follows the place and its padding, so it was written as a participant
    // name and not as a header.
    EXPECT_TRUE(txt.contains("   1.        ═══ Иван ═══")) << txt.toStdString();
    EXPECT_TRUE(txt.contains("Класирани: 3")) << "the odd settlement stays in the file";
    // No team-stats wording appears, so a settlement cell that looks like a team-stats line does
    // not bring that section in.
    EXPECT_FALSE(txt.contains("Общо устройства")) << "team-stats lines are left out";

    const std::vector<ClassificationRow> rows = ClassificationReports::tree_data(view.lines);
    // tree_data still gives one row per participant, and the changed participant comes first, so
    // rows are picked by line kind and not by cell text.
    ASSERT_EQ(rows.size(), 12u);
    EXPECT_EQ(rows[0].name, "═══ Иван ═══");
    EXPECT_EQ(rows[0].settlement, "Класирани: 3");
}

TEST(ClassificationTexts, PdfRowsSplitTheRelativeCellOnlyIntoTwoParts) {
    const std::vector<ClassificationRow> rows =
        ClassificationReports::tree_data(view_of(kOverall).lines);
    ASSERT_EQ(rows.size(), 12u);
    // Десислава Минева, classified; Елена Иванова without a finish (empty relative cell).
    EXPECT_EQ(rows[0].place, "1");
    EXPECT_EQ(rows[0].start_time, "00:00:00");
    EXPECT_EQ(rows[0].final_time, "00:45:00");
    EXPECT_EQ(rows[7].name, "Елена Иванова");
    // This participant's relative cell is empty, so place, start time and final time all stay
    // empty.
    EXPECT_EQ(rows[7].place, "");
    EXPECT_EQ(rows[7].start_time, "");
    EXPECT_EQ(rows[7].final_time, "");

    ResultLine odd = view_of(kOverall).lines[0];
    // With three " - " parts the cell is not split at all: both time fields come back empty
    // instead of taking the first two parts.
    odd.cells[RelativeColumn] = "00:00:00 - 00:45:00 - 01:00:00";
    const ClassificationRow three_parts = ClassificationReports::tree_data({odd}).front();
    EXPECT_EQ(three_parts.start_time, "");
    EXPECT_EQ(three_parts.final_time, "");

    const std::vector<TeamRow> teams =
        ClassificationReports::team_stats(view_of(kOverall).team_lines);
    ASSERT_EQ(teams.size(), 2u);
    EXPECT_EQ(teams[1].team, "Ловеч");
    // The second team row's average is checked against the hand-worked value.
    EXPECT_EQ(teams[1].avg_time, "00:44:10");
}

TEST(ClassificationTexts, FilterLineNamesEveryChosenFilterAndInfoTextEscapesData) {
    struct Case {
        QString age, gender, settlement, filter_line;
    };
    // Route part common to every case; each filter not set to "Всички" is appended after " | " in
    // the order age group, gender, settlement.
    const QString route = "Маршрут: Маршрут 1: Старт-1-2-3-4-5-МФ14-6-7-8-9-10-Финал";
    const Case cases[] = {
        {"Всички", "Всички", "Всички", route},
        {"21", "Всички", "Всички", route + " | Възрастова група: 21"},
        {"Всички", "Жена", "Троян", route + " | Пол: Жена | Селище: Троян"},
    };
    for (const Case& c : cases) {
        ClassificationView view = view_of(kOverall);
        view.request.age_group = c.age;
        view.request.gender = c.gender;
        view.request.settlement = c.settlement;
        EXPECT_EQ(ClassificationReports::filter_line(view), c.filter_line);
    }

    ClassificationView view = view_of(kOverall);
    // HTML-special characters in request data and route name must come out as entities, while the
    // labels the report adds keep their own markup.
    view.request.settlement = "<b>Село</b> & <img src=x>";
    view.route_name = "Път & <br/>";
    EXPECT_EQ(ClassificationReports::info_text(view, kGenerated),
              "<b>Генерирано на:</b> 14.03.2026 10:15:00<br/><b>Тип класиране:</b> Общо "
              "класиране<br/>Маршрут: Път &amp; &lt;br/&gt; | Селище: &lt;b&gt;Село&lt;/b&gt; "
              "&amp; &lt;img src=x&gt;");
}

} // namespace
} // namespace tarvik
