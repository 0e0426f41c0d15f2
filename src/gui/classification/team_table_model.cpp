#include "gui/classification/team_table_model.h"

namespace tarvik {

TeamTableModel::TeamTableModel(QObject* parent)
    : RowTableModel<TeamLine>({{QStringLiteral("Място"), 50},
                               {QStringLiteral("Отбор"), 120},
                               {QStringLiteral("Класирани"), 70},
                               {QStringLiteral("Устройства"), 70},
                               {QStringLiteral("Общо време"), 90},
                               {QStringLiteral("Средно време"), 90}},
                              parent) {}

QString TeamTableModel::cell_of(const TeamLine& line, int column) const {
    return line.cells.at(static_cast<std::size_t>(column));
}

QVariant TeamTableModel::identity_of(const TeamLine& line) const {
    return line.settlement;
}

Qt::Alignment TeamTableModel::cell_alignment(int) const {
    return Qt::AlignCenter;
}

} // namespace tarvik
