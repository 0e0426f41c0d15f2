#pragma once

#include "rfid/input_segment.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

namespace tarvik {

class RFIDReader;

// The background reading thread: every 0.1 s (or as soon as a longer round allows) it takes what
// the reader has waiting and hands the bytes on with the segment of the reader's stream they
// belong to. A reader lost while connected is opened again once a second as soon as it is back
// (the reader itself logs the loss and the return); each change of the connection is told, so
// the labels follow the real state.
class ReadingLoop {
public:
    // Bytes read, with their segment of the stream; runs on the reading thread.
    using Bytes = std::function<void(const QByteArray& bytes, const InputSegment& segment)>;
    // The reader was lost or opened again; runs on the reading thread.
    using ConnectionChanged = std::function<void()>;
    // A round failed unexpectedly: its console line, for the caller to print or not.
    using Failed = std::function<void(const QString& line)>;

    // Runs while `enabled` holds, once started.
    ReadingLoop(RFIDReader& reader, const std::atomic<bool>& enabled, Bytes bytes,
                ConnectionChanged connection_changed, Failed failed);
    // Stops and joins the thread.
    ~ReadingLoop();
    ReadingLoop(const ReadingLoop&) = delete;
    ReadingLoop& operator=(const ReadingLoop&) = delete;

    // Runs on the reading thread after every round (the retries of waiting check-ins); set it
    // before start().
    void set_after_round(std::function<void()> after_round) {
        after_round_ = std::move(after_round);
    }

    // Starts the thread unless it runs.
    void start();
    // Ends the thread and waits for it; a pause in progress ends at once.
    void stop();
    bool running() const { return thread_.joinable(); }

private:
    void run(std::stop_token stop);
    // False when the round paused already (a lost reader).
    bool round(std::stop_token& stop);
    void pause(std::stop_token& stop, std::chrono::milliseconds duration);

    RFIDReader& reader_;
    const std::atomic<bool>& enabled_;
    Bytes bytes_;
    ConnectionChanged connection_changed_;
    Failed failed_;
    std::function<void()> after_round_;
    std::mutex pause_mutex_;
    std::condition_variable_any pause_wake_;
    std::jthread thread_;
};

} // namespace tarvik
