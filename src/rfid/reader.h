#pragma once

// The serial reader driver: owns the port to the RFID reader, runs the "READ" and "TEST"
// exchanges, writes raw bytes, lists the system's serial ports and reports every step as a
// status text through one message callback. It does not parse lines (see RFIDParser).
//
// Threads: the operations may be called from any thread. Each one that uses the port holds
// lock() for its whole run, waits included; the message callback runs on the calling thread
// with lock() held, so it must not call the reader's locked operations. Other code that reads
// the open port (the background intake) does so only through read_for_intake(), which takes the
// same lock and numbers each read, so the intake can assemble them in the order they were made.

#include "base/clock.h"
#include "rfid/input_segment.h"
#include "rfid/serial_port.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace tarvik {

// Every pause the reader makes. The defaults are the reader's real timing; tests shorten them.
struct ReaderTiming {
    using ms = std::chrono::milliseconds;

    ms connect_settle{1000};     // after opening, before the first discard
    ms reopen_pause{500};        // after closing the old port when connecting again
    ms disconnect_pause{100};    // after stopping the own loop, and again before closing
    ms test_reply_wait{500};     // between sending "TEST" and looking for a reply
    ms read_poll{50};            // between polls of a one-shot read
    ms loop_idle{100};           // the own loop's pause when nothing is waiting
    ms loop_error_pause{500};    // the own loop's pause after a failed read
    ms loop_failure_pause{1000}; // the own loop's pause after an unexpected failure
    ms stop_reading_pause{200};
    ms reconnect_delay{2000}; // before each reconnection attempt
    ms reset_settle{1000};    // after closing and after reopening in reset_connection
    ms idle_warning{10000};   // silence after which the own loop suspects a lost reader
};

class RFIDReader {
public:
    using MessageCallback = std::function<void(const QString& message)>;
    using DataCallback = std::function<void(const QByteArray& bytes)>;
    using ConnectionLostCallback = std::function<void()>;
    // Lists the device names of the system's serial ports, in any order; may throw.
    using PortEnumerator = std::function<QStringList()>;
    // Makes an unopened port; connect() opens it.
    using PortFactory = std::function<std::unique_ptr<SerialPort>()>;

    static constexpr int reconnect_attempts = 3;
    static constexpr int max_consecutive_errors = 5;
    static constexpr int max_bad_card_attempts = 3;
    // The most the background intake reads in one round.
    static constexpr qsizetype intake_chunk = 1024;

    // Opens nothing. Time-outs are in seconds.
    explicit RFIDReader(QString port = {}, int baudrate = 9600, double timeout = 2,
                        double write_timeout = 2);
    ~RFIDReader();
    RFIDReader(const RFIDReader&) = delete;
    RFIDReader& operator=(const RFIDReader&) = delete;

    // Seams for tests; set them before the first connect.
    void set_port_factory(PortFactory factory);
    void set_timing(const ReaderTiming& timing);
    void set_clock(const Clock& clock);

    // Opens the port (the argument, when not empty, replaces the stored name) at the reader's
    // line settings; true when open. Holds lock() for up to connect_settle + reopen_pause plus
    // the system's opening time.
    bool connect(const QString& port = {});
    // Stops the own loop and closes the port; never fails outward.
    void disconnect();
    // Sends "READ" and collects the reply until a line feed, more than 50 bytes, or the time-out
    // (seconds); an empty result when nothing came or there is no open port.
    QByteArray read_once(double timeout = 5);
    // Sends "TEST" and reports whether any reply came within test_reply_wait (the reply is
    // consumed).
    bool test_communication();
    // Writes raw bytes; true when written.
    bool write(const QByteArray& data);

    // The background intake's one entry to the port: under lock(), when connected and bytes are
    // waiting, reads min(waiting, max_bytes) of them. Returns empty bytes when not connected or
    // nothing waits; sends no status message; throws SerialError when the port has failed (a
    // reader unplugged while connected).
    QByteArray read_available(qsizetype max_bytes = intake_chunk);

    // One round of the reading thread: read_available, with the segment of the stream the
    // bytes belong to and, when bytes came, the read's number. A port that fails (the reader pulled
    // out) is closed at once, the reader counts as not connected, the loss is reported once and the
    // port waits for reopen_lost_port(); `lost` says that this round found it so.
    struct IntakeRead {
        QByteArray bytes;
        InputSegment segment;
        bool lost = false;
    };
    IntakeRead read_for_intake(qsizetype max_bytes = intake_chunk);
    // Opens the port again after it was lost, as connect does but without its messages for
    // an attempt that fails (the reading thread tries once a second). True when it is open
    // again, which is reported. Does nothing once the operator has disconnected or connected
    // since the loss.
    bool reopen_lost_port();
    // A lost port waits to be opened again.
    bool reopen_pending() const { return reopen_pending_; }
    // The segment, and the read's number, of the last one-shot read that returned bytes, once:
    // the caller that hands those bytes to the line assembly takes it. Nothing when no such read
    // is waiting to be handed on.
    std::optional<InputSegment> take_one_shot_segment();
    // The segment of the stream that bytes read now belong to. Each connection made (connect,
    // reset_connection, reopen_lost_port) begins one, and so do read_once and
    // test_communication when they throw away bytes that were waiting: bytes read before can be
    // told from those read after, and the first line after a break that fell inside a line is
    // known to be the rest of it.
    InputSegment input_segment() const;

    // Sorted device names of the system's serial ports (an empty list on failure, with a console
    // line). Uses the enumerator installed by set_port_enumerator, else the system's.
    static QStringList get_available_ports();
    // Replaces the process-wide port enumerator; an empty one restores the system's. Returns the
    // previous one.
    static PortEnumerator set_port_enumerator(PortEnumerator enumerator);
    // The system's serial ports: Qt's list joined, on Linux, with the ttyUSB* and ttyACM* entries
    // of dev_folder (links included). Unsorted, without duplicates.
    static QStringList system_port_names(const std::filesystem::path& dev_folder = "/dev");

    void set_error_callback(MessageCallback callback);
    // Hands one status text to the message callback; a failing callback is reported on the
    // console and goes no further.
    void _safe_error_callback(const QString& message);

    // State that other parts read without taking the lock.
    bool is_connected() const { return is_connected_; }
    QString port() const;
    bool has_open_port() const;
    int baudrate() const { return baudrate_; }
    // The reader's lock: one party on the port at a time. Not reentrant.
    std::mutex& lock() { return lock_; }

    // The reader's own loop with reconnection (the application reads through its intake).
    void start_reading(DataCallback callback);
    void stop_reading();
    bool is_reading() const { return is_reading_; }
    void set_connection_lost_callback(ConnectionLostCallback callback);
    void set_debug_mode(bool enabled);
    // Keys: connected, port, reading, baudrate, thread_alive, last_successful_read (seconds since
    // the epoch), consecutive_errors, buffer_size, bad_card_detected, bad_card_counter.
    QVariantMap connection_status();
    bool reset_connection();

private:
    void _reading_loop();
    void _handle_connection_lost();
    void _safe_connection_lost_callback();

    void open_port_locked(const QString& name);
    void close_port_quietly_locked();
    void close_port_locked();
    // What throwing away the waiting input found: whether there was any, and whether the
    // reader stopped inside a line.
    struct Dropped {
        bool anything = false;
        bool inside_line = false;
    };
    void mark_connected_locked(Dropped dropped);
    QByteArray read_available_locked(qsizetype max_bytes);
    // The current segment, numbered as the next read whose bytes go to the line assembly.
    InputSegment number_read_locked();
    Dropped drop_waiting_input_locked();
    Dropped discard_both_locked();
    void begin_segment(bool mid_line);
    void note_dropped_locked(Dropped dropped);
    void send_command_locked(const char* command);
    void report_failure(const QString& message, const QString& context);
    void note_successful_read();
    // Sleeps, waking early when the own loop is told to stop; false when it was.
    bool pause_while_reading(std::chrono::milliseconds duration);
    void join_loop_thread();
    void wake_loop();
    SerialSettings line_settings() const;

    enum class LoopStep { go_on, lost, give_up };
    LoopStep loop_pass_locked(int& errors);

    mutable std::mutex state_mutex_; // guards port_, the callbacks and the last read time
    QString port_;
    int baudrate_;
    double timeout_;
    double write_timeout_;

    std::mutex lock_;
    std::unique_ptr<SerialPort> serial_conn_;
    std::atomic<bool> is_connected_{false};
    std::atomic<bool> has_open_port_{false};
    std::atomic<bool> reopen_pending_{false};
    InputSegment segment_;                 // guarded by state_mutex_
    std::optional<InputSegment> one_shot_; // guarded by state_mutex_
    std::uint64_t reads_ = 0;              // reads numbered so far; guarded by lock_

    MessageCallback error_callback_;
    ConnectionLostCallback connection_lost_callback_;
    DataCallback data_callback_;
    PortFactory port_factory_;
    ReaderTiming timing_;
    const Clock* clock_;
    std::atomic<bool> debug_mode_{false};

    QDateTime last_successful_read_;
    Clock::Monotonic last_successful_read_monotonic_{};
    int consecutive_errors_ = 0;
    int bad_card_counter_ = 0;
    bool bad_card_detected_ = false;

    std::atomic<bool> is_reading_{false};
    std::atomic<bool> loop_alive_{false};
    std::mutex loop_mutex_; // the wake-up of the own loop's pauses
    std::condition_variable loop_wake_;
    std::mutex thread_mutex_; // guards read_thread_; the loop thread itself never takes it
    std::thread read_thread_;
};

} // namespace tarvik
