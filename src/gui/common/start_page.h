#pragma once

#include <QWidget>

namespace tarvik {

// Page 2 of the notebook as the shell and the other screens see it; the start-group screen
// derives from it. On its own it is an empty page (tests use it as a stand-in).
class StartPage : public QWidget {
public:
    using QWidget::QWidget;

    // Reloads the start groups.
    virtual void refresh_start_groups() {}
    // Closes every open group window, so no group id of earlier data can be written (after a
    // restore).
    virtual void close_edit_windows() {}
};

} // namespace tarvik
