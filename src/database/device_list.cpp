/*
 * Turns a comma-separated text into device numbers, keeping their order. The ASCII-digit test
 * turns away items that toLongLong would otherwise accept, such as "+5". For example, "3, x,-4,07"
 * gives 3 and 7.
 */
#include "database/device_list.h"

#include <QStringList>

namespace tarvik {

namespace {

bool is_ascii_digits(const QString& item) {
    if (item.isEmpty()) {
        return false;
    }
    for (const QChar c : item) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return false;
        }
    }
    return true;
}

} // namespace

std::vector<std::int64_t> parse_device_list(const QString& text) {
    std::vector<std::int64_t> ids;
    for (const QString& piece : text.split(QLatin1Char(','))) {
        const QString item = piece.trimmed();
        if (!is_ascii_digits(item)) {
            continue;
        }
        bool ok = false;
        const qlonglong id = item.toLongLong(&ok, 10);
        // Since the digits were already checked, ok is false here only when the number overflows.
        if (ok) {
            ids.push_back(id);
        }
    }
    return ids;
}

} // namespace tarvik
