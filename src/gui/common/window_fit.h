#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace tarvik {

// Where a window goes: its size, and where its frame's top-left corner lies.
struct WindowPlacement {
    QSize size;
    QPoint frame_position;

    bool operator==(const WindowPlacement&) const = default;
};

// A window of the wanted size, whose frame adds `frame` around it, belonging to a window whose
// frame is `owner`, on a screen whose available area (the screen less task bars and docks) is
// `available`: the wanted size where the area holds the framed window, else cut to the area;
// centred over the owner and moved as far as needed to lie wholly in the area.
WindowPlacement place_window(QSize wanted, const QRect& available, const QMargins& frame,
                             const QRect& owner);

// Sizes and places a secondary window, before it is shown, by place_window on the screen of the
// window it belongs to, so that it opens whole, buttons included, on that screen, also on a
// small one.
void fit_window_to_screen(QWidget* window, QSize wanted);

// Sizes a main window, before it is shown, to the wanted size or its minimum where that is
// larger, and places it centred in the available area of its screen, its frame wholly inside. A
// window the area cannot hold is fitted into it, its minimum lowered to the area where need be.
void centre_window_on_screen(QWidget* window, QSize wanted);

} // namespace tarvik
