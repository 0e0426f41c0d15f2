#pragma once

#include "gui/common/column_fit.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QString>
#include <QVariant>
#include <optional>
#include <utility>
#include <vector>

namespace tarvik {

// A column of a screen's table: its header text, initial width in pixels and kind (how it meets
// a view too narrow for its texts; see ColumnKind).
struct ColumnSpec {
    QString header;
    int width = 100;
    ColumnKind kind = ColumnKind::Text;
    // A whole column's widest cell kept whole, as a text that wide; a wider cell elides. Empty:
    // every cell is kept whole.
    QString whole_up_to;
    // The characters a text column keeps however narrow the view.
    int least_characters = 12;

    static ColumnSpec whole(QString header, int width, QString up_to = {}) {
        return {std::move(header), width, ColumnKind::Whole, std::move(up_to)};
    }
    static ColumnSpec text(QString header, int width, int least_characters = 12) {
        return {std::move(header), width, ColumnKind::Text, {}, least_characters};
    }
};

// How one row looks (a row tag of the screens): colours, weight, slant and size.
struct RowLook {
    std::optional<QColor> background;
    std::optional<QColor> foreground;
    bool bold = false;
    bool italic = false;
    std::optional<int> font_size;
};

// Data roles beyond Qt's own: the row's identity (participant id, card UID, group id, result
// index) and its look, readable one by one in tests.
enum TableRole {
    IdentityRole = Qt::UserRole + 1,
    BoldRole,
    ItalicRole,
    FontSizeRole,
};

// The base of every screen table's model: a fixed list of columns and read-only rows. Display
// text, identity and looks come from the derived model; a refresh is one model reset.
class TableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TableModel(std::vector<ColumnSpec> columns, QObject* parent = nullptr);

    const std::vector<ColumnSpec>& columns() const { return columns_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // The identity of a row, or an invalid value outside the rows.
    QVariant identity(int row) const;
    // A cell's display text, read without an index (the column fitting reads every cell).
    QString cell_text(int row, int column) const { return cell(row, column); }

protected:
    virtual int row_count() const = 0;
    virtual QString cell(int row, int column) const = 0;
    virtual QVariant row_identity(int row) const = 0;
    virtual RowLook row_look(int row) const {
        (void)row;
        return {};
    }
    // Where a cell's text sits; left and vertically centred unless a model says otherwise.
    virtual Qt::Alignment cell_alignment(int column) const {
        (void)column;
        return Qt::AlignLeft | Qt::AlignVCenter;
    }

private:
    QVariant look_data(int row, int role) const;

    std::vector<ColumnSpec> columns_;
};

// A model over a vector of rows of one type. The derived model says how a row reads.
template <typename Row> class RowTableModel : public TableModel {
public:
    using TableModel::TableModel;

    // Replaces every row: one model reset.
    void set_rows(std::vector<Row> rows) {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
    }
    const std::vector<Row>& rows() const { return rows_; }
    const Row& row(int index) const { return rows_.at(static_cast<std::size_t>(index)); }

protected:
    virtual QString cell_of(const Row& row, int column) const = 0;
    virtual QVariant identity_of(const Row& row) const = 0;
    virtual RowLook look_of(const Row& row) const {
        (void)row;
        return {};
    }

    int row_count() const override { return static_cast<int>(rows_.size()); }
    QString cell(int index, int column) const override { return cell_of(row(index), column); }
    QVariant row_identity(int index) const override { return identity_of(row(index)); }
    RowLook row_look(int index) const override { return look_of(row(index)); }

private:
    std::vector<Row> rows_;
};

} // namespace tarvik
