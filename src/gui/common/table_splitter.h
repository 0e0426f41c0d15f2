#pragma once

#include <QSplitter>
#include <optional>
#include <vector>

namespace tarvik {

class TableView;

// Two tables side by side, the first having the room first (see leading_part_width). Where the
// first can show every whole cell whole beside the second's natural width, the second takes that
// width and the first the rest, its whole cells first. Otherwise the second keeps its least while
// the first widens its texts up to its natural width, its bounds holding (a long status elides),
// then the second takes what is left up to its natural width. Once the operator moves the divider,
// it keeps its share of the width through refills of the tables and changes of size.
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
