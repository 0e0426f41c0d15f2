#pragma once

#include "classification/classification_data.h"

#include <QString>
#include <map>
#include <tuple>
#include <vector>

namespace tarvik {

// A route as the classification uses it: its name and its device ids in course order.
struct RouteChoice {
    QString name;
    std::vector<int> devices;

    bool operator==(const RouteChoice&) const = default;
};

// The route settings held in memory, looked up the way the classification looks them up: the
// exact (route option, gender, age group) row, then the gender's all-ages row, then the
// classification's own fall-back route. Each row's devices are read once, when the table is
// built. Not for use from several threads at once.
class RouteTable {
public:
    static const std::vector<int> FALLBACK_DEVICES;

    // Keeps the first row of each key, as a lookup of that key in the store would find it.
    explicit RouteTable(const std::vector<ClassificationRouteRow>& rows);

    // The route of a participant. A row whose devices cannot be read (an id too large for a
    // device number) prints its error and gives the fall-back route.
    RouteChoice route_and_devices_for(int route_option, int age_group,
                                      const QString& gender) const {
        return route_for(route_option, age_group, gender);
    }
    // The same without a copy; the reference lives as long as the table.
    const RouteChoice& route_for(int route_option, int age_group, const QString& gender) const;

    // The route name of a key: the exact row's, the gender's all-ages row's, else
    // "Маршрут {route option}".
    QString route_name_for(int route_option, int age_group, const QString& gender) const;

    // "Маршрут {option}: Старт-1-2-3-4-5-6-7-8-9-10-Финал" with 13, 1 to 10 and 15 (no 14).
    static RouteChoice fallback_route(int route_option);

    // The device ids of a required_devices text (read_device_list). Throws std::out_of_range for
    // an all-digit item too large for a device id.
    static std::vector<int> parse_required_devices(const QString& text);

private:
    using Key = std::tuple<int, QString, int>;

    // A row with its devices read once; `error` is set when they could not be read.
    struct Entry {
        QString route_name;
        RouteChoice choice;
        QString error;
    };

    const Entry* find(int route_option, const QString& gender, int age_group) const;
    static Entry entry_from_row(const ClassificationRouteRow& row);
    const RouteChoice& fallback_for(int route_option) const;

    std::map<Key, Entry> rows_;
    mutable std::map<int, RouteChoice> fallbacks_;
};

} // namespace tarvik
