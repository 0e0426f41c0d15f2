#pragma once

#include "database/db_row.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <variant>

namespace tarvik {

// The registration form's rules and the texts of its two tables, apart from the widgets.

// The settlement entry that opens the row for a settlement not yet in the list.
inline const QString kOtherSettlement = QStringLiteral("Друг");

// The form as the operator left it: every field's text as it stands (the drop-downs' selected
// texts, empty when nothing is selected).
struct RegistrationForm {
    QString card_uid;
    QString name;
    QString surname;
    QString family;
    QString gender;
    QString age_group;
    QString settlement;
    QString custom_settlement;
    QString start_number;
};

// What a save writes: the checked values.
struct RegistrationValues {
    QString card_uid; // stripped and upper-cased
    QString name;
    QString surname;
    QString family;
    QString gender;
    int age_group = 0;
    QString settlement;
    std::optional<std::int64_t> start_number;
};

// Checks the form in the save's fixed order and gives either the warning text of the first
// check that fails or the values to write. A custom settlement that is typed is handed to
// `add_settlement` as soon as its check passes, before the later checks run, so a save refused
// afterwards still leaves the new settlement stored.
std::variant<QString, RegistrationValues>
check_registration_form(const RegistrationForm& form,
                        const std::function<void(const QString&)>& add_settlement);

// Stripped and upper-cased, as registration stores a card.
QString normalised_card_uid(const QString& text);
// 4 to 16 characters, each 0-9 or A-F.
bool is_registration_uid(const QString& uid);
// Every character 0-9, a-f or A-F (a captured card; its length is the save's to check).
bool is_hex_text(const QString& text);
// The whole number before the first "." of an age-group entry such as "4. 21".
std::optional<int> age_group_number(const QString& entry);
// Nothing for an empty text, the number for a whole number; refused otherwise.
std::variant<std::monostate, std::int64_t, QString> read_start_number(const QString& text);

// "{number}. {label}" for the twelve age groups.
QStringList age_group_entries();

// "YYYY-MM-DD HH:MM:SS" shown as "dd.mm.YYYY HH:MM" (with_seconds false) or
// "dd.mm.YYYY HH:MM:SS"; another text unchanged; empty for none. Read by hand: a big table
// formats a date per row.
QString stored_time_text(const DbValue& stored, bool with_seconds);
// The check-ins panel's "Време" cell by the type letter, then device 14.
QString checkin_time_cell(const QString& checkpoint_type, std::int64_t device_id,
                          const QString& checkin_time);

// The age labels of the control times by (age-group number, gender), read once per table.
class AgeLabels {
public:
    AgeLabels() = default;
    // Rows (id, age_group, gender, description, control_time); the first row of a pair wins.
    explicit AgeLabels(const DbRows& control_times);

    // The label of the pair, else the number as text (empty for none).
    QString label(const DbValue& age_group, const QString& gender) const;

private:
    std::map<std::pair<std::int64_t, QString>, QString> labels_;
};

} // namespace tarvik
