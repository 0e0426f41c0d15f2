/*
 * Gives the time-detail window's check-in table its six columns and reads each cell straight from
 * a DetailLine's array, with the line's position as its identity.
 */
#include "gui/classification/detail_table_model.h"

namespace tarvik {

DetailTableModel::DetailTableModel(QObject* parent)
    : RowTableModel<DetailLine>({ColumnSpec::text(QStringLiteral("Устройство"), 200),
                                 ColumnSpec::whole(QStringLiteral("Тип"), 80),
                                 ColumnSpec::whole(QStringLiteral("Релационно"), 100),
                                 ColumnSpec::whole(QStringLiteral("Реално време"), 170),
                                 ColumnSpec::whole(QStringLiteral("Разлика"), 100),
                                 ColumnSpec::whole(QStringLiteral("Източник"), 80)},
                                parent) {}

QString DetailTableModel::cell_of(const DetailLine& line, int column) const {
    // The six column specs match the six array cells; at() throws std::out_of_range rather than
    // read past them if a column outside 0 to 5 is asked for.
    return line.cells.at(static_cast<std::size_t>(column));
}

QVariant DetailTableModel::identity_of(const DetailLine& line) const {
    return line.index;
}

} // namespace tarvik
