#pragma once

#include "gui/common/deferred_calls.h"

#include <QPointer>
#include <functional>
#include <vector>

namespace tarvik::test {

// Deferred calls that run only when the test advances the clock of this seam: advance(500)
// runs, in due order (calls due at the same moment in the order they were made), every call due
// by then whose owner still exists. Calls made by a running call count from its due moment.
class ManualDeferredCalls final : public DeferredCalls {
public:
    void call_later(QObject* owner, int delay_ms, std::function<void()> call) override;

    void advance(int milliseconds);
    // Runs everything pending, however far ahead.
    void run_all();
    // Calls waiting whose owner still exists.
    int pending() const;
    int now() const { return now_; }

private:
    struct Pending {
        long long due;
        long long order;
        QPointer<QObject> owner;
        std::function<void()> call;
    };

    std::vector<Pending> pending_;
    long long now_ = 0;
    long long made_ = 0;
};

} // namespace tarvik::test
