#include "gui/common/window_fit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace tarvik {

namespace {

QMargins frame_margins_of(const QWidget* window) {
    const QRect inner = window->geometry();
    const QRect outer = window->frameGeometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

// The start of a span of `length` centred on `centre`, moved into [first, first + room).
int centred_within(int centre, int length, int first, int room) {
    return std::clamp(centre - length / 2, first, first + room - length);
}

} // namespace

WindowPlacement place_window(QSize wanted, const QRect& available, const QMargins& frame,
                             const QRect& owner) {
    const QSize size = wanted.boundedTo(available.size().shrunkBy(frame));
    const QSize outer = size.grownBy(frame);
    const QPoint centre = owner.center();
    return {size,
            QPoint(centred_within(centre.x(), outer.width(), available.x(), available.width()),
                   centred_within(centre.y(), outer.height(), available.y(), available.height()))};
}

void fit_window_to_screen(QWidget* window, QSize wanted) {
    const QWidget* owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        window->resize(wanted);
        return;
    }
    const QRect available = screen->availableGeometry();
    // A window not yet shown has no frame of its own; it will get one like its owner's.
    const QWidget* framed = window->isVisible() || owner == nullptr ? window : owner;
    const WindowPlacement placement = place_window(wanted, available, frame_margins_of(framed),
                                                   owner ? owner->frameGeometry() : available);
    window->resize(placement.size);
    window->move(placement.frame_position);
}

void centre_window_on_screen(QWidget* window, QSize wanted) {
    // Asking for the native window creates it, and the platform reports its frame from then on
    // where it knows the frame before the window is shown.
    static_cast<void>(window->winId());
    const QScreen* screen = window->screen();
    if (screen == nullptr) {
        window->resize(wanted.expandedTo(window->minimumSize()));
        return;
    }
    const QRect available = screen->availableGeometry();
    const QMargins frame = window->windowHandle()->frameMargins();
    const QSize room = available.size().shrunkBy(frame);
    if (window->minimumWidth() > room.width() || window->minimumHeight() > room.height()) {
        window->setMinimumSize(window->minimumSize().boundedTo(room));
    }
    const WindowPlacement placement =
        place_window(wanted.expandedTo(window->minimumSize()), available, frame, available);
    window->resize(placement.size);
    window->move(placement.frame_position);
}

} // namespace tarvik
