#pragma once

#include <QString>
#include <functional>

namespace tarvik {

// Every console line of the program (store errors, reader steps, debug lines) goes through here,
// so tests can capture them and the program can send them to standard output; the details of a
// failure go to the error output.
class Console {
public:
    using Sink = std::function<void(const QString& line)>;

    // Prints one line; safe from any thread.
    static void print(const QString& line);
    // Prints one line of a failure's details on the error output; safe from any thread.
    static void print_error(const QString& line);

    // Replace the sink of the output or of the error output; each returns the previous one. An
    // empty sink restores standard output or standard error.
    static Sink set_sink(Sink sink);
    static Sink set_error_sink(Sink sink);
};

// Collects console lines for the lifetime of the object (tests use it).
class ConsoleCapture {
public:
    ConsoleCapture();
    ~ConsoleCapture();
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    // The lines of the output; those of the error output apart.
    QStringList lines() const;
    QStringList error_lines() const;
    bool contains(const QString& fragment) const;
    void clear();

private:
    struct State;
    State* state_;
    Console::Sink previous_;
    Console::Sink previous_error_;
};

} // namespace tarvik
