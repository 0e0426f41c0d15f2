#include "intake/serial_intake.h"

#include "base/console.h"
#include "base/error_text.h"
#include "config.h"
#include "rfid/parser.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace tarvik {

namespace {

const QString kCardDetected = QStringLiteral("card_detected");
const QString kCheckin = QStringLiteral("checkin_data");
const QString kCheckinFull = QStringLiteral("checkin_data_full");

} // namespace

SerialIntake::SerialIntake(const Clock& clock, std::chrono::milliseconds processing_delay,
                           Parser parser, Recorder recorder)
    : clock_(clock), filter_(clock, processing_delay), parser_(std::move(parser)),
      recorder_(std::move(recorder)) {}

SerialIntake::SerialIntake(const Clock& clock, Recorder recorder)
    : SerialIntake(
          clock, std::chrono::milliseconds(static_cast<int>(Config::PROCESSING_DELAY * 1000)),
          [](const QString& line, bool debug) { return RFIDParser::parse_data(line, debug); },
          std::move(recorder)) {}

void SerialIntake::set_turn_wait(std::chrono::milliseconds wait) {
    std::lock_guard guard(lock_);
    turn_wait_ = wait;
}

void SerialIntake::set_turn_hook(TurnHook hook) {
    std::lock_guard guard(lock_);
    turn_hook_ = std::move(hook);
}

SerialIntake::Result SerialIntake::process_serial_data(QByteArrayView raw_data,
                                                       std::optional<InputSegment> segment) {
    Result result;
    const std::uint64_t read = segment ? segment->read : 0;
    // A numbered read takes its turn even without bytes, so no read after it waits for it.
    if (raw_data.isEmpty() && read == 0) {
        return result;
    }
    std::unique_lock guard(lock_);
    std::optional<SegmentLines> apart;
    SegmentLines* lines = nullptr;
    switch (read == 0 ? Turn::in_order : await_turn(guard, read)) {
    case Turn::in_order:
        lines = &lines_of(segment, apart);
        break;
    case Turn::after_gap:
        // What the missing reads held is unknown: the line under way can never be finished.
        current_ = SegmentLines(InputSegment{segment->number, true});
        lines = &current_;
        break;
    case Turn::late:
        lines = &apart.emplace(InputSegment{segment->number, true});
        break;
    }
    handle_bytes(raw_data, *lines, result);
    return result;
}

SerialIntake::Turn SerialIntake::await_turn(std::unique_lock<std::mutex>& guard,
                                            std::uint64_t read) {
    if (read < next_read_) {
        tell_turn(read, TurnStep::taken);
        return Turn::late;
    }
    waiting_.emplace(read, clock_.monotonic());
    if (read != next_read_) {
        tell_turn(read, TurnStep::waiting);
    }
    while (read != next_read_) {
        const std::optional<Clock::Monotonic> left = time_left_for_next_read();
        if (left && *left <= Clock::Monotonic::zero()) {
            // Only the missing read is given up: a read behind it that is waiting goes next.
            ++next_read_;
            after_gap_ = true;
            turn_.notify_all();
            continue;
        }
        // A read that is waiting is told when its turn comes.
        turn_.wait_for(guard, left.value_or(turn_wait_));
    }
    waiting_.erase(read);
    // The reads after this one may go on; they still wait for the lock until it is assembled.
    ++next_read_;
    turn_.notify_all();
    tell_turn(read, TurnStep::taken);
    return std::exchange(after_gap_, false) ? Turn::after_gap : Turn::in_order;
}

// The wait for a missing read counts from the hand-over of the oldest read waiting behind it:
// a read that comes a little late after a later one is still in time while that one waits.
std::optional<Clock::Monotonic> SerialIntake::time_left_for_next_read() const {
    if (waiting_.contains(next_read_)) {
        return std::nullopt;
    }
    Clock::Monotonic oldest = clock_.monotonic();
    for (const auto& [read, handed_on] : waiting_) {
        oldest = std::min(oldest, handed_on);
    }
    return oldest + turn_wait_ - clock_.monotonic();
}

void SerialIntake::tell_turn(std::uint64_t read, TurnStep step) const {
    if (turn_hook_) {
        turn_hook_(read, step);
    }
}

void SerialIntake::handle_bytes(QByteArrayView raw_data, SegmentLines& lines, Result& result) {
    try {
        const SegmentLines::Lines got = lines.append(raw_data);
        if (!got.set_aside.isEmpty()) {
            Console::print(QStringLiteral("Пропуснат непълен ред: %1").arg(got.set_aside));
        }
        for (const QString& line : got.complete) {
            handle_line(line, result);
        }
    } catch (const std::exception& error) {
        debug_print(QStringLiteral("Грешка при обработка на серийни данни: "), error_text(error));
    }
}

SegmentLines& SerialIntake::lines_of(const std::optional<InputSegment>& segment,
                                     std::optional<SegmentLines>& apart) {
    if (!segment) {
        return current_;
    }
    if (!current_.number()) {
        current_.take_number(*segment);
        return current_;
    }
    if (segment->number == *current_.number()) {
        return current_;
    }
    if (segment->number > *current_.number()) {
        current_ = SegmentLines(*segment);
        return current_;
    }
    // An older segment ended with the current one's beginning: its bytes stand on their own.
    return apart.emplace(*segment);
}

SerialIntake::Result SerialIntake::process_single_line(const QString& line) {
    Result result;
    std::lock_guard guard(lock_);
    handle_line(line, result);
    return result;
}

void SerialIntake::handle_line(const QString& line, Result& result) {
    try {
        if (line.size() < 3) {
            return;
        }
        const std::optional<CardInfo> record = parser_(line, debug_mode_);
        if (!record) {
            return;
        }
        if (!record->card_id.isEmpty()) {
            current_card_uid_ = record->card_id;
            result.parsed_cards.append(record->card_id);
        }
        if (record->status == kCardDetected) {
            if (!record->card_id.isEmpty() && filter_.accept(record->card_id)) {
                result.accepted_detections.append(record->card_id);
            }
        } else if (record->status == kCheckin || record->status == kCheckinFull) {
            recorder_(*record);
        }
    } catch (const std::exception& error) {
        debug_print(QStringLiteral("Грешка при обработка на ред: "), error_text(error));
    }
}

void SerialIntake::debug_print(const QString& lead, const QString& error) const {
    if (debug_mode_) {
        Console::print(lead + error);
    }
}

QString SerialIntake::current_card_uid() const {
    std::lock_guard guard(lock_);
    return current_card_uid_;
}

QString SerialIntake::serial_buffer() const {
    std::lock_guard guard(lock_);
    return current_.serial_buffer();
}

QString SerialIntake::last_processed_card() const {
    std::lock_guard guard(lock_);
    return filter_.last_processed_card();
}

} // namespace tarvik
