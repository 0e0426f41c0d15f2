#include "app/main_window.h"

#include "base/console.h"
#include "base/error_text.h"

#include <QCloseEvent>
#include <exception>

namespace tarvik {

void MainWindow::closeEvent(QCloseEvent* event) {
    if (close_check_) {
        bool may_close = true;
        try {
            may_close = close_check_();
        } catch (const std::exception& error) {
            Console::print(QStringLiteral("Грешка при затваряне: %1").arg(error_text(error)));
        }
        if (!may_close) {
            event->ignore();
            return;
        }
    }
    // The window closes whatever the handler does: an operator who closes it must never be
    // left with a window that cannot be closed.
    if (close_handler_) {
        try {
            close_handler_();
        } catch (const std::exception& error) {
            Console::print(QStringLiteral("Грешка при затваряне: %1").arg(error_text(error)));
        }
    }
    event->accept();
}

} // namespace tarvik
