#include "utils/watched_text.h"

namespace tarvik {

void WatchedText::set(const QString& text) {
    text_ = text;
    if (watching_) {
        return;
    }
    watching_ = true;
    try {
        for (const Watch& watch : watches_) {
            watch();
        }
    } catch (...) {
        watching_ = false;
        throw;
    }
    watching_ = false;
    emit changed(text_);
}

void WatchedText::add_watch(Watch watch) {
    watches_.push_back(std::move(watch));
}

} // namespace tarvik
