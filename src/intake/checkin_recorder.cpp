#include "intake/checkin_recorder.h"

#include "base/console.h"
#include "config.h"
#include "database/db_manager.h"
#include "database/store_error.h"
#include "rfid/parser.h"

#include <filesystem>
#include <system_error>

namespace tarvik {

namespace {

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
                                 WaitingChanged waiting_changed, Alerted alerted)
    : db_(db), route_option_(route_option), stored_(std::move(stored)), log_(std::move(log)),
      clock_(clock), pending_file_(std::move(pending_file)),
      waiting_changed_(std::move(waiting_changed)), alerted_(std::move(alerted)),
      replay_due_(pending_file_.has_value()) {}

std::optional<bool> CheckinRecorder::save_checkin(const QString& card_uid, std::int64_t device_id,
                                                  std::int64_t time_seconds,
                                                  const CardInfo& card_info) {
    if (card_uid.isEmpty() || time_seconds < 0) {
        return std::nullopt;
    }
    Waiting waiting{card_info, clock_.now(), false};
    waiting.record.card_id = card_uid;
    waiting.record.device_id = device_id;
    waiting.record.time_seconds = time_seconds;
    replay_if_due();
    {
        std::lock_guard lock(mutex_);
        if (store_or_queue(std::move(waiting))) {
            return true;
        }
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
    if (!is_busy_store_error(error)) {
        alert(Alert::Kind::store_refuses, error);
    }
}

void CheckinRecorder::nothing_waits() {
    std::lock_guard lock(reason_mutex_);
    wait_reason_.clear();
}

// --- the replay of the pending file ----------------------------------------------------------

void CheckinRecorder::replay_if_due() {
    if (!replay_due_) {
        return;
    }
    std::lock_guard pass(retry_mutex_);
    replay_under_pass_lock();
}

void CheckinRecorder::replay_under_pass_lock() {
    if (!replay_due_) {
        return;
    }
    int taken = 0;
    {
        // A check-in recorded meanwhile waits for the locks, then goes behind the file's.
        std::lock_guard lock(mutex_);
        taken = take_pending_file();
        replay_due_ = false;
    }
    if (taken == 0) {
        return;
    }
    const QString found = QStringLiteral("📂 Чакащи чеквания от предишното стартиране: %1 (%2)")
                              .arg(taken)
                              .arg(path_to_qstring(pending_file_->path()));
    Console::print(found);
    log(found);
    counts_changed();
}

int CheckinRecorder::take_pending_file() {
    // Every entry point replays first, so nothing of this run can be ahead of the file.
    Q_ASSERT(queue_.empty());
    const PendingCheckins::ReadResult read = pending_file_->read();
    if (read.error) {
        log(QStringLiteral("❌ Файлът с чакащи чеквания %1 не може да бъде прочетен: %2")
                .arg(path_to_qstring(pending_file_->path()), *read.error));
        // Never rewritten this run: what it holds is read again at the next start.
        file_unreadable_ = true;
        return 0;
    }
    QList<QByteArray> damaged = read.damaged;
    for (const PendingCheckins::Entry& entry : read.entries) {
        const std::optional<CardInfo> record =
            RFIDParser::parse_data(entry.line, false, ArrivalClock(entry.arrival));
        if (!record || !is_checkin(*record) || record->card_id.isEmpty() ||
            record->time_seconds < 0) {
            damaged.append(entry.line.toUtf8());
            continue;
        }
        queue_.push_back(Waiting{*record, entry.arrival, true});
    }
    waiting_count_ = static_cast<int>(queue_.size());
    if (!damaged.isEmpty() && !set_aside(damaged)) {
        kept_damaged_ = damaged;
    } else if (!damaged.isEmpty() || (queue_.empty() && file_exists())) {
        // Kept elsewhere now: the file is made to hold the check-ins alone (an empty file, left
        // by an append the full disk refused, goes).
        bring_file_up_to_date();
    }
    return static_cast<int>(queue_.size());
}

bool CheckinRecorder::set_aside(const QList<QByteArray>& damaged) {
    const QString aside = path_to_qstring(pending_file_->damaged_path());
    if (const std::optional<QString> error = pending_file_->set_aside(damaged)) {
        const QString text =
            QStringLiteral("❌ Повредените редове (%1) на файла с чакащи чеквания %2 не могат да "
                           "бъдат запазени във файла %3: %4. Те остават във файла с чакащи "
                           "чеквания.")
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

// --- the queue and the file ------------------------------------------------------------------

bool CheckinRecorder::store_or_queue(Waiting waiting) {
    // Once anything waits, a new check-in goes behind it: the store gets them in order.
    if (!queue_.empty()) {
        enqueue(std::move(waiting));
        return false;
    }
    if (!file_allows(waiting, false)) {
        queue_.push_back(std::move(waiting));
        waiting_count_ = static_cast<int>(queue_.size());
        return false;
    }
    if (write(waiting.record)) {
        if (waiting.in_file) {
            stored_in_file_.insert(key_of(waiting.record));
        }
        return true;
    }
    // A pass left over from an earlier wait would keep the port unread once more.
    budget_ran_out_ = false;
    enqueue(std::move(waiting));
    return false;
}

void CheckinRecorder::enqueue(Waiting waiting) {
    // An entry behind one that is in memory only would stand in the file before it.
    if (!waiting.in_file && outside_file_count_ == 0) {
        keep_in_file(waiting);
    }
    if (!waiting.in_file) {
        ++outside_file_count_;
    }
    queue_.push_back(std::move(waiting));
    waiting_count_ = static_cast<int>(queue_.size());
}

bool CheckinRecorder::keep_in_file(Waiting& waiting) {
    if (!pending_file_) {
        return false;
    }
    if (const std::optional<QString> error =
            pending_file_->append({waiting.record.raw_data, waiting.arrival})) {
        if (!outside_file_said_) {
            log(QStringLiteral("❌ Чакащите чеквания не могат да бъдат записани и във файла %1: "
                               "%2. Ако програмата бъде затворена, те ще бъдат загубени.")
                    .arg(path_to_qstring(pending_file_->path()), *error));
            alert(Alert::Kind::not_kept_on_disk, *error);
            outside_file_said_ = true;
        }
        return false;
    }
    waiting.in_file = true;
    return true;
}

bool CheckinRecorder::file_allows(Waiting& waiting, bool queued) {
    if (waiting.in_file || !stored_in_file_.contains(key_of(waiting.record))) {
        return true;
    }
    // A queued check-in in memory only is taken into the file by the rewrite.
    if (bring_file_up_to_date()) {
        return true;
    }
    if (keep_in_file(waiting)) {
        if (queued) {
            one_less_outside_file();
        }
        return true;
    }
    if (!queued) {
        ++outside_file_count_;
    }
    return false;
}

bool CheckinRecorder::bring_file_up_to_date() {
    if (!pending_file_) {
        return true;
    }
    // What an unreadable file holds is unknown: it stays while it stands.
    file_unreadable_ = file_unreadable_ && file_exists();
    if (file_unreadable_) {
        file_update_failed(QStringLiteral("файлът не може да бъде прочетен"));
        return false;
    }
    PendingCheckins::Entries entries;
    for (const Waiting& waiting : queue_) {
        entries.push_back({waiting.record.raw_data, waiting.arrival});
    }
    const std::optional<QString> error = pending_file_->replace(entries, kept_damaged_);
    if (!error) {
        for (Waiting& waiting : queue_) {
            waiting.in_file = true;
        }
        outside_file_count_ = 0;
        outside_file_said_ = false;
        no_stored_line_in_file();
        return true;
    }
    // When no waiting check-in is in the file, taking its stored lines out is a removal, which
    // a full disk allows; those in memory only stay there.
    const bool none_waits_in_file = queue_.empty() || !queue_.front().in_file;
    if (!entries.empty() && none_waits_in_file && !pending_file_->replace({}, kept_damaged_)) {
        no_stored_line_in_file();
        return true;
    }
    file_update_failed(*error);
    return false;
}

bool CheckinRecorder::file_exists() const {
    std::error_code ignored;
    return std::filesystem::exists(pending_file_->path(), ignored);
}

void CheckinRecorder::no_stored_line_in_file() {
    stored_in_file_.clear();
    update_failure_said_ = false;
    not_emptied_said_ = false;
}

void CheckinRecorder::file_update_failed(const QString& error) {
    if (!update_failure_said_) {
        log(QStringLiteral("❌ Файлът с чакащи чеквания %1 не може да бъде обновен: %2")
                .arg(path_to_qstring(pending_file_->path()), error));
        update_failure_said_ = true;
    }
    // Every check-in of the file is stored (the in-file entries come first in the queue): only
    // the operator can make the file go.
    const bool all_stored = queue_.empty() || !queue_.front().in_file;
    if (all_stored && !stored_in_file_.isEmpty() && !not_emptied_said_) {
        alert(Alert::Kind::file_not_emptied, error);
        not_emptied_said_ = true;
    }
}

void CheckinRecorder::one_less_outside_file() {
    if (--outside_file_count_ == 0) {
        // The file holds every waiting check-in again: the next lack of room is said again.
        outside_file_said_ = false;
    }
}

// --- a retry pass ----------------------------------------------------------------------------

int CheckinRecorder::retry(std::optional<std::chrono::milliseconds> budget) {
    std::lock_guard pass(retry_mutex_);
    replay_under_pass_lock();
    const Clock::Monotonic started = clock_.monotonic();
    budget_ran_out_ = false;
    pass_asked_ = false;
    int stored = 0;
    while (true) {
        if (budget && clock_.monotonic() - started >= *budget) {
            budget_ran_out_ = true;
            break;
        }
        const std::optional<Waiting> head = ready_head();
        // Without the queue's lock: a check-in arriving meanwhile queues behind the head.
        if (!head || !write(head->record)) {
            break;
        }
        ++stored;
        head_stored();
    }
    const int remaining = end_pass(budget_ran_out_);
    if (remaining == 0) {
        nothing_waits();
    }
    if (stored > 0) {
        counts_changed();
    }
    say_stored(remaining, budget_ran_out_);
    return stored;
}

std::optional<CheckinRecorder::Waiting> CheckinRecorder::ready_head() {
    std::lock_guard lock(mutex_);
    file_blocks_ = false;
    if (queue_.empty()) {
        return std::nullopt;
    }
    file_blocks_ = !file_allows(queue_.front(), true);
    if (file_blocks_) {
        // Each periodic pass tries the file again, not each round of the reading thread.
        last_attempt_ = clock_.monotonic();
        return std::nullopt;
    }
    return queue_.front();
}

void CheckinRecorder::head_stored() {
    ++stored_unsaid_;
    const bool rewrite_now = ++stored_since_rewrite_ % kRewriteEvery == 0;
    {
        std::lock_guard lock(mutex_);
        const Waiting& head = queue_.front();
        if (head.in_file) {
            stored_in_file_.insert(key_of(head.record));
        } else {
            one_less_outside_file();
        }
        queue_.pop_front();
        waiting_count_ = static_cast<int>(queue_.size());
        if (rewrite_now) {
            bring_file_up_to_date();
            stored_since_rewrite_ = 0;
        }
    }
    if (rewrite_now) {
        counts_changed();
    }
}

int CheckinRecorder::end_pass(bool run_goes_on) {
    std::lock_guard lock(mutex_);
    const int remaining = static_cast<int>(queue_.size());
    // A pass that ran out of its budget is followed by the next at once: the file is brought up
    // to date when the run of passes ends (also every kRewriteEvery), or at once while some of
    // the waiting check-ins are in memory only.
    const bool run_ends = !run_goes_on || remaining == 0;
    // A head the file holds back has just tried the file.
    if (!file_blocks_ && (outside_file_count_ > 0 || (!stored_in_file_.isEmpty() && run_ends))) {
        bring_file_up_to_date();
        stored_since_rewrite_ = 0;
    }
    return remaining;
}

void CheckinRecorder::say_stored(int remaining, bool run_goes_on) {
    if (stored_unsaid_ == 0 || (run_goes_on && remaining > 0)) {
        return;
    }
    log(remaining > 0
            ? QStringLiteral("✅ Записани в базата данни чакащи чеквания: %1, "
                             "остават: %2")
                  .arg(stored_unsaid_)
                  .arg(remaining)
            : QStringLiteral("✅ Записани в базата данни чакащи чеквания: %1").arg(stored_unsaid_));
    stored_unsaid_ = 0;
}

void CheckinRecorder::retry_if_due() {
    replay_if_due();
    // New lines say the store may take check-ins again, not that the file may be written.
    const bool asked = pass_asked_ && !file_blocks_;
    if (waiting_count_ > 0 &&
        (budget_ran_out_ || asked || clock_.monotonic() - last_attempt_.load() >= kRetryInterval)) {
        retry(kRoundBudget);
    }
    pass_asked_ = false;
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

void CheckinRecorder::alert(Alert::Kind kind, const QString& reason) const {
    if (alerted_) {
        alerted_(Alert{kind, reason});
    }
}

} // namespace tarvik
