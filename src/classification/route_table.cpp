#include "classification/route_table.h"

#include "base/console.h"
#include "base/error_text.h"
#include "device_list.h"

#include <limits>
#include <stdexcept>

namespace tarvik {

const std::vector<int> RouteTable::FALLBACK_DEVICES{13, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 15};

RouteTable::RouteTable(const std::vector<ClassificationRouteRow>& rows) {
    for (const ClassificationRouteRow& row : rows) {
        const Key key{row.route_option, row.gender, row.age_group};
        if (rows_.find(key) == rows_.end()) {
            rows_.emplace(key, entry_from_row(row));
        }
    }
}

const RouteTable::Entry* RouteTable::find(int route_option, const QString& gender,
                                          int age_group) const {
    const auto found = rows_.find(Key{route_option, gender, age_group});
    return found == rows_.end() ? nullptr : &found->second;
}

const RouteChoice& RouteTable::route_for(int route_option, int age_group,
                                         const QString& gender) const {
    const Entry* entry = find(route_option, gender, age_group);
    if (entry == nullptr) {
        entry = find(route_option, gender, 0);
    }
    if (entry == nullptr) {
        return fallback_for(route_option);
    }
    if (!entry->error.isEmpty()) {
        Console::print(
            QStringLiteral("Грешка при получаване на маршрут за участник: %1").arg(entry->error));
        return fallback_for(route_option);
    }
    return entry->choice;
}

QString RouteTable::route_name_for(int route_option, int age_group, const QString& gender) const {
    const Entry* entry = find(route_option, gender, age_group);
    if (entry == nullptr) {
        entry = find(route_option, gender, 0);
    }
    return entry == nullptr ? QStringLiteral("Маршрут %1").arg(route_option) : entry->route_name;
}

const RouteChoice& RouteTable::fallback_for(int route_option) const {
    auto found = fallbacks_.find(route_option);
    if (found == fallbacks_.end()) {
        found = fallbacks_.emplace(route_option, fallback_route(route_option)).first;
    }
    return found->second;
}

RouteChoice RouteTable::fallback_route(int route_option) {
    return RouteChoice{
        QStringLiteral("Маршрут %1: Старт-1-2-3-4-5-6-7-8-9-10-Финал").arg(route_option),
        FALLBACK_DEVICES};
}

std::vector<int> RouteTable::parse_required_devices(const QString& text) {
    const DeviceListReading reading = read_device_list(text, std::numeric_limits<int>::max());
    if (!reading.too_big.isEmpty()) {
        throw std::out_of_range(QStringLiteral("номерът на устройство %1 е твърде голям")
                                    .arg(reading.too_big.front())
                                    .toStdString());
    }
    return std::vector<int>(reading.ids.begin(), reading.ids.end());
}

RouteTable::Entry RouteTable::entry_from_row(const ClassificationRouteRow& row) {
    Entry entry{row.route_name, RouteChoice{row.route_name, FALLBACK_DEVICES}, QString()};
    if (row.required_devices) {
        try {
            entry.choice.devices = parse_required_devices(*row.required_devices);
        } catch (const std::exception& error) {
            entry.error = error_text(error);
        }
    }
    return entry;
}

} // namespace tarvik
