/*
 * Passes a segment's bytes through one LineAssembler and returns the lines they complete. While
 * the segment began mid-line, the first completed line is handed on only when
 * RFIDParser::begins_with_keyword accepts it; otherwise it is returned as set_aside.
 */
#include "intake/segment_lines.h"

#include "rfid/parser.h"

namespace tarvik {

SegmentLines::SegmentLines(const InputSegment& segment) {
    take_number(segment);
}

void SegmentLines::take_number(const InputSegment& segment) {
    number_ = segment.number;
    rest_of_line_pending_ = segment.begins_mid_line;
}

SegmentLines::Lines SegmentLines::append(QByteArrayView bytes) {
    Lines lines;
    if (!rest_of_line_pending_) {
        lines.complete = assembler_.append(bytes);
        return lines;
    }
    const qsizetype end = bytes.indexOf('\n');
    if (end < 0) {
        // Without a line feed no line completes, so nothing is returned. The bytes stay buffered
        // until a later call brings the feed.
        assembler_.append(bytes);
        return lines;
    }
    rest_of_line_pending_ = false;
    // At most one line: the bytes end at the first line feed.
    for (const QString& rest : assembler_.append(bytes.first(end + 1))) {
        if (RFIDParser::begins_with_keyword(rest)) {
            lines.complete.append(rest);
        } else {
            lines.set_aside = rest;
        }
    }
    lines.complete += assembler_.append(bytes.sliced(end + 1));
    return lines;
}

} // namespace tarvik
