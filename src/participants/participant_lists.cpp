/*
 * Renders participant rows two ways: a compact JSON array whose objects carry the keys of
 * kListKeys in that order, and a 100-column text report. The report has a centred title, the
 * generation time and count, then a padded table built from kColumns, one row per user.
 */
#include "participants/participant_lists.h"

#include "participants/registration_rules.h"
#include "utils/compact_json.h"
#include "utils/text_columns.h"

#include <QStringList>
#include <nlohmann/json.hpp>

namespace tarvik {

namespace {

// ordered_json keeps insertion order, so this order is the key order of every exported object.
const char* const kListKeys[] = {"id",           "card_uid",         "name",      "surname",
                                 "family",       "gender",           "age_group", "settlement",
                                 "start_number", "registration_date"};

// Integers and reals keep their kind, text and blobs become strings, and Null ends as JSON null.
nlohmann::ordered_json json_value(const DbValue& value) {
    switch (value.type()) {
    case DbValue::Type::Integer:
        return value.to_int();
    case DbValue::Type::Real:
        return value.to_double();
    case DbValue::Type::Text:
    case DbValue::Type::Blob:
        return value.to_text().toStdString();
    case DbValue::Type::Null:
        break;
    }
    return nullptr;
}

struct Column {
    const char* header;
    int width;
};

const Column kColumns[] = {{"№", 4},       {"Card UID", 12}, {"Име и фамилия", 30}, {"Пол", 6},
                           {"Възраст", 8}, {"Селище", 20},   {"Стартов №", 10}};

// Cell i is padded to kColumns[i].width, so a line takes at most seven cells; cells are joined by
// one space.
QString table_line(const QStringList& cells) {
    QStringList padded;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        padded.append(ljust(cells.at(i), kColumns[i].width));
    }
    return padded.join(QLatin1Char(' '));
}

// With name "Иван", an empty surname and family "Петров" this gives "Иван Петров"; a non-empty
// surname sits between the two.
QString full_name(const DbRow& user) {
    const QString name = user[QStringLiteral("name")].to_text();
    const QString surname = user[QStringLiteral("surname")].to_text();
    const QString family = user[QStringLiteral("family")].to_text();
    return surname.isEmpty() ? name + QLatin1Char(' ') + family
                             : name + QLatin1Char(' ') + surname + QLatin1Char(' ') + family;
}

QString centred(const QString& text, int width) {
    // The title has 34 code points, so left is (100 - 34) / 2 = 33 and ljust pads the rest to 100.
    // The max keeps a text wider than the column from giving a negative count.
    const int left = std::max(0, (width - code_point_count(text)) / 2);
    return ljust(QString(left, QLatin1Char(' ')) + text, width);
}

} // namespace

QString participants_list_json(const DbRows& users) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const DbRow& user : users) {
        nlohmann::ordered_json entry = nlohmann::ordered_json::object();
        for (const char* key : kListKeys) {
            // Each key is looked up by name in the row and converted by json_value.
            entry[key] = json_value(user.value(QString::fromLatin1(key)));
        }
        list.push_back(std::move(entry));
    }
    return QString::fromStdString(to_compact_json(list));
}

QString participants_txt(const DbRows& users, const AgeLabels& ages, const QDateTime& now) {
    // This width matches the width used to centre the title.
    const QString rule(100, QLatin1Char('='));
    QStringList lines = {
        rule,
        centred(QStringLiteral("СПИСЪК НА РЕГИСТРИРАНИ ПОТРЕБИТЕЛИ"), 100),
        rule,
        QStringLiteral("Генерирано на: %1")
            .arg(now.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"))),
        QStringLiteral("Общ брой: %1").arg(users.size()),
        rule,
        QString(),
    };
    if (users.empty()) {
        lines.append(QStringLiteral("  Няма регистрирани потребители"));
    } else {
        QStringList headers;
        for (const Column& column : kColumns) {
            headers.append(QString::fromUtf8(column.header));
        }
        lines.append(table_line(headers));
        lines.append(QString(100, QChar(0x2500)));
        // Rows are numbered from 1 in the order given, not by their id.
        int number = 0;
        for (const DbRow& user : users) {
            const QString gender = user[QStringLiteral("gender")].to_text();
            lines.append(table_line({QString::number(++number),
                                     user[QStringLiteral("card_uid")].to_text(), full_name(user),
                                     gender, ages.label(user[QStringLiteral("age_group")], gender),
                                     user[QStringLiteral("settlement")].to_text(),
                                     user[QStringLiteral("start_number")].to_text()}));
        }
    }
    lines.append(rule);
    // Joining leaves no final line feed, so one is added.
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

} // namespace tarvik
