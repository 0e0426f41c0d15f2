/*
 * Routes every console line either to a replaceable sink or, when none is set, to standard output
 * or standard error as UTF-8 with a newline. One mutex guards both sinks, so printing and
 * replacing never overlap. ConsoleCapture installs two collecting sinks when built, keeps the ones
 * it replaced, and puts them back when destroyed.
 */
#include "base/console.h"

#include <QStringList>
#include <cstdio>
#include <memory>
#include <mutex>

namespace tarvik {

namespace {

std::mutex& sink_mutex() {
    static std::mutex mutex;
    return mutex;
}

Console::Sink& current_sink() {
    static Console::Sink sink;
    return sink;
}

Console::Sink& current_error_sink() {
    static Console::Sink sink;
    return sink;
}

void print_to(std::FILE* stream, const QString& line) {
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fputc('\n', stream);
    // Each line is flushed at once, so it reaches the stream even when the stream is fully
    // buffered, as a redirected standard output is.
    std::fflush(stream);
}

void print_through(const Console::Sink& sink, std::FILE* stream, const QString& line) {
    // The sink runs with the shared mutex held, so a sink must not print through Console or
    // replace a sink, or its thread locks the same non-recursive mutex twice.
    std::lock_guard lock(sink_mutex());
    if (sink) {
        sink(line);
    } else {
        print_to(stream, line);
    }
}

Console::Sink replace(Console::Sink& current, Console::Sink sink) {
    std::lock_guard lock(sink_mutex());
    Console::Sink previous = std::move(current);
    current = std::move(sink);
    return previous;
}

} // namespace

void Console::print(const QString& line) {
    print_through(current_sink(), stdout, line);
}

void Console::print_error(const QString& line) {
    print_through(current_error_sink(), stderr, line);
}

Console::Sink Console::set_sink(Sink sink) {
    return replace(current_sink(), std::move(sink));
}

Console::Sink Console::set_error_sink(Sink sink) {
    return replace(current_error_sink(), std::move(sink));
}

struct ConsoleCapture::State {
    mutable std::mutex mutex;
    QStringList lines;
    QStringList error_lines;
};

// The lambdas capture the raw State pointer, so they are valid only while state_ lives; the
// destructor restores the previous sinks before deleting it.
ConsoleCapture::ConsoleCapture() : state_(new State) {
    State* state = state_;
    previous_ = Console::set_sink([state](const QString& line) {
        std::lock_guard lock(state->mutex);
        state->lines.append(line);
    });
    previous_error_ = Console::set_error_sink([state](const QString& line) {
        std::lock_guard lock(state->mutex);
        state->error_lines.append(line);
    });
}

ConsoleCapture::~ConsoleCapture() {
    // Each capture puts back exactly the sinks it found, so nested captures unwind correctly only
    // when destroyed in reverse order of construction.
    Console::set_error_sink(std::move(previous_error_));
    Console::set_sink(std::move(previous_));
    delete state_;
}

QStringList ConsoleCapture::lines() const {
    std::lock_guard lock(state_->mutex);
    return state_->lines;
}

QStringList ConsoleCapture::error_lines() const {
    std::lock_guard lock(state_->mutex);
    return state_->error_lines;
}

bool ConsoleCapture::contains(const QString& fragment) const {
    std::lock_guard lock(state_->mutex);
    for (const QString& line : state_->lines) {
        if (line.contains(fragment)) {
            return true;
        }
    }
    return false;
}

void ConsoleCapture::clear() {
    std::lock_guard lock(state_->mutex);
    state_->lines.clear();
    state_->error_lines.clear();
}

} // namespace tarvik
