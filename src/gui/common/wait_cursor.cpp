/*
 * Pushes the application's wait cursor for each live WaitCursor and counts them in shown_, which
 * any thread may read; nested scopes stack and unwind.
 */
#include "gui/common/wait_cursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace tarvik {

std::atomic<int> WaitCursor::shown_{0};

WaitCursor::WaitCursor() {
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    shown_.fetch_add(1, std::memory_order_release);
}

WaitCursor::~WaitCursor() {
    shown_.fetch_sub(1, std::memory_order_release);
    QGuiApplication::restoreOverrideCursor();
}

} // namespace tarvik
