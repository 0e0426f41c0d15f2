#include "participants/registration_rules.h"

#include "config.h"

#include <QDate>
#include <climits>

namespace tarvik {

namespace {

bool is_ascii_digit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool is_hex_digit(QChar c) {
    return is_ascii_digit(c) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

// A whole number as the operator may type it: an optional sign, then ASCII digits.
std::optional<std::int64_t> whole_number(const QString& text) {
    const QString trimmed = text.trimmed();
    qsizetype start = 0;
    if (!trimmed.isEmpty() && (trimmed[0] == QLatin1Char('+') || trimmed[0] == QLatin1Char('-'))) {
        start = 1;
    }
    if (start == trimmed.size()) {
        return std::nullopt;
    }
    for (qsizetype i = start; i < trimmed.size(); ++i) {
        if (!is_ascii_digit(trimmed[i])) {
            return std::nullopt;
        }
    }
    bool ok = false;
    const qlonglong number = trimmed.toLongLong(&ok);
    return ok ? std::optional<std::int64_t>(number) : std::nullopt;
}

// Digits of `text` from `from`, `count` of them; -1 when one is not a digit.
int digits_at(const QString& text, qsizetype from, int count) {
    int number = 0;
    for (int i = 0; i < count; ++i) {
        const QChar c = text[from + i];
        if (!is_ascii_digit(c)) {
            return -1;
        }
        number = number * 10 + (c.unicode() - '0');
    }
    return number;
}

} // namespace

QString normalised_card_uid(const QString& text) {
    return text.trimmed().toUpper();
}

bool is_registration_uid(const QString& uid) {
    if (uid.size() < 4 || uid.size() > 16) {
        return false;
    }
    for (const QChar c : uid) {
        if (!is_ascii_digit(c) && !(c >= QLatin1Char('A') && c <= QLatin1Char('F'))) {
            return false;
        }
    }
    return true;
}

bool is_hex_text(const QString& text) {
    for (const QChar c : text) {
        if (!is_hex_digit(c)) {
            return false;
        }
    }
    return true;
}

std::optional<int> age_group_number(const QString& entry) {
    const auto number = whole_number(entry.section(QLatin1Char('.'), 0, 0));
    if (!number || *number < INT_MIN || *number > INT_MAX) {
        return std::nullopt;
    }
    return static_cast<int>(*number);
}

std::variant<std::monostate, std::int64_t, QString> read_start_number(const QString& text) {
    if (text.isEmpty()) {
        return std::monostate{};
    }
    if (const auto number = whole_number(text)) {
        return *number;
    }
    return QStringLiteral("Стартовият номер трябва да е число!");
}

std::variant<QString, RegistrationValues>
check_registration_form(const RegistrationForm& form,
                        const std::function<void(const QString&)>& add_settlement) {
    RegistrationValues values;
    values.card_uid = normalised_card_uid(form.card_uid);
    values.name = form.name.trimmed();
    values.surname = form.surname.trimmed();
    values.family = form.family.trimmed();
    values.gender = form.gender.trimmed();
    const QString age_entry = form.age_group.trimmed();
    const QString settlement_entry = form.settlement.trimmed();
    const QString start_number = form.start_number.trimmed();

    if (values.card_uid.isEmpty()) {
        return QStringLiteral("Моля, въведете Card UID!");
    }
    if (values.name.isEmpty()) {
        return QStringLiteral("Моля, въведете име!");
    }
    if (values.family.isEmpty()) {
        return QStringLiteral("Моля, въведете фамилия!");
    }
    if (values.gender.isEmpty()) {
        return QStringLiteral("Моля, изберете пол!");
    }
    if (age_entry.isEmpty()) {
        return QStringLiteral("Моля, изберете възрастова група!");
    }
    if (settlement_entry == kOtherSettlement) {
        values.settlement = form.custom_settlement.trimmed();
        if (values.settlement.isEmpty()) {
            return QStringLiteral("Моля, въведете селище!");
        }
        add_settlement(values.settlement);
    } else if (settlement_entry.isEmpty()) {
        return QStringLiteral("Моля, изберете селище!");
    } else {
        values.settlement = settlement_entry;
    }
    if (!is_registration_uid(values.card_uid)) {
        return QStringLiteral(
            "Невалиден UID формат! UID трябва да съдържа само букви A-F и цифри 0-9.");
    }
    const auto age = age_group_number(age_entry);
    if (!age) {
        return QStringLiteral("Невалидна възрастова група!");
    }
    values.age_group = *age;
    const auto number = read_start_number(start_number);
    if (const auto* refused = std::get_if<QString>(&number)) {
        return *refused;
    }
    if (const auto* given = std::get_if<std::int64_t>(&number)) {
        values.start_number = *given;
    }
    return values;
}

QStringList age_group_entries() {
    QStringList entries;
    for (qsizetype i = 0; i < Config::AGE_GROUPS.size(); ++i) {
        entries.append(QStringLiteral("%1. %2").arg(i + 1).arg(Config::AGE_GROUPS.at(i)));
    }
    return entries;
}

QString stored_time_text(const DbValue& stored, bool with_seconds) {
    if (stored.is_null()) {
        return {};
    }
    const QString text = stored.to_text();
    // YYYY-MM-DD HH:MM:SS, 19 characters exactly.
    if (text.size() != 19 || text[4] != QLatin1Char('-') || text[7] != QLatin1Char('-') ||
        text[10] != QLatin1Char(' ') || text[13] != QLatin1Char(':') ||
        text[16] != QLatin1Char(':')) {
        return text;
    }
    const int year = digits_at(text, 0, 4);
    const int month = digits_at(text, 5, 2);
    const int day = digits_at(text, 8, 2);
    const int hour = digits_at(text, 11, 2);
    const int minute = digits_at(text, 14, 2);
    const int second = digits_at(text, 17, 2);
    if (year < 1 || !QDate::isValid(year, month, day) || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59 || second < 0 || second > 61) {
        return text;
    }
    // The shown fields are the stored digits themselves, rearranged; built in one buffer, since
    // a table of ten thousand participants shows (and measures) one a row.
    const QStringView stored_text(text);
    QString shown;
    shown.reserve(19);
    shown.append(stored_text.mid(8, 2))
        .append(QLatin1Char('.'))
        .append(stored_text.mid(5, 2))
        .append(QLatin1Char('.'))
        .append(stored_text.first(4))
        .append(QLatin1Char(' '))
        .append(stored_text.mid(11, 2))
        .append(QLatin1Char(':'))
        .append(stored_text.mid(14, 2));
    if (with_seconds) {
        shown.append(QLatin1Char(':')).append(stored_text.mid(17, 2));
    }
    return shown;
}

QString checkin_time_cell(const QString& checkpoint_type, std::int64_t device_id,
                          const QString& checkin_time) {
    if (checkpoint_type == QLatin1String("S")) {
        return QStringLiteral("🏁 %1 (СТАРТ)").arg(checkin_time);
    }
    if (checkpoint_type == QLatin1String("F")) {
        return QStringLiteral("🎯 %1 (ФИНАЛ)").arg(checkin_time);
    }
    if (checkpoint_type == QLatin1String("I") || device_id == 14) {
        return QStringLiteral("⏱️ %1 (МФ14)").arg(checkin_time);
    }
    return QStringLiteral("✅ %1").arg(checkin_time);
}

AgeLabels::AgeLabels(const DbRows& control_times) {
    for (const DbRow& row : control_times) {
        const DbValue& age = row[QStringLiteral("age_group")];
        if (age.is_integer()) {
            labels_.try_emplace({age.to_int(), row[QStringLiteral("gender")].to_text()},
                                row[QStringLiteral("description")].to_text());
        }
    }
}

QString AgeLabels::label(const DbValue& age_group, const QString& gender) const {
    if (age_group.is_integer()) {
        const auto found = labels_.find({age_group.to_int(), gender});
        if (found != labels_.end()) {
            return found->second;
        }
    }
    return age_group.to_text();
}

} // namespace tarvik
