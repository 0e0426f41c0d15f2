/*
 * Turns stored check-in rows into lines of the registration screen's check-ins panel; of_checkin
 * builds every text once, so cell_of only picks the field for a column.
 */
#include "gui/registration/reg_checkins_model.h"

#include "participants/registration_rules.h"

namespace tarvik {

RegCheckinRow RegCheckinRow::of_checkin(const DbRow& checkin) {
    RegCheckinRow row;
    const DbValue& id = checkin[QStringLiteral("id")];
    row.id = id.to_variant();
    row.id_text = id.to_text();
    row.device = checkin[QStringLiteral("device_description")].to_text();
    // The time cell is derived from the checkpoint type, the device id (read with -1 passed to
    // to_int) and the stored check-in time.
    row.time = checkin_time_cell(checkin[QStringLiteral("checkpoint_type")].to_text(),
                                 checkin[QStringLiteral("device_id")].to_int(-1),
                                 checkin[QStringLiteral("checkin_time")].to_text());
    row.route = QStringLiteral("Маршрут %1").arg(checkin[QStringLiteral("route_option")].to_text());
    row.stamp = stored_time_text(checkin[QStringLiteral("checkin_timestamp")], true);
    return row;
}

RegCheckinRow RegCheckinRow::no_checkins() {
    RegCheckinRow row;
    // Only the device column has text, and id stays invalid, so identity_of gives an invalid
    // QVariant for this line.
    row.device = QStringLiteral("Няма чеквания");
    return row;
}

// The specs' order must match the Column enum, because cell_of maps column numbers through it: Id
// is 0, Stamp is 4.
RegCheckinsModel::RegCheckinsModel(QObject* parent)
    : RowTableModel<RegCheckinRow>({ColumnSpec::whole(QStringLiteral("ID"), 100),
                                    ColumnSpec::text(QStringLiteral("Устройство"), 100),
                                    ColumnSpec::whole(QStringLiteral("Време"), 100),
                                    ColumnSpec::whole(QStringLiteral("Маршрут"), 100),
                                    ColumnSpec::whole(QStringLiteral("Дата/час"), 100)},
                                   parent) {}

QString RegCheckinsModel::cell_of(const RegCheckinRow& row, int column) const {
    switch (column) {
    case Id:
        return row.id_text;
    case Device:
        return row.device;
    case Time:
        return row.time;
    case Route:
        return row.route;
    case Stamp:
        return row.stamp;
    default:
        return {};
    }
}

} // namespace tarvik
