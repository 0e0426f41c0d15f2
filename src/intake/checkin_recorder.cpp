#include "intake/checkin_recorder.h"

#include "database/db_manager.h"

namespace tarvik {

CheckinRecorder::CheckinRecorder(DatabaseManager& db, const std::atomic<int>& route_option,
                                 Stored stored, Failed failed)
    : db_(db), route_option_(route_option), stored_(std::move(stored)), failed_(std::move(failed)) {
}

std::optional<bool> CheckinRecorder::save_checkin(const QString& card_uid, std::int64_t device_id,
                                                  std::int64_t time_seconds,
                                                  const CardInfo& card_info) {
    if (card_uid.isEmpty() || time_seconds < 0) {
        return std::nullopt;
    }
    const WriteResult written =
        db_.save_checkin(card_uid, device_id, time_seconds, card_info, route_option_);
    if (!written) {
        // On a full or read-only disk every check-in fails: the operator must see that they
        // are not being recorded, not only the console.
        if (failed_) {
            failed_(QStringLiteral("❌ Грешка при запис на чекване (карта %1, устройство %2): %3")
                        .arg(card_uid)
                        .arg(device_id)
                        .arg(written.error));
        }
        return false;
    }
    if (stored_) {
        stored_(card_uid, card_info);
    }
    return true;
}

void CheckinRecorder::record(const CardInfo& record) {
    save_checkin(record.card_id, record.device_id, record.time_seconds, record);
}

} // namespace tarvik
