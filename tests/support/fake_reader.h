#pragma once

// A stand-in for the RFID reader on a pseudo-terminal pair, for tests of everything that talks
// to the serial line.
//
//   tarvik::test::FakeReader fake;              // answers "TEST" and "READ" at once
//   reader.connect(fake.port_name());           // the program opens the terminal side
//   fake.send_line("CARD_DETECTED:04A1B2C3");   // the reader reports a card ("...\r\n")
//   fake.wait_for_received("READ\n", 2s);       // what the program sent, with a time-out
//   fake.set_silent(true);                      // stops answering commands
//   fake.unplug();                              // the reader is pulled out (master closed)
//
// A background thread reads what the program sends, records it and answers each command line
// ("TEST\n", "READ\n") with its configured reply. The fake keeps its own handle on the terminal
// side, so the program may close and reopen the port at will. Every wait takes a time-out.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <termios.h>
#include <thread>

namespace tarvik::test {

class FakeReader {
public:
    using ms = std::chrono::milliseconds;

    enum class Line {
        raw,    // the terminal side starts in raw mode, like a configured port
        cooked, // it starts with the system's default settings (echo, CR to LF, line editing)
    };

    explicit FakeReader(Line initial = Line::raw);
    ~FakeReader();
    FakeReader(const FakeReader&) = delete;
    FakeReader& operator=(const FakeReader&) = delete;

    // The device name the program opens, such as "/dev/pts/5".
    QString port_name() const { return port_name_; }

    // Sends bytes to the program as the reader would.
    void send(const QByteArray& bytes);
    // Sends one line followed by the ending (the reader ends its lines with CR LF).
    void send_line(const QString& line, const QByteArray& ending = "\r\n");

    // The reply to a command line (without its line feed, such as "TEST" or "READ"): chunks sent
    // one after another with the gap between them. An empty list answers nothing. The defaults
    // are "OK\r\n" for "TEST" and "CARD_DETECTED:04A1B2C3\r\n" for "READ".
    void set_reply(const QByteArray& command, const QList<QByteArray>& chunks, ms gap = ms(0));
    void set_reply(const QByteArray& command, const QByteArray& reply);
    // A silent reader receives everything and answers nothing.
    void set_silent(bool silent);

    // Closes the master side: to the program it looks like a reader pulled out of the USB port.
    // The device name disappears; sending does nothing afterwards. Tests run in parallel
    // processes, so the freed name may soon belong to another test's fake: a test that needs the
    // name to stay dead connects through a symbolic link of its own and removes it on unplugging.
    void unplug();
    bool unplugged() const { return unplugged_; }

    // Everything the program has sent so far, and the command lines among it.
    QByteArray received() const;
    QStringList commands() const;
    void clear_received();
    // Waits until the received bytes contain the fragment; false at the time-out.
    bool wait_for_received(const QByteArray& fragment, ms timeout) const;
    // Waits until the program has sent the command line count times in all.
    bool wait_for_command(const QString& command, int count, ms timeout) const;

    // How many handles of this process have the terminal side open, not counting the fake's own
    // (0 when the program has closed its port).
    int program_handles() const;
    // The terminal side's current line settings, as the program left them.
    termios line_settings() const;

private:
    void serve();
    void handle_command(const QByteArray& command);
    void write_master(const QByteArray& bytes);

    int master_ = -1;
    int slave_ = -1;
    QString port_name_;
    std::atomic<bool> unplugged_{false};
    std::atomic<bool> stopping_{false};
    std::atomic<bool> silent_{false};

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    QByteArray received_;
    QByteArray pending_line_;
    QStringList commands_;
    struct Reply {
        QByteArray command;
        QList<QByteArray> chunks;
        ms gap;
    };
    QList<Reply> replies_;
    std::mutex write_mutex_;
    std::thread thread_;
};

} // namespace tarvik::test
