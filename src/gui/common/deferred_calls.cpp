/*
 * Runs each deferred call as a guarded single-shot timer bound to its owner.
 */
#include "gui/common/deferred_calls.h"

#include "gui/common/guarded.h"

#include <QTimer>

namespace tarvik {

void TimerDeferredCalls::call_later(QObject* owner, int delay_ms, std::function<void()> call) {
    QTimer::singleShot(delay_ms, owner, guarded(std::move(call)));
}

} // namespace tarvik
