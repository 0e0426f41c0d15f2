#include "intake/reading_loop.h"

#include "base/error_text.h"
#include "rfid/reader.h"

#include <exception>

namespace tarvik {

namespace {

using std::chrono::milliseconds;

constexpr milliseconds kReadingPause(100);
constexpr milliseconds kReadingErrorPause(1000);

} // namespace

ReadingLoop::ReadingLoop(RFIDReader& reader, const std::atomic<bool>& enabled, Bytes bytes,
                         ConnectionChanged connection_changed, Failed failed)
    : reader_(reader), enabled_(enabled), bytes_(std::move(bytes)),
      connection_changed_(std::move(connection_changed)), failed_(std::move(failed)) {}

ReadingLoop::~ReadingLoop() {
    stop();
}

void ReadingLoop::start() {
    if (thread_.joinable()) {
        return;
    }
    thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
}

void ReadingLoop::stop() {
    if (!thread_.joinable()) {
        return;
    }
    thread_.request_stop();
    { std::lock_guard guard(pause_mutex_); }
    pause_wake_.notify_all();
    thread_.join();
}

void ReadingLoop::pause(std::stop_token& stop, milliseconds duration) {
    if (duration <= milliseconds::zero()) {
        return;
    }
    std::unique_lock guard(pause_mutex_);
    pause_wake_.wait_for(guard, stop, duration, [] { return false; });
}

void ReadingLoop::run(std::stop_token stop) {
    while (!stop.stop_requested() && enabled_) {
        try {
            const std::chrono::steady_clock::time_point began = std::chrono::steady_clock::now();
            const bool read = round(stop);
            if (after_round_) {
                after_round_();
            }
            // The time the round took counts against the pause: a long pass of writes is
            // followed by a read at once, and the port is read as often as the passes allow.
            if (read) {
                pause(stop, kReadingPause - std::chrono::duration_cast<milliseconds>(
                                                std::chrono::steady_clock::now() - began));
            }
        } catch (const std::exception& error) {
            if (failed_) {
                failed_(QStringLiteral("Грешка в нишката за четене: %1").arg(error_text(error)));
            }
            pause(stop, kReadingErrorPause);
        }
    }
}

bool ReadingLoop::round(std::stop_token& stop) {
    // A reader lost while connected is opened again as soon as it is back; the operator's
    // disconnect or connect ends the wait (the reader forgets the loss).
    if (reader_.reopen_pending()) {
        if (!reader_.reopen_lost_port()) {
            pause(stop, kReadingErrorPause);
            return false;
        }
        if (connection_changed_) {
            connection_changed_();
        }
    }
    const RFIDReader::IntakeRead read = reader_.read_for_intake();
    if (read.lost) {
        if (connection_changed_) {
            connection_changed_();
        }
        pause(stop, kReadingErrorPause);
        return false;
    }
    if (!read.bytes.isEmpty()) {
        bytes_(read.bytes, read.segment);
    }
    return true;
}

} // namespace tarvik
