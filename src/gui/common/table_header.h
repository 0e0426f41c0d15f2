#pragma once

#include <QHeaderView>

namespace tarvik {

// The column header of the table view: a header text too long for its column ends in "…"
// instead of being cut at both sides (the style draws it centred and clipped).
class TableHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit TableHeader(QWidget* parent);

protected:
    void initStyleOptionForIndex(QStyleOptionHeader* option, int logical_index) const override;
};

} // namespace tarvik
