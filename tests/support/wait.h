#pragma once

// Waiting in tests for what another thread or the event loop brings about. Every wait has a
// time-out, so a fault fails the test instead of hanging it.

#include <QCoreApplication>
#include <QThread>
#include <chrono>
#include <functional>

namespace tarvik::test {

// Polls the condition until it holds or the time is up; the condition's last value. Between polls
// the application thread runs its events (queued signals, timers, deferred calls), so a wait
// there also lets the program's own steps run; any other thread only sleeps. The default time-out
// is generous: a wait ends as soon as its condition holds, and on a loaded machine a store commit
// (two syncs of the disk) or a thread's next turn can take seconds.
inline bool wait_until(const std::function<bool()>& condition,
                       std::chrono::milliseconds timeout = std::chrono::milliseconds(30000)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return condition();
        }
        const QCoreApplication* application = QCoreApplication::instance();
        if (application != nullptr && QThread::currentThread() == application->thread()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        QThread::msleep(2);
    }
    return true;
}

// Runs the event loop for a while (deferred calls of 100 ms then have run).
inline void pump_events(std::chrono::milliseconds duration = std::chrono::milliseconds(250)) {
    wait_until([] { return false; }, duration);
}

} // namespace tarvik::test
