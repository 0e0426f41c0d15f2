#include "intake/line_assembler.h"

#include "rfid/parser.h"

namespace tarvik {

QStringList LineAssembler::append(QByteArrayView bytes) {
    QStringList lines;
    qsizetype line_start = 0;
    for (qsizetype at = 0; at < bytes.size(); ++at) {
        if (bytes[at] != '\n') {
            continue;
        }
        pending_.append(bytes.sliced(line_start, at - line_start));
        const QString line = RFIDParser::decode_utf8(pending_).trimmed();
        pending_.clear();
        if (!line.isEmpty()) {
            lines.append(line);
        }
        line_start = at + 1;
    }
    pending_.append(bytes.sliced(line_start));
    keep_within_capacity();
    return lines;
}

QString LineAssembler::serial_buffer() const {
    return RFIDParser::decode_utf8(pending_);
}

void LineAssembler::keep_within_capacity() {
    if (pending_.size() > kCapacity) {
        pending_.remove(0, pending_.size() - kCapacity);
    }
}

} // namespace tarvik
