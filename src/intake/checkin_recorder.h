#pragma once

#include "base/card_info.h"
#include "base/clock.h"
#include "intake/pending_checkins.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>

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
// The file's rule: the next start writes the file's lines again, so a line the store has taken
// must never stay in the file while a later check-in of the same card and device (of any route
// option) is stored outside it, or the start would write the older passage over the later one.
// The recorder keeps the cards and devices of check-ins stored while the file still holds them;
// a rewrite or removal of the file that takes effect clears them. A check-in of one of those is
// stored only from the file: first the file is brought up to date (a rewrite; a removal when
// nothing that waits is in it, which needs no free space), or else the check-in is appended
// behind the stored line; when neither works it is not stored yet and waits, in memory, until a
// pass can do one of them. Other cards are never held back beyond the queue's order. Damaged lines
// of the file that cannot be set aside are written back by every rewrite as they stood; only a file
// that could not be read at all is never rewritten while it stands (what it holds is unknown and
// must not be lost), and this run's own check-ins keep the rule behind it.
//
// The replay of the pending file puts its check-ins at the head of the queue, so it must come
// before any check-in of this run: it is due from the construction and done, under both locks,
// by the first call of save_checkin(), record(), retry() or retry_if_due().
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
    // A fault the operator must act on, said once per run of it.
    struct Alert {
        enum class Kind {
            // Check-ins started waiting for a reason of the store that does not free itself (a
            // full disk, a read-only folder, a damaged database file; never a store busy with
            // another program).
            store_refuses,
            // A waiting check-in cannot be kept in the pending file: it is in memory only.
            not_kept_on_disk,
            // The pending file holds check-ins the store has taken and cannot be emptied.
            file_not_emptied,
        };
        Kind kind;
        // The store's or the file system's text.
        QString reason;
    };
    using Alerted = std::function<void(const Alert& alert)>;

    // Without a pending file, refused check-ins wait in memory only.
    CheckinRecorder(DatabaseManager& db, const std::atomic<int>& route_option, Stored stored,
                    Log log, const Clock& clock = system_clock(),
                    std::optional<PendingCheckins> pending_file = std::nullopt,
                    WaitingChanged waiting_changed = {}, Alerted alerted = {});

    // Nothing when the guard refuses (empty UID, negative seconds); true when the store
    // committed it; false when it waits (refused now, or queued behind others that wait).
    std::optional<bool> save_checkin(const QString& card_uid, std::int64_t device_id,
                                     std::int64_t time_seconds, const CardInfo& card_info);
    // The record of a check-in line, as the intake hands it over.
    void record(const CardInfo& record);

    // Writes waiting check-ins from the head until the store refuses one, the head cannot be
    // stored without breaking the file's rule, or `budget` has passed (the next due check goes
    // on at once); how many it stored.
    int retry(std::optional<std::chrono::milliseconds> budget = std::nullopt);
    // A pass of kRoundBudget when something waits and the last attempt is kRetryInterval old or
    // more, the last pass ran out of its budget, or a pass was asked for.
    void retry_if_due();
    // The next retry_if_due() makes a pass at once (new lines came while the store may be free).
    void ask_for_pass() { pass_asked_ = true; }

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
    // During a long run of stored check-ins the file is brought up to date this often, so a
    // crash in the middle writes few of them a second time at the next start.
    static constexpr int kRewriteEvery = 500;

private:
    struct Waiting {
        CardInfo record;
        QDateTime arrival;
        bool in_file = false;
    };
    // A card and device: the store keeps one passage of each per route option.
    using Key = std::pair<QString, std::int64_t>;
    static Key key_of(const CardInfo& record) { return {record.card_id, record.device_id}; }

    // One attempt of the store's rule.
    bool write(const CardInfo& record);
    // Says a refusal when its reason differs from the one check-ins wait for already.
    void refused(const CardInfo& record, const QString& error);
    // The next refusal is said again, whatever its reason.
    void nothing_waits();

    // --- the replay of the pending file (under retry_mutex_) ---------------------------------
    void replay_if_due();
    void replay_under_pass_lock();
    // Under mutex_: reads the pending file into the queue, which is empty yet.
    int take_pending_file();
    // Under mutex_: appends damaged lines of the pending file to its damaged-lines file; false
    // (said, and the lines are kept in the file by every rewrite) when that cannot be done.
    bool set_aside(const QList<QByteArray>& damaged);

    // --- the queue and the file (under mutex_) -----------------------------------------------
    // Stores the check-in at once when nothing waits and the file's rule allows it; otherwise
    // queues it. Whether the store committed it.
    bool store_or_queue(Waiting waiting);
    // Queues the check-in and keeps it in the pending file when the file is not behind.
    void enqueue(Waiting waiting);
    // Appends the check-in to the file; false when the disk does not take it (said in the log
    // and in a box, once per run of entries in memory only).
    bool keep_in_file(Waiting& waiting);
    // Whether the check-in may be stored: when storing it outside the file would leave an older
    // stored line of its card and device in the file, that is made right first (a rewrite, else
    // an append of the check-in). False when the check-in must wait. `queued`: it is the head
    // of the queue (otherwise nothing waits and it came just now).
    bool file_allows(Waiting& waiting, bool queued);
    // The file made to hold exactly the queue (and the damaged lines that could not be set
    // aside), or at least none of its stored lines when none of the queue is in it; false
    // (said) when neither can be done.
    bool bring_file_up_to_date();
    void no_stored_line_in_file();
    bool file_exists() const;
    void file_update_failed(const QString& error);
    // An entry in memory only has been stored or taken into the file.
    void one_less_outside_file();

    // --- a retry pass (under retry_mutex_) ---------------------------------------------------
    // The head of the queue, once the file's rule allows it to be stored; nothing when the
    // queue is empty or the head must wait.
    std::optional<Waiting> ready_head();
    // The stored head leaves the queue; every kRewriteEvery the file is brought up to date.
    void head_stored();
    // After the pass: the file brought up to date when the run of passes ends (or the file is
    // behind), and the log told how many were stored. How many wait still.
    int end_pass(bool run_goes_on);
    void say_stored(int remaining, bool run_goes_on);

    void counts_changed();
    void log(const QString& message) const;
    void alert(Alert::Kind kind, const QString& reason) const;

    DatabaseManager& db_;
    const std::atomic<int>& route_option_;
    Stored stored_;
    Log log_;
    const Clock& clock_;
    std::optional<PendingCheckins> pending_file_;
    WaitingChanged waiting_changed_;
    Alerted alerted_;

    // Guards the queue and the file; held for a direct attempt, never for a retry's.
    std::mutex mutex_;
    // One retry pass at a time; only its holder takes the head out. The replay holds it too.
    std::mutex retry_mutex_;
    std::deque<Waiting> queue_;
    // Under mutex_: the cards and devices of check-ins stored while the file still holds them.
    QSet<Key> stored_in_file_;
    // Under mutex_: damaged lines of the file that could not be set aside.
    QList<QByteArray> kept_damaged_;
    // Under mutex_: the file could not be read at the start; it is never rewritten this run
    // while it stands.
    bool file_unreadable_ = false;
    // Under mutex_: said for the current run of the fault (the file's update, entries in memory
    // only, a file that cannot be emptied).
    bool update_failure_said_ = false;
    bool outside_file_said_ = false;
    bool not_emptied_said_ = false;
    // Under retry_mutex_: stored since the file was last rewritten, and since the log said so.
    int stored_since_rewrite_ = 0;
    int stored_unsaid_ = 0;
    std::atomic<int> waiting_count_{0};
    std::atomic<int> outside_file_count_{0};
    std::atomic<int> refusals_{0};
    std::atomic<Clock::Monotonic> last_attempt_{};
    std::atomic<bool> budget_ran_out_{false};
    std::atomic<bool> pass_asked_{false};
    std::atomic<bool> replay_due_{false};
    // The last pass stopped at a head that the file's rule holds back.
    std::atomic<bool> file_blocks_{false};
    // The reason check-ins wait for, as last said; empty while nothing waits.
    std::mutex reason_mutex_;
    QString wait_reason_;
};

} // namespace tarvik
