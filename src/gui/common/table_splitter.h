#pragma once

#include <QSplitter>
#include <optional>
#include <vector>

namespace tarvik {

class TableView;

// Two tables side by side, the first having the room first (see leading_part_width): the second
// keeps its least while the first's texts widen to their given widths, then the second widens to
// its natural width, and the first takes the rest. Once the operator moves the divider, it keeps
// its share of the width through refills of the tables and changes of size.
class TableSplitter : public QSplitter {
    Q_OBJECT
public:
    explicit TableSplitter(QWidget* parent);

    // Adds a part whose width is led by the table inside it; the first part added leads.
    void add_part(QWidget* part, TableView* table);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void share_width();
    void keep_operator_share();
    // What the part takes beside its table's columns: the margins of the widgets between them,
    // the table's frame and its vertical scroll bar.
    int width_beside(std::size_t index) const;

    std::vector<TableView*> tables_;
    // The first part's share of the width, once the operator has moved the divider.
    std::optional<double> operator_share_;
};

} // namespace tarvik
