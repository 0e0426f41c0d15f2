#pragma once

#include <QString>
#include <functional>

namespace tarvik {

// Every console line of the program (store errors, reader steps, debug lines) goes through here,
// so tests can capture them and the program can send them to standard output.
class Console {
public:
    using Sink = std::function<void(const QString& line)>;

    // Prints one line; safe from any thread.
    static void print(const QString& line);

    // Replaces the sink; returns the previous one. An empty sink restores standard output.
    static Sink set_sink(Sink sink);
};

// Collects console lines for the lifetime of the object (tests use it).
class ConsoleCapture {
public:
    ConsoleCapture();
    ~ConsoleCapture();
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    QStringList lines() const;
    bool contains(const QString& fragment) const;
    void clear();

private:
    struct State;
    State* state_;
    Console::Sink previous_;
};

} // namespace tarvik
