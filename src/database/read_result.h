#pragma once

#include <QString>
#include <stdexcept>
#include <utility>

namespace tarvik {

// The outcome of a checked store read: the value read (an empty list or nothing is a real,
// empty answer) or the database's error text, so a failed read is never taken for an empty one.
template <typename T> struct ReadResult {
    bool ok = false;
    QString error;
    T value{};

    static ReadResult success(T read) { return {true, {}, std::move(read)}; }
    static ReadResult failure(const QString& text) { return {false, text, T{}}; }

    explicit operator bool() const { return ok; }

    // The value read, for callers that report every failure of an action through one catch: a
    // failed read throws its error text.
    T value_or_throw() && {
        if (!ok) {
            throw std::runtime_error(error.toStdString());
        }
        return std::move(value);
    }
};

} // namespace tarvik
