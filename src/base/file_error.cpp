/*
 * Turns an errno value from a refused file read or write into the operator's text: a Bulgarian
 * reason for the common failures, then the library's text in brackets. access_reason covers
 * numbers whose wording depends on the direction of access, and file_error_reason adds those that
 * read the same either way. When the library's text says nothing, the system's generic message for
 * the number takes its place before with_library_text joins the two.
 */
#include "base/file_error.h"

#include "base/error_text.h"

#include <cerrno>
#include <system_error>

namespace tarvik {

namespace {

// An empty result sends file_error_reason on to the reasons that do not depend on reading or
// writing.
QString access_reason(int error_number, FileAccess access) {
    const bool reading = access == FileAccess::Read;
    switch (error_number) {
    case EIO:
        return reading ? QStringLiteral("грешка при четене от диска")
                       : QStringLiteral("грешка при четене или запис на диска");
    case ENOENT:
        // A write creates the file: only its folder can be missing.
        return reading ? QStringLiteral("файлът не съществува")
                       : QStringLiteral("папката не съществува");
    case EACCES:
    case EPERM:
        return reading ? QStringLiteral("няма права за четене")
                       : QStringLiteral("няма права за запис");
    default:
        return {};
    }
}

QString access_error_text(int error_number, const QString& library_text, FileAccess access) {
    // With error number 0 and an empty or "Unknown error" library text, that text is kept;
    // file_error_reason is empty for 0, so the result is the library text alone.
    const QString library =
        says_nothing(library_text) && error_number != 0
            ? QString::fromStdString(std::generic_category().message(error_number))
            : library_text;
    return with_library_text(file_error_reason(error_number, access), library);
}

} // namespace

QString file_error_reason(int error_number, FileAccess access) {
    if (QString reason = access_reason(error_number, access); !reason.isEmpty()) {
        return reason;
    }
    switch (error_number) {
    case EROFS:
        return QStringLiteral("файловата система е само за четене");
    case ENOTDIR:
        return QStringLiteral("на мястото на папка има файл");
    case EISDIR:
        return QStringLiteral("на мястото на файла има папка");
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return QStringLiteral("дискът е пълен");
    default:
        return {};
    }
}

QString file_error_text(int error_number, const QString& library_text) {
    return access_error_text(error_number, library_text, FileAccess::Write);
}

QString file_read_error_text(int error_number, const QString& library_text) {
    return access_error_text(error_number, library_text, FileAccess::Read);
}

} // namespace tarvik
