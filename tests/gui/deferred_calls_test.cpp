#include "gui/common/deferred_calls.h"
#include "manual_deferred_calls.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace tarvik {
namespace {

// Runs the event loop for a while.
void run_events_for(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

// The seam's promises, for the program's timers and the tests' hand-advanced calls alike.
template <typename Calls>
void expect_order_and_drop(Calls& calls, const std::function<void(int)>& advance) {
    QStringList ran;
    auto screen = std::make_unique<QWidget>();
    auto closed = std::make_unique<QWidget>();
    QString state = QStringLiteral("before");
    calls.call_later(screen.get(), 50, [&] { ran.append(QStringLiteral("a:") + state); });
    calls.call_later(closed.get(), 20, [&] { ran.append(QStringLiteral("closed")); });
    calls.call_later(screen.get(), 50, [&] { ran.append(QStringLiteral("b")); });
    calls.call_later(screen.get(), 10, [&] {
        ran.append(QStringLiteral("first"));
        throw std::runtime_error("a failing call goes no further");
    });
    calls.call_later(screen.get(), 50, [&] { ran.append(QStringLiteral("c")); });
    closed.reset();
    state = QStringLiteral("after");
    advance(120);
    EXPECT_EQ(ran, (QStringList{"first", "a:after", "b", "c"}));
}

TEST(DeferredCalls, ManualCallsRunInDueOrderAndNotForAClosedScreen) {
    test::ManualDeferredCalls calls;
    expect_order_and_drop(calls, [&](int ms) { calls.advance(ms); });
    EXPECT_EQ(calls.pending(), 0);
}

TEST(DeferredCalls, ManualCallsWaitForTheirMomentExactly) {
    test::ManualDeferredCalls calls;
    QWidget screen;
    int ran = 0;
    calls.call_later(&screen, 500, [&] {
        ++ran;
        // A call made while running counts from its own moment.
        calls.call_later(&screen, 300, [&] { ran += 10; });
    });
    calls.advance(499);
    EXPECT_EQ(ran, 0);
    calls.advance(1);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(calls.pending(), 1);
    calls.advance(299);
    EXPECT_EQ(ran, 1);
    calls.advance(1);
    EXPECT_EQ(ran, 11);
    EXPECT_EQ(calls.now(), 800);
}

TEST(DeferredCalls, TimerCallsRunInOrderAndNotForAClosedScreen) {
    TimerDeferredCalls calls;
    expect_order_and_drop(calls, run_events_for);
}

} // namespace
} // namespace tarvik
