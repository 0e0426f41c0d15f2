#include "database/saved_list.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSet>
#include <cmath>
#include <stdexcept>

namespace tarvik {

namespace {

const QStringList kTextKeys = {"card_uid", "name",       "surname",          "family",
                               "gender",   "settlement", "registration_date"};
const QStringList kNumberKeys = {"id", "age_group", "start_number"};
// Entries keep the users column order, whatever order the JSON object had.
const QStringList kColumnOrder = {"id",           "card_uid",         "name",      "surname",
                                  "family",       "gender",           "age_group", "settlement",
                                  "start_number", "registration_date"};

[[noreturn]] void refuse(const QString& text) {
    throw std::invalid_argument(text.toStdString());
}

bool is_whole_number(const QJsonValue& value) {
    if (!value.isDouble()) {
        return false;
    }
    const double number = value.toDouble();
    return std::isfinite(number) && std::floor(number) == number && std::fabs(number) < 9.0e15;
}

DbValue checked_value(const QJsonObject& object, const QString& key, qsizetype entry) {
    const QJsonValue value = object.value(key);
    if (value.isNull()) {
        return {};
    }
    if (kTextKeys.contains(key)) {
        if (!value.isString()) {
            refuse(QStringLiteral("запис %1: полето %2 трябва да е текст").arg(entry).arg(key));
        }
        return DbValue(value.toString());
    }
    if (!is_whole_number(value)) {
        refuse(QStringLiteral("запис %1: полето %2 трябва да е цяло число").arg(entry).arg(key));
    }
    return DbValue(static_cast<std::int64_t>(value.toDouble()));
}

DbRow read_entry(const QJsonValue& item, qsizetype entry) {
    if (!item.isObject()) {
        refuse(QStringLiteral("запис %1 не е JSON обект").arg(entry));
    }
    const QJsonObject object = item.toObject();
    const QJsonValue card = object.value(QStringLiteral("card_uid"));
    if (!card.isString() || card.toString().isEmpty()) {
        refuse(QStringLiteral("запис %1 няма номер на карта (card_uid)").arg(entry));
    }
    DbRow row;
    for (const QString& key : kColumnOrder) {
        if (object.contains(key)) {
            row.set(key, checked_value(object, key, entry));
        }
    }
    return row;
}

} // namespace

DbRows parse_saved_list(const QString& list_data) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(list_data.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        refuse(QStringLiteral("списъкът не е валиден JSON: %1").arg(error.errorString()));
    }
    if (!document.isArray()) {
        refuse(QStringLiteral("списъкът не е JSON масив"));
    }
    DbRows entries;
    QSet<QString> cards;
    const QJsonArray items = document.array();
    for (qsizetype i = 0; i < items.size(); ++i) {
        DbRow row = read_entry(items.at(i), i + 1);
        const QString card = row[QStringLiteral("card_uid")].to_text();
        if (cards.contains(card)) {
            refuse(QStringLiteral("запис %1: картата %2 се повтаря").arg(i + 1).arg(card));
        }
        cards.insert(card);
        entries.push_back(std::move(row));
    }
    return entries;
}

} // namespace tarvik
