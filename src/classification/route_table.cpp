#include "classification/route_table.h"

#include "utils/console.h"

#include <QStringList>
#include <stdexcept>

namespace tarvik {
namespace {

bool is_all_ascii_digits(const QString& text) {
    if (text.isEmpty()) {
        return false;
    }
    for (const QChar ch : text) {
        if (ch < QChar('0') || ch > QChar('9')) {
            return false;
        }
    }
    return true;
}

} // namespace

const std::vector<int> RouteTable::FALLBACK_DEVICES{13, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 15};

RouteTable::RouteTable(const std::vector<ClassificationRouteRow>& rows) {
    for (const ClassificationRouteRow& row : rows) {
        rows_.try_emplace(Key{row.route_option, row.gender, row.age_group}, row);
    }
}

const ClassificationRouteRow* RouteTable::find(int route_option, const QString& gender,
                                               int age_group) const {
    const auto found = rows_.find(Key{route_option, gender, age_group});
    return found == rows_.end() ? nullptr : &found->second;
}

RouteChoice RouteTable::route_and_devices_for(int route_option, int age_group,
                                              const QString& gender) const {
    const ClassificationRouteRow* row = find(route_option, gender, age_group);
    if (row == nullptr) {
        row = find(route_option, gender, 0);
    }
    if (row == nullptr) {
        return fallback_route(route_option);
    }
    try {
        return choice_from_row(*row);
    } catch (const std::exception& error) {
        Console::print(QStringLiteral("Грешка при получаване на маршрут за участник: %1")
                           .arg(QString::fromUtf8(error.what())));
        return fallback_route(route_option);
    }
}

QString RouteTable::route_name_for(int route_option, int age_group, const QString& gender) const {
    const ClassificationRouteRow* row = find(route_option, gender, age_group);
    if (row == nullptr) {
        row = find(route_option, gender, 0);
    }
    return row == nullptr ? QStringLiteral("Маршрут %1").arg(route_option) : row->route_name;
}

RouteChoice RouteTable::fallback_route(int route_option) {
    return RouteChoice{
        QStringLiteral("Маршрут %1: Старт-1-2-3-4-5-6-7-8-9-10-Финал").arg(route_option),
        FALLBACK_DEVICES};
}

std::vector<int> RouteTable::parse_required_devices(const QString& text) {
    std::vector<int> devices;
    for (const QString& raw_item : text.split(QChar(','))) {
        const QString item = raw_item.trimmed();
        if (!is_all_ascii_digits(item)) {
            continue;
        }
        bool ok = false;
        const int device = item.toInt(&ok);
        if (!ok) {
            throw std::out_of_range(
                QStringLiteral("номерът на устройство %1 е твърде голям").arg(item).toStdString());
        }
        devices.push_back(device);
    }
    return devices;
}

RouteChoice RouteTable::choice_from_row(const ClassificationRouteRow& row) {
    if (!row.required_devices) {
        return RouteChoice{row.route_name, FALLBACK_DEVICES};
    }
    return RouteChoice{row.route_name, parse_required_devices(*row.required_devices)};
}

} // namespace tarvik
