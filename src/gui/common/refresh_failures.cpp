#include "gui/common/refresh_failures.h"

#include "base/console.h"
#include "gui/common/prompts.h"

namespace tarvik {

void RefreshFailures::failed(Prompts& prompts, QWidget* parent, const QString& text,
                             bool box_allowed) {
    Console::print(text);
    if (box_allowed && !box_shown_) {
        box_shown_ = true;
        prompts.error(parent, kErrorTitle, text);
    }
}

} // namespace tarvik
