#pragma once

#include "base/card_info.h"
#include "base/clock.h"
#include "intake/duplicate_filter.h"
#include "intake/segment_lines.h"
#include "rfid/input_segment.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

namespace tarvik {

// The reader's bytes turned into handled lines: line assembly, parsing, the current card, the
// duplicate filter and the hand-over of check-ins to the recorder. One intake lock guards all of
// it, so the reading thread and a one-shot read on the UI thread never assemble at the same time
// and a caller always sees the current card whole. The recorder runs under the intake lock (the
// lock order is intake, then store); accepted detections are only returned, so the caller routes
// them after the lock is released.
class SerialIntake {
public:
    using Parser = std::function<std::optional<CardInfo>(const QString& line, bool debug_mode)>;
    using Recorder = std::function<void(const CardInfo& record)>;

    struct Result {
        // Card UIDs of every line this call parsed that carried one, in order.
        QStringList parsed_cards;
        // Card detections that passed the duplicate filter, in order of acceptance.
        QStringList accepted_detections;
    };

    SerialIntake(const Clock& clock, std::chrono::milliseconds processing_delay, Parser parser,
                 Recorder recorder);
    // The program's intake: the reader's line protocol and the repeat window PROCESSING_DELAY.
    SerialIntake(const Clock& clock, Recorder recorder);

    // Handles every line the bytes complete, in the order received. `segment` is the segment of
    // the reader's stream the bytes belong to: the first bytes of a new segment start a new
    // line, so an unfinished line of an earlier one never begins one of the next, and the rest
    // of a line that a segment begins with is set aside with a console line (see SegmentLines).
    //
    // The bytes of a numbered read (segment->read above 0) are assembled in the order of the
    // reads, whichever thread hands them on: a read handed on before the one read ahead of it
    // waits for that one's turn. A read that has not come within turn_wait of the oldest read
    // waiting behind it is taken for lost, that read alone: the reads after it go on after a gap
    // (the unfinished line is dropped and the next rest of a line set aside), and should it come
    // after all, its bytes stand on their own in the same way. Bytes of no numbered read are
    // assembled at once, and bytes of an older segment than the current one stand on their own.
    Result process_serial_data(QByteArrayView raw_data,
                               std::optional<InputSegment> segment = std::nullopt);
    // Handles one complete line.
    Result process_single_line(const QString& line);

    QString current_card_uid() const;
    QString serial_buffer() const;
    QString last_processed_card() const;

    // How long a missing read is waited for, counted on the intake's monotonic clock from the
    // hand-over of the oldest read waiting behind it; the reading thread hands its bytes on right
    // after reading them, so only a read that is never handed on lasts it.
    static constexpr std::chrono::milliseconds default_turn_wait{2000};
    void set_turn_wait(std::chrono::milliseconds wait);

    // A seam for tests that force the order of the handing threads: told when a numbered read
    // begins to wait for its turn and when it takes it. Runs on the handing thread under the
    // intake lock, so it must not call the intake.
    enum class TurnStep { waiting, taken };
    using TurnHook = std::function<void(std::uint64_t read, TurnStep step)>;
    void set_turn_hook(TurnHook hook);

    void set_debug_mode(bool on) { debug_mode_ = on; }
    bool debug_mode() const { return debug_mode_; }

private:
    // Where a numbered read stands once it may be assembled.
    enum class Turn { in_order, after_gap, late };
    Turn await_turn(std::unique_lock<std::mutex>& guard, std::uint64_t read);
    // How long the read whose turn it is may still be missing; nothing once it is handed on.
    std::optional<Clock::Monotonic> time_left_for_next_read() const;
    void tell_turn(std::uint64_t read, TurnStep step) const;
    SegmentLines& lines_of(const std::optional<InputSegment>& segment,
                           std::optional<SegmentLines>& apart);
    void handle_bytes(QByteArrayView raw_data, SegmentLines& lines, Result& result);
    void handle_line(const QString& line, Result& result);
    void debug_print(const QString& lead, const QString& error) const;

    mutable std::mutex lock_;
    std::condition_variable turn_;
    std::uint64_t next_read_ = 1; // the reader numbers its reads from 1
    // Reads handed on and waiting for their turn, with the time each was handed on.
    std::map<std::uint64_t, Clock::Monotonic> waiting_;
    // The read whose turn it is follows a read taken for lost.
    bool after_gap_ = false;
    std::chrono::milliseconds turn_wait_ = default_turn_wait;
    TurnHook turn_hook_;
    const Clock& clock_;
    SegmentLines current_;
    DuplicateFilter filter_;
    QString current_card_uid_;
    Parser parser_;
    Recorder recorder_;
    std::atomic<bool> debug_mode_{false};
};

} // namespace tarvik
