#pragma once

#include <QHelpEvent>
#include <QRect>
#include <QString>
#include <QToolTip>
#include <QWidget>

namespace tarvik {

// Answers a tooltip request of a widget that cuts long texts: the whole text at the pointer, or
// no tip while the text shows whole.
inline void show_whole_text_tip(const QHelpEvent* event, QWidget* widget, const QString& whole,
                                const QRect& area = QRect()) {
    if (whole.isEmpty()) {
        QToolTip::hideText();
    } else {
        QToolTip::showText(event->globalPos(), whole, widget, area);
    }
}

} // namespace tarvik
