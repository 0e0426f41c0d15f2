#pragma once

#include <QWidget>

namespace tarvik {

// Page 2 of the notebook: the empty page until the start-group screen derives from it.
class StartPage : public QWidget {
public:
    using QWidget::QWidget;

    // Reloads the start groups.
    virtual void refresh_start_groups() {}
};

} // namespace tarvik
