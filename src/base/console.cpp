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

void print_to_stdout(const QString& line) {
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

void Console::print(const QString& line) {
    std::lock_guard lock(sink_mutex());
    if (current_sink()) {
        current_sink()(line);
    } else {
        print_to_stdout(line);
    }
}

Console::Sink Console::set_sink(Sink sink) {
    std::lock_guard lock(sink_mutex());
    Sink previous = std::move(current_sink());
    current_sink() = std::move(sink);
    return previous;
}

struct ConsoleCapture::State {
    mutable std::mutex mutex;
    QStringList lines;
};

ConsoleCapture::ConsoleCapture() : state_(new State) {
    State* state = state_;
    previous_ = Console::set_sink([state](const QString& line) {
        std::lock_guard lock(state->mutex);
        state->lines.append(line);
    });
}

ConsoleCapture::~ConsoleCapture() {
    Console::set_sink(std::move(previous_));
    delete state_;
}

QStringList ConsoleCapture::lines() const {
    std::lock_guard lock(state_->mutex);
    return state_->lines;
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
}

} // namespace tarvik
