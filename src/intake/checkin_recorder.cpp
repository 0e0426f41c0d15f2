#include "intake/checkin_recorder.h"

#include "base/console.h"
#include "config.h"
#include "database/db_manager.h"
#include "database/store_error.h"
#include "rfid/parser.h"

namespace tarvik {

namespace {

// During a long run of stored check-ins the file is brought up to date this often, so a crash
// in the middle writes few of them a second time at the next start.
constexpr int kRewriteEvery = 500;

// The moment a line arrived, so a line of the pending file parses as it did then.
class ArrivalClock final : public Clock {
public:
    explicit ArrivalClock(QDateTime arrival) : arrival_(std::move(arrival)) {}
    QDateTime now() const override { return arrival_; }
    Monotonic monotonic() const override { return {}; }

private:
    QDateTime arrival_;
};

bool is_checkin(const CardInfo& record) {
    return record.status == QStringLiteral("checkin_data") ||
           record.status == QStringLiteral("checkin_data_full");
}

} // namespace

CheckinRecorder::CheckinRecorder(DatabaseManager& db, const std::atomic<int>& route_option,
                                 Stored stored, Log log, const Clock& clock,
                                 std::optional<PendingCheckins> pending_file,
                                 WaitingChanged waiting_changed, Alert alert)
    : db_(db), route_option_(route_option), stored_(std::move(stored)), log_(std::move(log)),
      clock_(clock), pending_file_(std::move(pending_file)),
      waiting_changed_(std::move(waiting_changed)), alert_(std::move(alert)) {}

std::optional<bool> CheckinRecorder::save_checkin(const QString& card_uid, std::int64_t device_id,
                                                  std::int64_t time_seconds,
                                                  const CardInfo& card_info) {
    if (card_uid.isEmpty() || time_seconds < 0) {
        return std::nullopt;
    }
    CardInfo record = card_info;
    record.card_id = card_uid;
    record.device_id = device_id;
    record.time_seconds = time_seconds;
    const QDateTime arrival = clock_.now();
    replay_if_due();
    {
        std::lock_guard lock(mutex_);
        // Once anything waits, a new check-in goes behind it: the store gets them in order.
        if (queue_.empty() && write(record)) {
            return true;
        }
        if (queue_.empty()) {
            // A pass left over from an earlier wait would keep the port unread once more.
            budget_ran_out_ = false;
        }
        enqueue(record, arrival);
    }
    counts_changed();
    return false;
}

void CheckinRecorder::record(const CardInfo& record) {
    save_checkin(record.card_id, record.device_id, record.time_seconds, record);
}

bool CheckinRecorder::write(const CardInfo& record) {
    const WriteResult written =
        db_.save_checkin(record.card_id, record.device_id, record.time_seconds, record,
                         route_option_, kRetryBusyTimeout);
    last_attempt_ = clock_.monotonic();
    if (!written) {
        ++refusals_;
        refused(record, written.error);
        return false;
    }
    if (stored_) {
        stored_(record.card_id, record);
    }
    return true;
}

void CheckinRecorder::refused(const CardInfo& record, const QString& error) {
    const QString reason = store_error_reason(error);
    {
        std::lock_guard lock(reason_mutex_);
        if (reason == wait_reason_) {
            return;
        }
        wait_reason_ = reason;
    }
    // On a full or read-only disk every check-in fails: the operator must see that they are not
    // being recorded, not only the console; once a reason, not at every retry.
    log(QStringLiteral("❌ Грешка при запис на чекване (карта %1, устройство %2): %3")
            .arg(record.card_id)
            .arg(record.device_id)
            .arg(error));
    // A store busy with another program frees itself; every other refusal needs the operator.
    if (alert_ && !is_busy_store_error(error)) {
        alert_(error);
    }
}

void CheckinRecorder::nothing_waits() {
    std::lock_guard lock(reason_mutex_);
    wait_reason_.clear();
}

void CheckinRecorder::enqueue(const CardInfo& record, const QDateTime& arrival) {
    Waiting waiting{record, arrival, false};
    if (pending_file_ && file_whole_) {
        if (const std::optional<QString> error =
                pending_file_->append({record.raw_data, arrival})) {
            file_whole_ = false;
            log(QStringLiteral("❌ Чакащите чеквания не могат да бъдат записани и във файла %1: "
                               "%2. Ако програмата бъде затворена, те ще бъдат загубени.")
                    .arg(path_to_qstring(pending_file_->path()), *error));
        } else {
            waiting.in_file = true;
        }
    }
    if (!waiting.in_file) {
        ++outside_file_count_;
    }
    queue_.push_back(std::move(waiting));
    waiting_count_ = static_cast<int>(queue_.size());
}

void CheckinRecorder::rewrite_file() {
    if (!pending_file_ || keep_file_as_is_) {
        return;
    }
    PendingCheckins::Entries entries;
    for (const Waiting& waiting : queue_) {
        entries.push_back({waiting.record.raw_data, waiting.arrival});
    }
    if (const std::optional<QString> error = pending_file_->replace(entries)) {
        if (file_whole_) {
            log(QStringLiteral("❌ Файлът с чакащи чеквания %1 не може да бъде обновен: %2")
                    .arg(path_to_qstring(pending_file_->path()), *error));
        }
        file_whole_ = false;
        return;
    }
    for (Waiting& waiting : queue_) {
        waiting.in_file = true;
    }
    outside_file_count_ = 0;
    file_whole_ = true;
}

int CheckinRecorder::retry(std::optional<std::chrono::milliseconds> budget) {
    std::lock_guard pass(retry_mutex_);
    const Clock::Monotonic started = clock_.monotonic();
    budget_ran_out_ = false;
    pass_asked_ = false;
    int stored = 0;
    while (true) {
        if (budget && clock_.monotonic() - started >= *budget) {
            budget_ran_out_ = true;
            break;
        }
        std::optional<Waiting> head;
        {
            std::lock_guard lock(mutex_);
            if (queue_.empty()) {
                break;
            }
            head = queue_.front();
        }
        // Without the queue's lock: a check-in arriving meanwhile queues behind the head.
        if (!write(head->record)) {
            break;
        }
        ++stored;
        ++stored_unsaid_;
        const bool rewrite_now = ++stored_since_rewrite_ % kRewriteEvery == 0;
        {
            std::lock_guard lock(mutex_);
            if (!queue_.front().in_file) {
                --outside_file_count_;
            }
            queue_.pop_front();
            waiting_count_ = static_cast<int>(queue_.size());
            if (rewrite_now) {
                rewrite_file();
                stored_since_rewrite_ = 0;
            }
        }
        if (rewrite_now) {
            counts_changed();
        }
    }
    int remaining = 0;
    // A pass that ran out of its budget is followed by the next at once: the file and the log
    // are brought up to date when the run of passes ends (the file also every kRewriteEvery).
    const bool run_goes_on = budget_ran_out_.load();
    {
        std::lock_guard lock(mutex_);
        remaining = static_cast<int>(queue_.size());
        if (!file_whole_ || (stored_since_rewrite_ > 0 && (!run_goes_on || remaining == 0))) {
            rewrite_file();
            stored_since_rewrite_ = 0;
        }
    }
    if (remaining == 0) {
        nothing_waits();
    }
    if (stored > 0) {
        counts_changed();
    }
    if (stored_unsaid_ > 0 && (!run_goes_on || remaining == 0)) {
        log(remaining > 0 ? QStringLiteral("✅ Записани в базата данни чакащи чеквания: %1, "
                                           "остават: %2")
                                .arg(stored_unsaid_)
                                .arg(remaining)
                          : QStringLiteral("✅ Записани в базата данни чакащи чеквания: %1")
                                .arg(stored_unsaid_));
        stored_unsaid_ = 0;
    }
    return stored;
}

void CheckinRecorder::retry_if_due() {
    replay_if_due();
    if (waiting_count_ > 0 && (budget_ran_out_ || pass_asked_ ||
                               clock_.monotonic() - last_attempt_.load() >= kRetryInterval)) {
        retry(kRoundBudget);
    }
    pass_asked_ = false;
}

int CheckinRecorder::replay_pending_file() {
    replay_due_ = pending_file_.has_value();
    return replay_if_due();
}

int CheckinRecorder::replay_if_due() {
    if (!replay_due_) {
        return 0;
    }
    int taken = 0;
    {
        // Under the queue's lock: a check-in recorded meanwhile waits for it, then goes behind.
        std::lock_guard lock(mutex_);
        if (!replay_due_) {
            return 0;
        }
        replay_due_ = false;
        taken = take_pending_file();
    }
    if (taken == 0) {
        return 0;
    }
    const QString found = QStringLiteral("📂 Чакащи чеквания от предишното стартиране: %1 (%2)")
                              .arg(taken)
                              .arg(path_to_qstring(pending_file_->path()));
    Console::print(found);
    log(found);
    counts_changed();
    return taken;
}

int CheckinRecorder::take_pending_file() {
    const PendingCheckins::ReadResult read = pending_file_->read();
    if (read.error) {
        log(QStringLiteral("❌ Файлът с чакащи чеквания %1 не може да бъде прочетен: %2")
                .arg(path_to_qstring(pending_file_->path()), *read.error));
        // Never rewritten this run: what it holds is read again at the next start.
        keep_file_as_is_ = true;
        return 0;
    }
    QList<QByteArray> damaged = read.damaged;
    std::deque<Waiting> replayed;
    for (const PendingCheckins::Entry& entry : read.entries) {
        const std::optional<CardInfo> record =
            RFIDParser::parse_data(entry.line, false, ArrivalClock(entry.arrival));
        if (!record || !is_checkin(*record) || record->card_id.isEmpty() ||
            record->time_seconds < 0) {
            damaged.append(entry.line.toUtf8());
            continue;
        }
        replayed.push_back(Waiting{*record, entry.arrival, true});
    }
    queue_.insert(queue_.begin(), replayed.begin(), replayed.end());
    waiting_count_ = static_cast<int>(queue_.size());
    if (!damaged.isEmpty() && set_aside(damaged)) {
        // Kept elsewhere now: the file is made to hold the check-ins alone.
        rewrite_file();
    }
    return static_cast<int>(replayed.size());
}

bool CheckinRecorder::set_aside(const QList<QByteArray>& damaged) {
    const QString aside = path_to_qstring(pending_file_->damaged_path());
    if (const std::optional<QString> error = pending_file_->set_aside(damaged)) {
        // The damaged lines stay where they are: no rewrite of the file may drop them.
        keep_file_as_is_ = true;
        const QString text =
            QStringLiteral("❌ Повредените редове (%1) на файла с чакащи чеквания %2 не могат да "
                           "бъдат запазени във файла %3: %4. Файлът остава непроменен.")
                .arg(damaged.size())
                .arg(path_to_qstring(pending_file_->path()), aside, *error);
        Console::print(text);
        log(text);
        return false;
    }
    const QString text =
        QStringLiteral("⚠️ %1")
            .arg(QStringLiteral("Повредени редове (%1) във файла с чакащи чеквания са запазени във "
                                "файла %2")
                     .arg(damaged.size())
                     .arg(aside));
    Console::print(text);
    log(text);
    return true;
}

void CheckinRecorder::counts_changed() {
    if (waiting_changed_) {
        waiting_changed_();
    }
}

void CheckinRecorder::log(const QString& message) const {
    if (log_) {
        log_(message);
    }
}

} // namespace tarvik
