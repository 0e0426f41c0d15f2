#pragma once

#include "base/card_info.h"
#include "base/clock.h"
#include "intake/pending_checkins.h"

#include <QDateTime>
#include <QString>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

namespace tarvik {

class DatabaseManager;

// The check-in recorder: a check-in read from a card goes to the store's check-in rule under the
// route option in force. A check-in the store refuses (busy, locked, full, read-only) is kept in
// arrival order and appended to the pending file at once; once anything waits, every new
// check-in queues behind it. retry() writes from the head and stops at the first refusal. Every
// attempt, the first included, waits for another program's lock kRetryBusyTimeout at most, so
// the reading thread reads the port again soon whatever the store does. Each stored check-in is
// taken out of the pending file; a check-in counts as kept in the file only once the disk holds
// it. A refusal is said in the log when its reason differs from the one check-ins wait for.
//
// Threads: record() runs on whichever thread handled the line; the retries run on the reading
// thread. The callbacks run on the thread that made the change, so they must be safe from any
// thread.
class CheckinRecorder {
public:
    // The store committed the check-in (the card's sync-cache entry is stale now).
    using Stored = std::function<void(const QString& card_uid, const CardInfo& record)>;
    // A line for the COM port screen's event log: a refusal, waiting check-ins stored, a pending
    // file that cannot be written.
    using Log = std::function<void(const QString& message)>;
    // How many check-ins wait has changed.
    using WaitingChanged = std::function<void()>;
    // Check-ins started waiting for a reason the operator must act on (a full disk, a read-only
    // folder, a damaged database file; never a store busy with another program): its text.
    using Alert = std::function<void(const QString& reason)>;

    // Without a pending file, refused check-ins wait in memory only.
    CheckinRecorder(DatabaseManager& db, const std::atomic<int>& route_option, Stored stored,
                    Log log, const Clock& clock = system_clock(),
                    std::optional<PendingCheckins> pending_file = std::nullopt,
                    WaitingChanged waiting_changed = {}, Alert alert = {});

    // Nothing when the guard refuses (empty UID, negative seconds); true when the store
    // committed it; false when it waits (refused now, or queued behind others that wait).
    std::optional<bool> save_checkin(const QString& card_uid, std::int64_t device_id,
                                     std::int64_t time_seconds, const CardInfo& card_info);
    // The record of a check-in line, as the intake hands it over.
    void record(const CardInfo& record);

    // Writes waiting check-ins from the head until the store refuses one, or until `budget` has
    // passed (the next due check goes on at once); how many it stored.
    int retry(std::optional<std::chrono::milliseconds> budget = std::nullopt);
    // A pass of kRoundBudget when something waits and the last attempt is kRetryInterval old or
    // more, the last pass ran out of its budget, or a pass was asked for.
    void retry_if_due();
    // The next retry_if_due() makes a pass at once (new lines came while the store may be free).
    void ask_for_pass() { pass_asked_ = true; }
    // Takes the pending file left by an earlier run into the queue, ahead of anything new, and
    // sets its damaged lines aside; the passes write them. How many check-ins it took.
    int replay_pending_file();
    // The same, done by the first check-in recorded or the first retry_if_due(), whichever
    // comes first: the start does not wait for a long file to be read.
    void replay_pending_file_first() { replay_due_ = pending_file_.has_value(); }

    // Check-ins waiting for the store; safe from any thread, never waits.
    int waiting() const { return waiting_count_; }
    // Of those, how many are not in the pending file (the disk refused it too).
    int waiting_outside_file() const { return outside_file_count_; }
    // Attempts the store refused so far.
    int refusals() const { return refusals_; }
    const std::optional<PendingCheckins>& pending_file() const { return pending_file_; }

    static constexpr std::chrono::seconds kRetryInterval{2};
    // How long an attempt waits for another program's lock: the reading thread must read the
    // port again soon, and the UI thread, which may be waiting for the store's lock meanwhile,
    // must answer within one busy time-out of the store.
    static constexpr std::chrono::milliseconds kRetryBusyTimeout{100};
    // How long one pass of the reading thread may go on starting attempts before it reads the
    // port again: with the last attempt's wait the port is read within 300 ms, so the reader's
    // own buffer cannot overflow while a long hold is written away.
    static constexpr std::chrono::milliseconds kRoundBudget{150};

private:
    struct Waiting {
        CardInfo record;
        QDateTime arrival;
        bool in_file = false;
    };

    // One attempt of the store's rule.
    bool write(const CardInfo& record);
    // Says a refusal when its reason differs from the one check-ins wait for already.
    void refused(const CardInfo& record, const QString& error);
    // The next refusal is said again, whatever its reason.
    void nothing_waits();
    // Replays the pending file when that is still due; how many check-ins it took.
    int replay_if_due();
    // Under mutex_: reads the pending file into the head of the queue.
    int take_pending_file();
    // Under mutex_: appends damaged lines of the pending file to its damaged-lines file; false
    // (said, and the file is never rewritten this run) when that cannot be done.
    bool set_aside(const QList<QByteArray>& damaged);
    // Under mutex_: queues the check-in and keeps it in the pending file.
    void enqueue(const CardInfo& record, const QDateTime& arrival);
    // Under mutex_: the file made to hold exactly the queue.
    void rewrite_file();
    void counts_changed();
    void log(const QString& message) const;

    DatabaseManager& db_;
    const std::atomic<int>& route_option_;
    Stored stored_;
    Log log_;
    const Clock& clock_;
    std::optional<PendingCheckins> pending_file_;
    WaitingChanged waiting_changed_;
    Alert alert_;

    // Guards the queue and the file; held for a direct attempt, never for a retry's.
    std::mutex mutex_;
    // One retry pass at a time; only its holder takes the head out.
    std::mutex retry_mutex_;
    std::deque<Waiting> queue_;
    // Under retry_mutex_: stored since the file was last rewritten, and since the log said so.
    int stored_since_rewrite_ = 0;
    int stored_unsaid_ = 0;
    // False after an append failed: the file is behind the queue until it is rewritten.
    bool file_whole_ = true;
    // True when damaged lines of the file could not be kept elsewhere.
    bool keep_file_as_is_ = false;
    std::atomic<int> waiting_count_{0};
    std::atomic<int> outside_file_count_{0};
    std::atomic<int> refusals_{0};
    std::atomic<Clock::Monotonic> last_attempt_{};
    std::atomic<bool> budget_ran_out_{false};
    std::atomic<bool> pass_asked_{false};
    std::atomic<bool> replay_due_{false};
    // The reason check-ins wait for, as last said; empty while nothing waits.
    std::mutex reason_mutex_;
    QString wait_reason_;
};

} // namespace tarvik
