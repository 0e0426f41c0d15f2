#include "base/file_error.h"

#include <cerrno>
#include <system_error>

namespace tarvik {

QString file_error_reason(int error_number) {
    switch (error_number) {
    case EIO:
        return QStringLiteral("грешка при четене или запис на диска");
    case EROFS:
        return QStringLiteral("файловата система е само за четене");
    case ENOENT:
        return QStringLiteral("папката не съществува");
    case ENOTDIR:
        return QStringLiteral("на мястото на папка има файл");
    case EISDIR:
        return QStringLiteral("на мястото на файла има папка");
    case EACCES:
    case EPERM:
        return QStringLiteral("няма права за запис");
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
    const QString library =
        library_text.isEmpty() && error_number != 0
            ? QString::fromStdString(std::generic_category().message(error_number))
            : library_text;
    const QString reason = file_error_reason(error_number);
    if (reason.isEmpty()) {
        return library;
    }
    if (library.isEmpty()) {
        return reason;
    }
    return QStringLiteral("%1 (%2)").arg(reason, library);
}

} // namespace tarvik
