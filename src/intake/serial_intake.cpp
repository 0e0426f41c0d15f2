#include "intake/serial_intake.h"

#include "base/console.h"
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
                                                       std::optional<std::uint64_t> connection) {
    Result result;
    if (raw_data.isEmpty()) {
        return result;
    }
    std::lock_guard guard(lock_);
    // Bytes of an earlier connection can arrive after a later one's (the reading thread hands
    // on what it read before a connect, when a one-shot read of the new connection came first):
    // their lines stand alone and leave the current connection's unfinished line as it is.
    LineAssembler earlier_connection;
    LineAssembler* assembler = &assembler_;
    if (connection && connection_ && *connection < *connection_) {
        assembler = &earlier_connection;
    } else if (connection && connection != connection_) {
        if (connection_) {
            assembler_.clear();
        }
        connection_ = connection;
    }
    try {
        for (const QString& line : assembler->append(raw_data)) {
            handle_line(line, result);
        }
    } catch (const std::exception& error) {
        debug_print(QStringLiteral("Грешка при обработка на серийни данни: "),
                    QString::fromUtf8(error.what()));
    }
    return result;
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
        debug_print(QStringLiteral("Грешка при обработка на ред: "),
                    QString::fromUtf8(error.what()));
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
    return assembler_.serial_buffer();
}

QString SerialIntake::last_processed_card() const {
    std::lock_guard guard(lock_);
    return filter_.last_processed_card();
}

} // namespace tarvik
