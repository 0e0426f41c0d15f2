/*
 * Draws a combo box's current text cut with an ellipsis to its field's room, and shows the whole
 * text as a tool tip when it is cut. An editable box keeps QComboBox's own drawing and takes its
 * line edit's width as the room; otherwise the room is the style's edit-field rectangle.
 */
#include "gui/common/eliding_combo_box.h"

#include "gui/common/whole_text_tip.h"

#include <QEvent>
#include <QLineEdit>
#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace tarvik {

ElidingComboBox::ElidingComboBox(QWidget* parent, int least_characters) : QComboBox(parent) {
    // Sizes the box to least_characters characters rather than to its longest entry.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(least_characters);
}

int ElidingComboBox::text_room() const {
    if (lineEdit() != nullptr) {
        return lineEdit()->width();
    }
    QStyleOptionComboBox option;
    initStyleOption(&option);
    return style()
        ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this)
        .width();
}

QString ElidingComboBox::tool_tip_text() const {
    const QString shown = currentText();
    return fontMetrics().horizontalAdvance(shown) > text_room() ? shown : QString();
}

void ElidingComboBox::showPopup() {
    // The list is as wide as the screen allows; an entry wider than that shows whole on hover.
    for (int index = 0; index < count(); ++index) {
        // Entries that may be wider than that get their text as tool tip, and an entry's own tool
        // tip is kept.
        if (itemText(index).size() > minimumContentsLength() &&
            !itemData(index, Qt::ToolTipRole).isValid()) {
            setItemData(index, itemText(index), Qt::ToolTipRole);
        }
    }
    QComboBox::showPopup();
}

void ElidingComboBox::paintEvent(QPaintEvent* event) {
    if (lineEdit() != nullptr) {
        QComboBox::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    // The frame is drawn first with the full text; only the label is drawn elided.
    option.currentText = fontMetrics().elidedText(option.currentText, Qt::ElideRight, text_room());
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

bool ElidingComboBox::event(QEvent* event) {
    // An explicit tool tip set on the box takes precedence over the whole-text tip.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        show_whole_text_tip(static_cast<QHelpEvent*>(event), this, tool_tip_text());
        return true;
    }
    return QComboBox::event(event);
}

} // namespace tarvik
