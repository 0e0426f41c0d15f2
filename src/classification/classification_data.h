#pragma once

#include <QHash>
#include <QString>
#include <array>
#include <cstddef>
#include <optional>
#include <unordered_map>
#include <vector>

namespace tarvik {

// ---- What a run reads, already taken out of the store ----

// One participant as the filtered participant read gives it. Empty database values arrive as
// empty texts, no start number and age group 0.
struct ClassificationParticipant {
    QString card_uid;
    QString name;
    QString family;
    QString settlement;
    std::optional<qint64> start_number;
    int age_group = 0;
    QString gender;
};

// One stored check-in of a card, with its two times as stored (before the overflow correction).
struct ClassificationCheckin {
    int device_id = 0;
    qint64 time_in_seconds = 0;
    qint64 unix_time = 0;
};

// One row of route_settings. A null required_devices column is no text at all, which is not the
// same as an empty text.
struct ClassificationRouteRow {
    int route_option = 0;
    QString gender;
    int age_group = 0;
    QString route_name;
    std::optional<QString> required_devices;
};

// One row of control_times. Minutes that are no whole number stay unread until a participant
// needs them: only then do they stop the run.
struct ClassificationControlTime {
    int age_group = 0;
    QString gender;
    std::optional<int> control_time_minutes;
    QString description;
};

// The four values of the screen's drop-downs, as texts, and the route option.
struct ClassificationRequest {
    QString age_group = QStringLiteral("Всички");
    QString gender = QStringLiteral("Всички");
    QString settlement = QStringLiteral("Всички");
    QString mode = QStringLiteral("Общо класиране");
    int route_option = 1;
};

// The store filters that follow from a request; an empty optional filters nothing.
struct ClassificationFilters {
    std::optional<int> age_group;
    std::optional<QString> gender;
    std::optional<QString> settlement;
};

// Everything a run works on. Each card's check-ins are in the store's order (stored
// time_in_seconds ascending).
struct ClassificationInputs {
    std::vector<ClassificationParticipant> participants;
    std::unordered_map<QString, std::vector<ClassificationCheckin>> checkins_by_card;
    std::vector<ClassificationRouteRow> routes;
    std::vector<ClassificationControlTime> control_times;
};

// ---- What a run produces ----

// The result map of one participant, fields in the order the run fills them.
struct ClassificationResult {
    QString card_uid;
    QString name;
    QString settlement;
    std::optional<qint64> start_number;
    QString devices_display;
    qint64 total_time_seconds = 0;
    QString total_time_formatted;
    QString rel_start_time;
    QString rel_final_time;
    QString start_final_real;
    QString age_gender;
    QString status;
    int age_group = 0;
    QString gender;
    int devices_count = 0;
};

enum class ResultLineKind { Participant, SectionHeader, TeamStats };

// Cell positions of a results-table line.
enum ResultColumn : std::size_t {
    PlaceColumn = 0,
    StartNumberColumn,
    NameColumn,
    SettlementColumn,
    DevicesColumn,
    TimeColumn,
    AgeGenderColumn,
    StatusColumn,
    RelativeColumn,
    RealColumn,
    ResultColumnCount
};

// One line of the results table. Readers go by `kind` and `result_index`, never by cell texts,
// so a participant whose name or settlement looks like a header is still a participant.
struct ResultLine {
    ResultLineKind kind = ResultLineKind::Participant;
    std::array<QString, ResultColumnCount> cells;
    // Index into ClassificationOutcome::results for participant lines.
    std::optional<std::size_t> result_index;
    // The participant's card for participant lines.
    QString card_uid;
    // The line's settlement (its section's for header and team-stats lines).
    QString settlement;
    std::optional<int> place;
};

// The statistics entry of one settlement.
struct TeamStatistics {
    QString settlement;
    int classified_participants = 0;
    int total_devices_checked = 0;
    qint64 classified_time_seconds = 0;
};

enum TeamColumn : std::size_t {
    TeamPlaceColumn = 0,
    TeamNameColumn,
    TeamClassifiedColumn,
    TeamDevicesColumn,
    TeamTotalTimeColumn,
    TeamAverageTimeColumn,
    TeamColumnCount
};

// One line of the team-statistics table.
struct TeamLine {
    std::array<QString, TeamColumnCount> cells;
    QString settlement;
    int place = 0;
};

// Counts by status over all result maps.
struct ClassificationSummary {
    int total = 0;
    int classified = 0;
    int out_of_time = 0;
    int not_classified = 0;
    int not_finished = 0;
    int invalid = 0;
};

// Everything one completed run leaves behind. The run's own mode, filters and route name travel
// with its lines, so headings written later are those of the run, whatever the drop-downs show by
// then.
struct ClassificationOutcome {
    ClassificationRequest request;
    // The route of the filter pair (the men's route for all genders), as the screen shows it.
    QString route_name;
    // In the store's order of the participants, not in ranking order.
    std::vector<ClassificationResult> results;
    // In the order the settlements first appear among the participants.
    std::vector<TeamStatistics> team_statistics;
    std::vector<ResultLine> lines;
    std::vector<TeamLine> team_lines;
    ClassificationSummary summary;

    // The text of the "Статистика" box.
    QString summary_text() const;
};

} // namespace tarvik
