#include "intake/serial_intake.h"

#include "base/console.h"
#include "base/error_text.h"
#include "config.h"
#include "rfid/parser.h"

#include <exception>

namespace tarvik {

namespace {

const QString kCardDetected = QStringLiteral("card_detected");
const QString kCheckin = QStringLiteral("checkin_data");
const QString kCheckinFull = QStringLiteral("checkin_data_full");

} // namespace

SerialIntake::SerialIntake(const Clock& clock, std::chrono::milliseconds processing_delay,
                           Parser parser, Recorder recorder)
    : filter_(clock, processing_delay), parser_(std::move(parser)), recorder_(std::move(recorder)) {
}

SerialIntake::SerialIntake(const Clock& clock, Recorder recorder)
    : SerialIntake(
          clock, std::chrono::milliseconds(static_cast<int>(Config::PROCESSING_DELAY * 1000)),
          [](const QString& line, bool debug) { return RFIDParser::parse_data(line, debug); },
          std::move(recorder)) {}

void SerialIntake::set_turn_wait(std::chrono::milliseconds wait) {
    std::lock_guard guard(lock_);
    turn_wait_ = wait;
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
    const bool came = turn_.wait_for(guard, turn_wait_, [&] { return next_read_ >= read; });
    if (next_read_ > read) {
        return Turn::late;
    }
    // The reads after this one may go on; they still wait for the lock until it is assembled.
    next_read_ = read + 1;
    turn_.notify_all();
    return came ? Turn::in_order : Turn::after_gap;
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
