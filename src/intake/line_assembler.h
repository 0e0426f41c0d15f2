#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

namespace tarvik {

// Cuts the reader's byte stream into lines. The unfinished line is kept as bytes, so a UTF-8
// character whose bytes arrive in two reads is decoded whole once its line is complete. The
// unfinished line is capped: a reader (or line noise) that never sends a line feed cannot grow
// it without bound; past the cap the oldest bytes are dropped.
class LineAssembler {
public:
    static constexpr qsizetype kCapacity = 4096;

    // Appends the bytes and returns every line they complete, in order: decoded (invalid UTF-8
    // dropped), trimmed of white space (a carriage return included), empty lines left out.
    QStringList append(QByteArrayView bytes);

    // Drops the unfinished line.
    void clear() { pending_.clear(); }

    // The bytes after the last line feed.
    const QByteArray& pending() const { return pending_; }
    // The unfinished line as text.
    QString serial_buffer() const;

private:
    void keep_within_capacity();

    QByteArray pending_;
};

} // namespace tarvik
