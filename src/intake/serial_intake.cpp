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

SerialIntake::Result SerialIntake::process_serial_data(QByteArrayView raw_data,
                                                       std::optional<InputSegment> segment) {
    Result result;
    if (raw_data.isEmpty()) {
        return result;
    }
    std::lock_guard guard(lock_);
    std::optional<SegmentLines> unknown;
    try {
        const SegmentLines::Lines lines = lines_of(segment, unknown).append(raw_data);
        if (!lines.set_aside.isEmpty()) {
            Console::print(QStringLiteral("Пропуснат непълен ред: %1").arg(lines.set_aside));
        }
        for (const QString& line : lines.complete) {
            handle_line(line, result);
        }
    } catch (const std::exception& error) {
        debug_print(QStringLiteral("Грешка при обработка на серийни данни: "), error_text(error));
    }
    return result;
}

SegmentLines& SerialIntake::lines_of(const std::optional<InputSegment>& segment,
                                     std::optional<SegmentLines>& unknown) {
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
        previous_ = std::move(current_);
        current_ = SegmentLines(*segment);
        return current_;
    }
    // The reading thread hands on what it read before a one-shot read began a new segment
    // only after the one-shot read's bytes have been handled.
    if (previous_ && previous_->number() == segment->number) {
        return *previous_;
    }
    // A segment never seen before: its bytes stand on their own.
    unknown.emplace(*segment);
    return *unknown;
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
