#pragma once

#include <QObject>
#include <functional>

namespace tarvik {

// The screens' deferred steps (the 100, 500 and 800 ms calls) go through this seam so tests can
// advance them by hand. A call is bound to its owner: once the owner is destroyed (its screen or
// window closed) the call is dropped. Calls are fire-and-forget, never cancelled or merged;
// calls with equal delays run in the order they were made; a call reads the state it needs when
// it runs, not when it was made.
class DeferredCalls {
public:
    virtual ~DeferredCalls() = default;
    virtual void call_later(QObject* owner, int delay_ms, std::function<void()> call) = 0;
};

// The program's deferred calls: single-shot timers on the UI thread. An error inside a call is
// printed and goes no further.
class TimerDeferredCalls final : public DeferredCalls {
public:
    void call_later(QObject* owner, int delay_ms, std::function<void()> call) override;
};

} // namespace tarvik
