#pragma once

// What a screen needs of the application in a benchmark, without the shell: no intake, no
// reading thread, nothing to reload.

#include "gui/common/app_interface.h"

namespace tarvik::bench {

class BenchApp final : public AppInterface {
public:
    BenchApp(QMainWindow* window, const Config& config, Prompts& prompts, DatabaseManager& db,
             DeferredCalls& deferred)
        : AppInterface(window, config, prompts, db, deferred, system_clock()) {}
    QStringList process_serial_data(const QByteArray&) override { return {}; }
    void refresh_all_data() override {}
    void drop_sync_cache_entry(const QString& card_uid) override {
        card_sync_cache.erase(card_uid);
    }
    QString current_card_uid() const override { return {}; }
};

} // namespace tarvik::bench
