#include "database/store_error.h"

#include "base/error_text.h"

#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

namespace tarvik {

namespace {

// The operator's reason for a result code, or an empty text when the code is none of the
// common failures.
QString reason_of(int result_code) {
    // An extended code carries its primary code in its low byte.
    switch (result_code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("базата данни е заета от друга програма");
    case SQLITE_FULL:
        return QStringLiteral("дискът е пълен");
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
        return QStringLiteral("няма права за запис в папката на базата данни");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return QStringLiteral("файлът на базата данни е повреден");
    default:
        return {};
    }
}

} // namespace

QString store_error_text(int result_code, const QString& library_text) {
    // SQLiteCpp's own failures (a wrong column index, say) carry no result code.
    const QString reason = result_code > 0 ? reason_of(result_code) : QString();
    if (reason.isEmpty()) {
        return library_text;
    }
    return QStringLiteral("%1 (%2)").arg(reason, library_text);
}

QString store_error_text(const std::exception& error) {
    if (const auto* sqlite = dynamic_cast<const SQLite::Exception*>(&error)) {
        const int code = sqlite->getExtendedErrorCode() > 0 ? sqlite->getExtendedErrorCode()
                                                            : sqlite->getErrorCode();
        return store_error_text(code, error_text(error));
    }
    return error_text(error);
}

} // namespace tarvik
