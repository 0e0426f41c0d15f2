#include "gui/common/eliding_label.h"

#include "gui/common/whole_text_tip.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <algorithm>

namespace tarvik {

namespace {

// However narrow the room, this many characters of a line stay in sight.
constexpr int kLeastCharacters = 12;

} // namespace

ElidingLabel::ElidingLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QSize ElidingLabel::minimumSizeHint() const {
    QSize hint = QLabel::minimumSizeHint();
    const int margins = contentsMargins().left() + contentsMargins().right();
    hint.setWidth(
        std::min(hint.width(), fontMetrics().averageCharWidth() * kLeastCharacters + margins));
    return hint;
}

bool ElidingLabel::is_cut() const {
    const QFontMetrics metrics = fontMetrics();
    const int room = contentsRect().width();
    const QStringList lines = text().split(QLatin1Char('\n'));
    return std::any_of(lines.begin(), lines.end(),
                       [&](const QString& line) { return metrics.horizontalAdvance(line) > room; });
}

QString ElidingLabel::tool_tip_text() const {
    return is_cut() ? text() : QString();
}

void ElidingLabel::paintEvent(QPaintEvent* event) {
    if (!is_cut()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    const QFontMetrics metrics = fontMetrics();
    const QRect room = contentsRect();
    QStringList lines = text().split(QLatin1Char('\n'));
    for (QString& line : lines) {
        line = metrics.elidedText(line, Qt::ElideRight, room.width());
    }
    style()->drawItemText(&painter, room, static_cast<int>(alignment()), palette(), isEnabled(),
                          lines.join(QLatin1Char('\n')), foregroundRole());
}

bool ElidingLabel::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        show_whole_text_tip(static_cast<QHelpEvent*>(event), this, tool_tip_text());
        return true;
    }
    return QLabel::event(event);
}

} // namespace tarvik
