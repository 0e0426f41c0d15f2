/*
 * Turns each stored participant row into the nine text cells of the participants table, reading
 * from the row only when a cell is shown. The base RowTableModel holds the rows and asks cell_of
 * for one cell and identity_of for a row's key. The column list given to the base follows the
 * order of the Column enum, so each enum value is also that column's index.
 */
#include "gui/registration/users_table_model.h"

#include "participants/registration_rules.h"

namespace tarvik {

// There is one spec per Column value, in enum order, and cell_of's switch relies on that order.
UsersTableModel::UsersTableModel(QObject* parent)
    : RowTableModel<UserTableRow>({ColumnSpec::whole(QStringLiteral("ID"), 30),
                                   ColumnSpec::whole(QStringLiteral("Card UID"), 70),
                                   ColumnSpec::text(QStringLiteral("Име"), 100),
                                   ColumnSpec::text(QStringLiteral("Фамилия"), 100),
                                   ColumnSpec::whole(QStringLiteral("Пол"), 40),
                                   ColumnSpec::whole(QStringLiteral("Възраст"), 40),
                                   ColumnSpec::text(QStringLiteral("Селище"), 120),
                                   ColumnSpec::whole(QStringLiteral("Стартов номер"), 50),
                                   ColumnSpec::whole(QStringLiteral("Дата"), 80)},
                                  parent) {}

QString UsersTableModel::cell_of(const UserTableRow& row, int column) const {
    const DbRow& user = row.user;
    switch (column) {
    case Id:
        return user.value(QStringLiteral("id")).to_text();
    case CardUid:
        return user.value(QStringLiteral("card_uid")).to_text();
    case Name:
        return user.value(QStringLiteral("name")).to_text();
    case Family:
        return user.value(QStringLiteral("family")).to_text();
    case Gender:
        return user.value(QStringLiteral("gender")).to_text();
    case Age:
        // Age comes from the label stored with the row when the table was filled, not from a
        // column of the stored participant.
        return row.age_label;
    case Settlement:
        return user.value(QStringLiteral("settlement")).to_text();
    case StartNumber:
        return user.value(QStringLiteral("start_number")).to_text();
    case Date:
        return stored_time_text(user.value(QStringLiteral("registration_date")), false);
    // A column outside the enum gives an empty cell.
    default:
        return {};
    }
}

QVariant UsersTableModel::identity_of(const UserTableRow& row) const {
    return row.user.value(QStringLiteral("id")).to_variant();
}

} // namespace tarvik
