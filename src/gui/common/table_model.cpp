#include "gui/common/table_model.h"

#include <QBrush>
#include <QFont>

namespace tarvik {

TableModel::TableModel(std::vector<ColumnSpec> columns, QObject* parent)
    : QAbstractTableModel(parent), columns_(std::move(columns)) {}

int TableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : row_count();
}

int TableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant TableModel::identity(int row) const {
    if (row < 0 || row >= row_count()) {
        return {};
    }
    return row_identity(row);
}

QVariant TableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= row_count() || index.column() >= columnCount()) {
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
        return cell(index.row(), index.column());
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(cell_alignment(index.column()));
    case IdentityRole:
        return row_identity(index.row());
    default:
        return look_data(index.row(), role);
    }
}

QVariant TableModel::look_data(int row, int role) const {
    switch (role) {
    case Qt::BackgroundRole:
    case Qt::ForegroundRole:
    case Qt::FontRole:
    case BoldRole:
    case ItalicRole:
    case FontSizeRole:
        break;
    default:
        return {};
    }
    const RowLook look = row_look(row);
    switch (role) {
    case Qt::BackgroundRole:
        return look.background ? QVariant(QBrush(*look.background)) : QVariant();
    case Qt::ForegroundRole:
        return look.foreground ? QVariant(QBrush(*look.foreground)) : QVariant();
    case BoldRole:
        return look.bold;
    case ItalicRole:
        return look.italic;
    case FontSizeRole:
        return look.font_size ? QVariant(*look.font_size) : QVariant();
    default: // Qt::FontRole
        if (!look.bold && !look.italic && !look.font_size) {
            return {};
        }
        QFont font;
        font.setBold(look.bold);
        font.setItalic(look.italic);
        if (look.font_size) {
            font.setPointSize(*look.font_size);
        }
        return font;
    }
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) {
        return {};
    }
    if (role == Qt::DisplayRole) {
        return columns_[static_cast<std::size_t>(section)].header;
    }
    return {};
}

} // namespace tarvik
