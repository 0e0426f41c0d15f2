#pragma once

#include "base/card_info.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

namespace tarvik {

class DatabaseManager;

// The check-in recorder: a check-in read from a card goes to the store's check-in rule under the
// route option in force. Runs on whichever thread handled the line (the reading thread or the UI
// thread), so its callbacks must be safe from any thread.
class CheckinRecorder {
public:
    // The store committed the check-in (the card's sync-cache entry is stale now).
    using Stored = std::function<void(const QString& card_uid, const CardInfo& record)>;
    // The store refused the check-in: a line for the COM port screen's event log.
    using Failed = std::function<void(const QString& message)>;

    CheckinRecorder(DatabaseManager& db, const std::atomic<int>& route_option, Stored stored,
                    Failed failed);

    // Nothing when the guard refuses (empty UID, negative seconds), otherwise whether the store
    // committed it.
    std::optional<bool> save_checkin(const QString& card_uid, std::int64_t device_id,
                                     std::int64_t time_seconds, const CardInfo& card_info);
    // The record of a check-in line, as the intake hands it over.
    void record(const CardInfo& record);

private:
    DatabaseManager& db_;
    const std::atomic<int>& route_option_;
    Stored stored_;
    Failed failed_;
};

} // namespace tarvik
