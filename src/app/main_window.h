#pragma once

#include <QMainWindow>
#include <functional>

namespace tarvik {

// The main window. What happens when the operator closes it is installed from outside: first
// the application object's own handler, then start-up's, which replaces it.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    using QMainWindow::QMainWindow;

    void set_close_handler(std::function<void()> handler) { close_handler_ = std::move(handler); }
    // Asked before the close handler: false keeps the window open. The application object
    // installs it (the operator may keep the window open while check-ins wait).
    void set_close_check(std::function<bool()> check) { close_check_ = std::move(check); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::function<void()> close_handler_;
    std::function<bool()> close_check_;
};

} // namespace tarvik
