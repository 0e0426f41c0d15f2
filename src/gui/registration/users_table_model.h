#pragma once

#include "database/db_row.h"
#include "gui/common/table_model.h"

#include <QString>

namespace tarvik {

// One line of the registration screen's participants table: the stored participant and its age
// label, looked up once when the table is filled.
struct UserTableRow {
    DbRow user;
    QString age_label;
};

// The participants table: one line per participant, newest registration first; the identity is
// the participant's id. Cells are read from the stored row when shown, so a big table costs
// its reading and little more.
class UsersTableModel : public RowTableModel<UserTableRow> {
    Q_OBJECT
public:
    enum Column { Id, CardUid, Name, Family, Gender, Age, Settlement, StartNumber, Date };

    explicit UsersTableModel(QObject* parent = nullptr);

protected:
    QString cell_of(const UserTableRow& row, int column) const override;
    QVariant identity_of(const UserTableRow& row) const override;
};

} // namespace tarvik
