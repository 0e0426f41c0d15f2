#include "classification/route_rules.h"

#include "config.h"
#include "device_list.h"

#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <limits>

namespace tarvik {

namespace {

RouteDevicesReading refused(RouteDevicesReading::Refusal kind, const QString& message) {
    RouteDevicesReading reading;
    reading.refusal = kind;
    reading.message = message;
    return reading;
}

} // namespace

RouteDevicesReading read_route_devices(const QString& text) {
    using Refusal = RouteDevicesReading::Refusal;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return refused(Refusal::Warning, QStringLiteral("Моля, въведете задължителни устройства!"));
    }
    const DeviceListReading list =
        read_device_list(trimmed, std::numeric_limits<std::int32_t>::max());
    if (!list.too_big.isEmpty()) {
        return refused(Refusal::Error,
                       QStringLiteral("Невалиден формат на устройства: %1 е твърде голямо число")
                           .arg(list.too_big.front()));
    }
    const std::vector<std::int64_t>& ids = list.ids;
    if (ids.empty()) {
        return refused(Refusal::Warning, QStringLiteral("Невалиден списък с устройства!"));
    }
    if (std::find(ids.begin(), ids.end(), 13) == ids.end()) {
        return refused(Refusal::Warning,
                       QStringLiteral("Трябва да включите устройство 13 (старт)!"));
    }
    if (std::find(ids.begin(), ids.end(), 15) == ids.end()) {
        return refused(Refusal::Warning,
                       QStringLiteral("Трябва да включите устройство 15 (финал)!"));
    }
    QStringList parts;
    for (const std::int64_t id : ids) {
        parts.append(QString::number(id));
    }
    RouteDevicesReading reading;
    reading.devices = parts.join(QLatin1Char(','));
    return reading;
}

RouteProposal propose_route(int route_option, const QString& gender, int age_group) {
    if (age_group == 0) {
        return {QStringLiteral("Маршрут %1 (%2)").arg(route_option).arg(gender),
                Config::FULL_COURSE};
    }
    return {QStringLiteral("М%1 Старт,1,2,3,4,МФ14,6,7,8,9,10,Финал")
                .arg(Config::age_group_label(age_group)),
            QStringLiteral("13,1,2,3,4,14,6,7,8,9,10,15")};
}

QString route_age_text(int age_group) {
    if (age_group == 0) {
        return QStringLiteral("Всички");
    }
    const QString label = Config::age_group_label(age_group);
    return label.isEmpty() ? QString::number(age_group) : label;
}

} // namespace tarvik
