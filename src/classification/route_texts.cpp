#include "classification/route_texts.h"

#include "base/console.h"
#include "base/error_text.h"
#include "classification/route_table.h"
#include "config.h"
#include "database/db_manager.h"

#include <QRegularExpression>
#include <algorithm>
#include <exception>

namespace tarvik {
namespace {

const QString kAll = QStringLiteral("Всички");

QString plain_route_name(int route_option) {
    return QStringLiteral("Маршрут %1").arg(route_option);
}

void print_error(const char* what, const std::exception& error) {
    Console::print(QString::fromUtf8(what) + error_text(error));
}

} // namespace

std::pair<QString, int> RouteTexts::route_key(const QString& age_group_selection,
                                              const QString& gender_selection) {
    const QString gender = gender_selection == kAll ? QStringLiteral("Мъж") : gender_selection;
    return {gender, Config::age_group_number(age_group_selection)};
}

ReadResult<RouteTexts::Display> RouteTexts::read_display(DatabaseManager& db, int route_option,
                                                         const QString& age_group_selection,
                                                         const QString& gender_selection) {
    const auto [gender, age_group] = route_key(age_group_selection, gender_selection);
    const ReadResult<std::optional<DbRow>> read =
        db.read_route_with_fallback(route_option, gender, age_group);
    if (!read) {
        return ReadResult<Display>::failure(read.error);
    }
    // No route stored for the key is an answer: the plain name over the full course.
    const QString name = read.value ? (*read.value)[0].to_text() : plain_route_name(route_option);
    const QString devices = read.value ? (*read.value)[1].to_text() : Config::FULL_COURSE;
    return ReadResult<Display>::success({name, format_route_with_devices(name, devices)});
}

QString RouteTexts::get_route_display_name(DatabaseManager& db, int route_option,
                                           const QString& age_group_selection,
                                           const QString& gender_selection) {
    try {
        const auto [gender, age_group] = route_key(age_group_selection, gender_selection);
        return db.get_route_name(route_option, gender, age_group);
    } catch (const std::exception& error) {
        print_error("Грешка при получаване на име на маршрут: ", error);
        return plain_route_name(route_option);
    }
}

QString RouteTexts::get_route_info_with_devices(DatabaseManager& db, int route_option,
                                                const QString& age_group_selection,
                                                const QString& gender_selection) {
    try {
        const auto [gender, age_group] = route_key(age_group_selection, gender_selection);
        const auto [name, devices] =
            db.get_route_info_with_devices(route_option, gender, age_group);
        return format_route_with_devices(name, devices);
    } catch (const std::exception& error) {
        print_error("Грешка при получаване на информация за маршрут: ", error);
        return QStringLiteral("Маршрут %1: Старт(13),1,2,3,4,5,МФ14,6,7,8,9,10,Финал(15)")
            .arg(route_option);
    }
}

QString RouteTexts::get_route_clean_name(DatabaseManager& db, int route_option,
                                         const QString& age_group_selection,
                                         const QString& gender_selection) {
    try {
        const auto [gender, age_group] = route_key(age_group_selection, gender_selection);
        return remove_device_numbers_except_14(db.get_route_name(route_option, gender, age_group));
    } catch (const std::exception& error) {
        print_error("Грешка при получаване на чисто име на маршрут: ", error);
        return plain_route_name(route_option);
    }
}

QString RouteTexts::format_route_with_devices(const QString& route_name,
                                              const QString& required_devices) {
    if (route_name.contains(u'(') && route_name.contains(u')')) {
        return route_name;
    }
    try {
        const std::vector<int> devices = RouteTable::parse_required_devices(required_devices);
        QString text = route_name;
        text.replace(QStringLiteral("Старт"), QStringLiteral("Старт(13)"));
        if (std::find(devices.begin(), devices.end(), 14) != devices.end()) {
            text.replace(QStringLiteral("Междинен Финал"), QStringLiteral("МФ14"));
        } else {
            text.replace(QStringLiteral("-МФ14-"), QStringLiteral("-"));
            text.remove(QStringLiteral("МФ14-"));
            text.remove(QStringLiteral("-МФ14"));
        }
        text.replace(QStringLiteral("Финал"), QStringLiteral("Финал(15)"));
        return text;
    } catch (const std::exception& error) {
        print_error("Грешка при форматиране на маршрут: ", error);
        return route_name;
    }
}

QString RouteTexts::remove_device_numbers_except_14(const QString& route_name) {
    static const QRegularExpression inner_number(QStringLiteral(R"(\((?!14\))\d+\)(?!$))"));
    QString text = route_name;
    text.remove(QStringLiteral("(13)"));
    text.remove(QStringLiteral("(15)"));
    text.remove(inner_number);
    return text;
}

} // namespace tarvik
