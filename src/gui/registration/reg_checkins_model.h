#pragma once

#include "database/db_row.h"
#include "gui/common/table_model.h"

#include <QString>
#include <QVariant>

namespace tarvik {

// One line of the registration screen's check-ins panel, its texts made when the panel is filled.
struct RegCheckinRow {
    QVariant id; // the check-in's id; invalid on the "no check-ins" line
    QString id_text;
    QString device;
    QString time;
    QString route;
    QString stamp;

    static RegCheckinRow of_checkin(const DbRow& checkin);
    // The single line of a card without check-ins.
    static RegCheckinRow no_checkins();
};

// The check-ins of the card in the form; the identity is the check-in's id.
class RegCheckinsModel : public RowTableModel<RegCheckinRow> {
    Q_OBJECT
public:
    enum Column { Id, Device, Time, Route, Stamp };

    explicit RegCheckinsModel(QObject* parent = nullptr);

protected:
    QString cell_of(const RegCheckinRow& row, int column) const override;
    QVariant identity_of(const RegCheckinRow& row) const override { return row.id; }
};

} // namespace tarvik
