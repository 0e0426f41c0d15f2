/*
 * Sets out the team-statistics table's six columns and reads each TeamLine cell from its array,
 * with the line's settlement as its identity and every cell centred.
 */
#include "gui/classification/team_table_model.h"

namespace tarvik {

TeamTableModel::TeamTableModel(QObject* parent)
    : RowTableModel<TeamLine>({ColumnSpec::whole(QStringLiteral("Място"), 50),
                               // Beside the results table, a team keeps only a short name.
                               ColumnSpec::text(QStringLiteral("Отбор"), 120, 8),
                               ColumnSpec::whole(QStringLiteral("Класирани"), 70),
                               ColumnSpec::whole(QStringLiteral("Устройства"), 70),
                               ColumnSpec::whole(QStringLiteral("Общо време"), 90),
                               ColumnSpec::whole(QStringLiteral("Средно време"), 90)},
                              parent) {}

QString TeamTableModel::cell_of(const TeamLine& line, int column) const {
    // at() throws std::out_of_range for a column past the line's cells, so the six specs and the
    // cells must stay in step.
    return line.cells.at(static_cast<std::size_t>(column));
}

QVariant TeamTableModel::identity_of(const TeamLine& line) const {
    return line.settlement;
}

// The column is ignored, so every cell, the team name included, is centred.
Qt::Alignment TeamTableModel::cell_alignment(int) const {
    return Qt::AlignCenter;
}

} // namespace tarvik
