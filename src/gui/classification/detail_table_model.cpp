#include "gui/classification/detail_table_model.h"

namespace tarvik {

DetailTableModel::DetailTableModel(QObject* parent)
    : RowTableModel<DetailLine>({{QStringLiteral("Устройство"), 200},
                                 {QStringLiteral("Тип"), 80},
                                 {QStringLiteral("Релационно"), 100},
                                 {QStringLiteral("Реално време"), 170},
                                 {QStringLiteral("Разлика"), 100},
                                 {QStringLiteral("Източник"), 80}},
                                parent) {}

QString DetailTableModel::cell_of(const DetailLine& line, int column) const {
    return line.cells.at(static_cast<std::size_t>(column));
}

QVariant DetailTableModel::identity_of(const DetailLine& line) const {
    return line.index;
}

} // namespace tarvik
