#pragma once

#include "intake/line_assembler.h"
#include "rfid/input_segment.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace tarvik {

// The line assembly of one segment of the reader's stream (see InputSegment). A segment that
// begins inside a line holds the rest of that line before its first line feed: the rest is set
// aside, never handed on, unless it begins with a keyword of the line protocol (then what was
// thrown away before it was no part of it, and the line is whole).
class SegmentLines {
public:
    // Lines of bytes that carry no segment: their number is taken from the first that do.
    SegmentLines() = default;
    explicit SegmentLines(const InputSegment& segment);

    struct Lines {
        // The complete lines, in order, as LineAssembler gives them.
        QStringList complete;
        // The trimmed rest of a line begun before the segment, when it was set aside.
        QString set_aside;
    };
    Lines append(QByteArrayView bytes);

    std::optional<std::uint64_t> number() const { return number_; }
    // Numbers lines that had none, keeping their unfinished line.
    void take_number(const InputSegment& segment);

    QString serial_buffer() const { return assembler_.serial_buffer(); }

private:
    std::optional<std::uint64_t> number_;
    bool rest_of_line_pending_ = false;
    LineAssembler assembler_;
};

} // namespace tarvik
