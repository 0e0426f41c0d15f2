#pragma once

#include <QSplitter>
#include <vector>

namespace tarvik {

class TableView;

// Tables side by side whose columns share the width as the columns of one table do (see
// fitted_column_widths): a narrower window takes width first from the column of either table
// that gives it most easily, so a table's headers are not cut while the other has width to
// spare. Each part is as wide as its table's columns with what lies beside them. The operator may
// still move the handle; the next change of size or of the tables' rows shares the width again.
class TableSplitter : public QSplitter {
    Q_OBJECT
public:
    explicit TableSplitter(QWidget* parent);

    // Adds a part whose width is led by the table inside it.
    void add_part(QWidget* part, TableView* table);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void share_width();
    // What the part takes beside its table: the margins of the widgets between them.
    int width_beside(std::size_t index) const;

    std::vector<TableView*> tables_;
};

} // namespace tarvik
