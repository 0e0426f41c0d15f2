#pragma once

#include "base/clock.h"
#include "classification/classification_data.h"
#include "classification/route_table.h"

#include <QString>
#include <vector>

namespace tarvik {

// The classification run over data already in memory: reduces each participant's check-ins to a
// start, a finish and the route devices visited, decides running time and status, ranks, numbers
// the places and totals the team statistics by settlement. Shows nothing and reads no store.
class ClassificationEngine {
public:
    static constexpr int START_DEVICE = 13;
    static constexpr int INTERMEDIATE_DEVICE = 14;
    static constexpr int FINAL_DEVICE = 15;
    static constexpr qint64 DEFAULT_CONTROL_TIME_SECONDS = 3600;
    // Stands in for the best time of a settlement without classified members (section order).
    static constexpr qint64 NO_CLASSIFIED_BEST_TIME = 999999;

    static const QString ALL;
    static const QString MODE_OVERALL;
    static const QString MODE_BY_SETTLEMENT;
    static const QString STATUS_CLASSIFIED;
    static const QString STATUS_NO_START;
    static const QString STATUS_NO_FINISH;

    // "Всички" filters nothing; an age label becomes its age-group number (1 to 12).
    static ClassificationFilters filters_for(const ClassificationRequest& request);

    // The route name the screen shows for the request's age and gender (the men's route for all
    // genders, the all-ages route for all ages).
    static QString route_display_name(const ClassificationRequest& request,
                                      const RouteTable& routes);

    // The whole run on the given inputs; the participants are taken as already filtered.
    static ClassificationOutcome classify(const ClassificationRequest& request,
                                          const ClassificationInputs& inputs,
                                          const Clock& clock = system_clock());

    // The devices of a route other than the start and final devices, in route order.
    static std::vector<int> internal_devices(const std::vector<int>& route_devices);

    // A device as the texts of the run write it: 14 as "МФ14", others as the number.
    static QString device_label(int device_id);

    // The team-statistics lines: most classified first, then the smaller time sum; settlements
    // without a classified member are left out.
    static std::vector<TeamLine> team_lines_for(const std::vector<TeamStatistics>& statistics);
};

} // namespace tarvik
