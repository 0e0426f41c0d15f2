#pragma once

#include "base/clock.h"
#include "classification/classification_data.h"
#include "classification/route_table.h"
#include "database/read_result.h"

#include <QString>
#include <optional>
#include <vector>

namespace tarvik {

class DatabaseManager;

// The classification run over the store. Reads the store once per run (the filtered
// participants, the control times, the routes and every check-in of the route option), then
// classifies in memory. Keeps the result maps of the last run that completed.
class ClassificationRun {
public:
    enum class Kind { Completed, NoParticipants, Failed };

    // What a run came to; the screen shows its box and fills its tables from it.
    struct Report {
        Kind kind = Kind::Failed;
        // Present when the run completed.
        std::optional<ClassificationOutcome> outcome;
        // The error's own text when the run failed.
        QString error;

        // "Статистика", "Информация" or "Грешка".
        QString title() const;
        // The summary, "Няма участници, отговарящи на критериите!" or
        // "Грешка при класиране: {error}".
        QString message() const;
    };

    explicit ClassificationRun(DatabaseManager& db, const Clock& clock = system_clock());

    // Runs the classification for the four drop-down values and the route option. A run that
    // finds no participant, or fails (at the first read that fails, say), leaves the previous
    // result maps in place.
    Report run(const ClassificationRequest& request);

    // The result maps of the last completed run, in the store's order of its participants.
    const std::vector<ClassificationResult>& classification_results() const {
        return classification_results_;
    }

    // A participant's route as it is stored now (the time-detail window asks at any moment).
    RouteChoice get_route_and_devices_for_participant(int age_group, const QString& gender,
                                                      int route_option = 1) const;
    // The same, checked: a failed read of the routes carries the store's error text, never the
    // route an empty table would give (the full course of route 1, which nobody may run).
    ReadResult<RouteChoice> read_route_and_devices_for_participant(int age_group,
                                                                   const QString& gender,
                                                                   int route_option = 1) const;

    // The inputs of a run, read from the store: the participants that the request's filters
    // select and, of the rest, what those participants need. Throws std::invalid_argument when
    // a check-in of one of them holds a time or device that is no whole number, and
    // std::runtime_error with the store's error text when a read fails.
    static ClassificationInputs read_inputs(DatabaseManager& db,
                                            const ClassificationRequest& request);

private:
    Report classify(const ClassificationRequest& request);

    DatabaseManager& db_;
    const Clock& clock_;
    std::vector<ClassificationResult> classification_results_;
};

} // namespace tarvik
