#include "classification/route_rules.h"

#include "config.h"

#include <QStringList>
#include <cstdint>
#include <limits>
#include <optional>

namespace tarvik {

namespace {

bool is_digit_run(const QString& piece) {
    if (piece.isEmpty()) {
        return false;
    }
    for (const QChar c : piece) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return false;
        }
    }
    return true;
}

// The number a digit run spells, or nothing when it does not fit a device id.
std::optional<std::int64_t> digit_run_value(const QString& piece) {
    constexpr std::int64_t limit = std::numeric_limits<std::int32_t>::max();
    std::int64_t value = 0;
    for (const QChar c : piece) {
        value = value * 10 + (c.unicode() - u'0');
        if (value > limit) {
            return std::nullopt;
        }
    }
    return value;
}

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
    QList<std::int64_t> ids;
    for (const QString& raw : trimmed.split(QLatin1Char(','))) {
        const QString piece = raw.trimmed();
        if (!is_digit_run(piece)) {
            continue;
        }
        const auto value = digit_run_value(piece);
        if (!value) {
            return refused(
                Refusal::Error,
                QStringLiteral("Невалиден формат на устройства: %1 е твърде голямо число")
                    .arg(piece));
        }
        ids.append(*value);
    }
    if (ids.isEmpty()) {
        return refused(Refusal::Warning, QStringLiteral("Невалиден списък с устройства!"));
    }
    if (!ids.contains(13)) {
        return refused(Refusal::Warning,
                       QStringLiteral("Трябва да включите устройство 13 (старт)!"));
    }
    if (!ids.contains(15)) {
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
                QStringLiteral("13,1,2,3,4,5,14,6,7,8,9,10,15")};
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
