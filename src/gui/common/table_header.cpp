#include "gui/common/table_header.h"

#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionHeader>

namespace tarvik {

TableHeader::TableHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

void TableHeader::initStyleOptionForIndex(QStyleOptionHeader* option, int logical_index) const {
    QHeaderView::initStyleOptionForIndex(option, logical_index);
    const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, option, this);
    const int room = sectionSize(logical_index) - 2 * margin;
    option->text = QFontMetrics(font()).elidedText(option->text, Qt::ElideRight, room);
}

} // namespace tarvik
