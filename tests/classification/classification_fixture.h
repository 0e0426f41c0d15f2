#pragma once

#include "classification/classification_data.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace tarvik {
class DatabaseManager;
}

namespace tarvik::test {

// A small event: twelve participants of two settlements, both genders and several age groups,
// on the default routes, with one control time changed and one removed. The expected results
// are written out by hand in the tests.
struct FixtureCheckin {
    QString card_uid;
    int device_id;
    qint64 time_in_seconds;
    qint64 unix_time;
};

struct FixtureParticipant {
    QString card_uid;
    QString name;
    QString family;
    QString gender;
    int age_group;
    QString settlement;
    std::optional<qint64> start_number;
};

struct ClassificationFixture {
    // In the store's order: no start number first, then by start number.
    std::vector<FixtureParticipant> participants;
    // In stored time order per card; includes rows of a card nobody holds.
    std::vector<FixtureCheckin> checkins;
    // The default control times, with (3, "Жена") at 45 minutes and (12, "Мъж") missing.
    std::vector<ClassificationControlTime> control_times;
    // The eight default routes.
    std::vector<ClassificationRouteRow> routes;

    static ClassificationFixture event();

    ClassificationInputs inputs() const;

    // Stores the event in a freshly seeded database: participants in another order than the
    // store's, every check-in under route option 1, and the two control-time changes.
    void store_in(DatabaseManager& db) const;
};

// Five participants of the settlement "Широково" whose start numbers lie at the edges of 32 and
// 64 bits, each with a start and a finish (device clocks included), in the store's order.
struct WideStartNumbers {
    static const QString SETTLEMENT;

    std::vector<FixtureParticipant> participants;
    std::vector<FixtureCheckin> checkins;

    static WideStartNumbers event();
    // Adds the participants and their check-ins (route option 1) to a seeded database.
    void store_in(DatabaseManager& db) const;
};

// The event's expected results-table and team-table lines (as `describe` writes them), worked
// out by hand from the rules.
QStringList expected_overall_lines();
QStringList expected_by_settlement_lines();
QStringList expected_team_lines();

// A results-table line as one text: its kind (P, H or T), then its ten cells joined by "¦".
QString describe(const ResultLine& line);
QStringList describe(const std::vector<ResultLine>& lines);
// A team-table line's six cells joined by "¦".
QStringList describe(const std::vector<TeamLine>& lines);

// Builds engine inputs from plain lists (check-ins grouped by card, order kept).
ClassificationInputs make_inputs(const std::vector<FixtureParticipant>& participants,
                                 const std::vector<FixtureCheckin>& checkins,
                                 const std::vector<ClassificationControlTime>& control_times,
                                 const std::vector<ClassificationRouteRow>& routes);

std::vector<ClassificationRouteRow> default_route_rows();
std::vector<ClassificationControlTime> default_control_time_rows();

} // namespace tarvik::test
