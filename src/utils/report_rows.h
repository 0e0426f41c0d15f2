#pragma once

// The rows the PDF reports print. Screens and the classification run fill them; every text is
// printed as it stands (never read as markup), and a text left empty prints as an empty cell.

#include <QString>
#include <optional>
#include <vector>

namespace tarvik {

// One line of the classification table (`tree_data`).
struct ClassificationRow {
    QString place;
    QString start_num;
    QString name;
    QString settlement;
    QString devices;
    QString total_time;
    QString age_gender;
    QString status;
    QString start_time;
    QString final_time;
    // Section lines are not printed.
    bool is_header = false;
};

// One settlement of the team statistics (`team_stats`).
struct TeamRow {
    QString place;
    QString team;
    QString classified;
    QString devices;
    QString total_time;
    QString avg_time;
};

// The participant of the time-detail report (`participant_data`).
struct DetailParticipant {
    QString name;
    QString settlement;
    QString start_number;
    QString age_gender;
    QString total_time_formatted;
    QString rel_start_time;
    QString rel_final_time;
    QString status;
};

// One check-in of the time-detail report.
struct DetailCheckin {
    int device_id = 0;
    QString device_desc;
    QString checkpoint_type;
    qint64 time_seconds = 0;
    // Without one the table shows an empty cell and the summary "N/A".
    std::optional<QString> real_time;
};

// The participant of the information sheet.
struct InfoParticipant {
    QString name;
    QString start_number;
    QString settlement;
    QString age_gender;
    QString team;
    QString status;
    QString total_time_formatted;
    QString rel_start_time;
    QString rel_final_time;
};

// One check-in of the information sheet's chronology.
struct InfoCheckin {
    int device_id = 0;
    QString device_desc;
    QString checkpoint_type;
    qint64 time_seconds = 0;
    QString timestamp;
};

// A participant of a start group. The values marked required make the start list fail with an
// error when they are missing (a gender must also be non-empty).
struct StartListParticipant {
    std::optional<QString> name;   // required
    std::optional<QString> family; // required
    QString age_display;
    std::optional<QString> gender;     // required, non-empty
    std::optional<QString> settlement; // required
    std::optional<qint64> start_number;
};

// A start group of the start list (`groups_data`).
struct StartListGroup {
    std::optional<QString> name;       // required
    std::optional<QString> start_time; // required
    std::vector<StartListParticipant> participants;
    // Printed in place of the participants, whose count shows as "?", when they could not be
    // read.
    std::optional<QString> unreadable_notice = std::nullopt;
};

} // namespace tarvik
