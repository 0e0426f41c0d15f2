/*
 * Runs ClassificationRun against a real DatabaseManager holding the fixture event and checks its
 * tables, messages, console output and failures. Each test gets a fresh temporary folder, a config
 * and a database seeded by ClassificationFixture::store_in, and may change stored rows with
 * execute_safe_query before building a ClassificationRun. run() returns a Report whose kind is
 * Completed, NoParticipants or Failed; only a completed report carries an outcome.
 * classification_results() holds the run's result list, and several tests call run() twice on one
 * object to show which outcomes leave the earlier list in place.
 */
#include "base/console.h"
#include "classification/classification_reports.h"
#include "classification/classification_run.h"
#include "classification/time_details.h"
#include "classification_fixture.h"
#include "config.h"
#include "database/db_manager.h"
#include "support/printers.h"
#include "support/temp_folder.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

namespace tarvik {
namespace {

using test::ClassificationFixture;
using test::describe;
using test::WideStartNumbers;
using Kind = ClassificationRun::Kind;

class ClassificationRunTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so the folder exists before config_ is made from its
    // path; db_ is created in the body once config_ is ready.
    ClassificationRunTest() : config_(folder_.path()) {
        db_ = std::make_unique<DatabaseManager>(config_, folder_ / "event.db");
        ClassificationFixture::event().store_in(*db_);
    }

    // Only the mode is set; every filter keeps its default until a test overrides it.
    ClassificationRequest request(const QString& mode = "Общо класиране") const {
        ClassificationRequest r;
        r.mode = mode;
        return r;
    }

    test::TempFolder folder_;
    Config config_;
    std::unique_ptr<DatabaseManager> db_;
};

TEST_F(ClassificationRunTest, GivesTheFixtureTablesInBothModesFromTheStore) {
    ClassificationRun run(*db_);

    const ClassificationRun::Report overall = run.run(request());
    ASSERT_EQ(overall.kind, Kind::Completed) << overall.error.toStdString();
    // The run that reads from the store must give exactly the hand-worked tables, line for line in
    // describe form.
    EXPECT_EQ(describe(overall.outcome->lines), test::expected_overall_lines());
    EXPECT_EQ(describe(overall.outcome->team_lines), test::expected_team_lines());

    const ClassificationRun::Report by_settlement = run.run(request("Класиране по селища"));
    ASSERT_EQ(by_settlement.kind, Kind::Completed);
    EXPECT_EQ(describe(by_settlement.outcome->lines), test::expected_by_settlement_lines());
    // Team lines do not depend on the mode, so both runs match the same expected team table.
    EXPECT_EQ(describe(by_settlement.outcome->team_lines), test::expected_team_lines());

    // The result maps come in the store's order: no start number first, then by number.
    const ClassificationFixture fixture = ClassificationFixture::event();
    // The run keeps results in the store's order, the same order as the fixture's participants, so
    // card UIDs match index by index.
    ASSERT_EQ(run.classification_results().size(), fixture.participants.size());
    for (std::size_t i = 0; i < fixture.participants.size(); ++i) {
        EXPECT_EQ(run.classification_results()[i].card_uid, fixture.participants[i].card_uid);
    }
    EXPECT_EQ(by_settlement.title(), "Статистика");
    // The completed report's message begins with the mode and the full route name.
    EXPECT_TRUE(by_settlement.message().startsWith("Резултати от класирането:\n\nТип: "
                                                   "Класиране по селища\nМаршрут: Маршрут 1: "
                                                   "Старт-1-2-3-4-5-МФ14-6-7-8-9-10-Финал\n"));
}

TEST_F(ClassificationRunTest, PrintsItsDebugLines) {
    ConsoleCapture console;
    ClassificationRun run(*db_);
    run.run(request());
    const QStringList lines = console.lines();
    // The first four console lines are a blank line, an 80-character "=" rule, the start message
    // and the count of the twelve stored participants.
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines.mid(0, 4),
              (QStringList{"", QString(80, '='), "DEBUG: Стартиране на класирането",
                           "DEBUG: Намерени участници: 12"}));
}

TEST_F(ClassificationRunTest, FiltersSelectTheParticipantsAndTheRouteName) {
    ClassificationRun run(*db_);
    ClassificationRequest lovech = request("Класиране по селища");
    lovech.settlement = "Ловеч";
    // A settlement filter in by-settlement mode gives a single section, and every line, its header
    // included, carries that settlement.
    const ClassificationRun::Report one_section = run.run(lovech);
    ASSERT_EQ(one_section.kind, Kind::Completed);
    int headers = 0;
    for (const ResultLine& line : one_section.outcome->lines) {
        headers += line.kind == ResultLineKind::SectionHeader ? 1 : 0;
        EXPECT_EQ(line.settlement, "Ловеч");
    }
    EXPECT_EQ(headers, 1);
    EXPECT_EQ(one_section.outcome->results.size(), 5u);
    // Places start again at 1 for the participants of the filter.
    EXPECT_EQ(one_section.outcome->lines[2].cells[NameColumn], "Десислава Минева");
    EXPECT_EQ(one_section.outcome->lines[2].cells[PlaceColumn], "1");

    ClassificationRequest girls = request();
    girls.age_group = "14";
    girls.gender = "Жена";
    // Age group and gender narrow the run to one participant and also choose the route, so the
    // route name comes from that group's route row.
    const ClassificationRun::Report under_14 = run.run(girls);
    ASSERT_EQ(under_14.kind, Kind::Completed);
    ASSERT_EQ(under_14.outcome->results.size(), 1u);
    EXPECT_EQ(under_14.outcome->results[0].name, "Елена Иванова");
    EXPECT_EQ(under_14.outcome->route_name, "Ж14 Старт-1-2-3-4-Финал");
    EXPECT_EQ(under_14.outcome->request.gender, "Жена");
}

TEST_F(ClassificationRunTest, NoParticipantsKeepsThePreviousResults) {
    ClassificationRun run(*db_);
    // A first successful run fills classification_results, so the later empty run can be shown to
    // leave it untouched.
    ASSERT_EQ(run.run(request()).kind, Kind::Completed);

    ClassificationRequest nobody = request();
    // No stored participant has this settlement, so the filter leaves nobody.
    nobody.settlement = "Габрово";
    ConsoleCapture console;
    const ClassificationRun::Report report = run.run(nobody);
    EXPECT_EQ(report.kind, Kind::NoParticipants);
    EXPECT_FALSE(report.outcome.has_value());
    EXPECT_EQ(report.title(), "Информация");
    EXPECT_EQ(report.message(), "Няма участници, отговарящи на критериите!");
    EXPECT_TRUE(console.contains("DEBUG: Намерени участници: 0"));
    // Still twelve: a run with no participants keeps the previous results.
    EXPECT_EQ(run.classification_results().size(), 12u);
}

TEST_F(ClassificationRunTest, AStoredTimeThatIsNoNumberStopsTheRunWithItsError) {
    ClassificationRun run(*db_);
    ASSERT_EQ(run.run(request()).kind, Kind::Completed);
    // Replaces one check-in time of card A1000001 at device 13 with text that is not a whole
    // number.
    ASSERT_TRUE(db_->execute_safe_query(
        "UPDATE checkins SET time_in_seconds = ? WHERE card_uid = ? AND device_id = ?",
        {QStringLiteral("9:00"), QStringLiteral("A1000001"), 13}));

    ConsoleCapture console;
    const ClassificationRun::Report report = run.run(request());
    EXPECT_EQ(report.kind, Kind::Failed);
    EXPECT_EQ(report.title(), "Грешка");
    // The error names the check-in and its card, and the same text goes to the console with a
    // "DEBUG: " prefix.
    EXPECT_TRUE(report.message().startsWith("Грешка при класиране: чекване "));
    EXPECT_TRUE(report.message().contains("A1000001"));
    EXPECT_TRUE(console.contains("DEBUG: Грешка при класиране: чекване "));
    // A failed run also keeps the earlier twelve results.
    EXPECT_EQ(run.classification_results().size(), 12u);

    // Someone outside the filters does not matter.
    ClassificationRequest lovech = request();
    lovech.settlement = "Ловеч";
    // The same bad row does not fail a run whose filter leaves its card's holder out, so a bad
    // check-in only stops runs that include that participant.
    EXPECT_EQ(run.run(lovech).kind, Kind::Completed);
}

TEST_F(ClassificationRunTest, ANullDevicesColumnGivesTheFallBackDevicesUnderTheRowsName) {
    // A NULL required_devices value on the men's age-group-1 route row triggers the fall-back
    // device list.
    ASSERT_TRUE(db_->execute_safe_query(
        "UPDATE route_settings SET required_devices = NULL WHERE gender = ? AND age_group = ?",
        {QStringLiteral("Мъж"), 1}));
    ClassificationRun run(*db_);
    // The route name still comes from the row; only the devices fall back to
    // RouteTable::FALLBACK_DEVICES.
    EXPECT_EQ(run.get_route_and_devices_for_participant(1, "Мъж"),
              (RouteChoice{"М14 Старт-1-2-3-4-Финал", RouteTable::FALLBACK_DEVICES}));

    ClassificationRequest under_14 = request();
    under_14.age_group = "14";
    under_14.gender = "Мъж";
    const ClassificationRun::Report report = run.run(under_14);
    ASSERT_EQ(report.kind, Kind::Completed);
    // Петър Колев now runs the fall-back devices: 1 and 3 of ten, 14 not among them.
    EXPECT_EQ(report.outcome->results[0].devices_display, "2/10 (1,3)");
}

TEST_F(ClassificationRunTest, AControlTimeThatIsNoNumberStopsTheRun) {
    // Makes the women's age-group-1 control time text that is not a number.
    ASSERT_TRUE(db_->execute_safe_query(
        "UPDATE control_times SET control_time = ? WHERE age_group = ? AND gender = ?",
        {QStringLiteral("час"), 1, QStringLiteral("Жена")}));
    ClassificationRun run(*db_);
    ConsoleCapture console;
    const ClassificationRun::Report report = run.run(request());
    EXPECT_EQ(report.kind, Kind::Failed);
    // The error names the control time as the cause.
    EXPECT_TRUE(report.error.contains("контролното време"));

    ClassificationRequest men = request();
    men.gender = "Мъж";
    // A run for men only completes, so the bad women's control time stops only runs that reach it.
    EXPECT_EQ(run.run(men).kind, Kind::Completed);
}

// A start number is carried whole from the store through the run's order, its results line, the
// classification TXT, the PDF rows and every time-detail text.
TEST_F(ClassificationRunTest, StartNumbersBeyond32BitsReachEveryTableAndText) {
    const WideStartNumbers wide = WideStartNumbers::event();
    // The wide-number participants are added to the seeded fixture under their own settlement, so
    // the filter below isolates them.
    wide.store_in(*db_);
    ClassificationRun run(*db_);
    ClassificationRequest only_wide = request();
    only_wide.settlement = WideStartNumbers::SETTLEMENT;
    const ClassificationRun::Report report = run.run(only_wide);
    ASSERT_EQ(report.kind, Kind::Completed) << report.error.toStdString();
    const ClassificationOutcome& outcome = *report.outcome;
    const ClassificationView view{outcome.request, outcome.route_name, outcome.lines,
                                  outcome.team_lines};
    const QString txt = ClassificationReports::classification_txt(view, "14.03.2026 10:15:00");
    const std::vector<ClassificationRow> pdf_rows = ClassificationReports::tree_data(view.lines);

    ASSERT_EQ(outcome.results.size(), wide.participants.size());
    for (std::size_t i = 0; i < wide.participants.size(); ++i) {
        const test::FixtureParticipant& p = wide.participants[i];
        // QString::number on the full qint64 gives the decimal text that every output must show
        // unchanged.
        const QString number = QString::number(*p.start_number);
        const QString name = p.name + " " + p.family;
        SCOPED_TRACE(number.toStdString());

        // The store orders by the whole number, so the results come in the fixture's order.
        const ClassificationResult& result = outcome.results[i];
        EXPECT_EQ(result.card_uid, p.card_uid);
        EXPECT_EQ(result.start_number, p.start_number);

        const auto line =
            std::find_if(outcome.lines.begin(), outcome.lines.end(),
                         [&p](const ResultLine& l) { return l.card_uid == p.card_uid; });
        ASSERT_NE(line, outcome.lines.end());
        EXPECT_EQ(line->cells[StartNumberColumn], number);
        // In the TXT the start number stands between spaces right before the full name.
        EXPECT_TRUE(txt.contains(" " + number + " " + name + " ")) << txt.toStdString();
        const auto row =
            std::find_if(pdf_rows.begin(), pdf_rows.end(),
                         [&name](const ClassificationRow& r) { return r.name == name; });
        ASSERT_NE(row, pdf_rows.end());
        EXPECT_EQ(row->start_num, number);

        // Details are built from the check-ins stored under route option 1, the option store_in
        // used.
        const TimeDetailData details =
            TimeDetails::build(db_->get_checkins_for_route(p.card_uid, 1));
        const QString number_line = "\nСтартов №: " + number + "\n";
        EXPECT_TRUE(TimeDetails::participant_info(result, details.start_real_time,
                                                  details.final_real_time, outcome.route_name)
                        .contains(number_line));
        EXPECT_TRUE(TimeDetails::txt(result, details.rows, details.start_real_time,
                                     details.final_real_time, outcome.route_name,
                                     "14.03.2026 10:15:00")
                        .contains(number_line));
        // The PDF time-detail header carries the same full number.
        EXPECT_EQ(TimeDetails::pdf_participant(result).start_number, number);
    }
}

} // namespace
} // namespace tarvik
