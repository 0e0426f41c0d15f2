#include "database/store_error.h"

#include "base/error_text.h"

#include <QFileInfo>
#include <QStorageInfo>
#include <QStringList>
#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

namespace tarvik {

namespace fs = std::filesystem;

namespace {

const QString kBusy = QStringLiteral("базата данни е заета от друга програма");
// What the operator can do about a busy store; a check-in's write waits by itself instead.
const QString kBusyAdvised =
    kBusy + QStringLiteral(": затворете програмата, която използва файла на базата данни, и "
                           "опитайте отново");
const QString kOwnOperation = QStringLiteral("програмата е заета с друга операция");
const QString kDamaged = QStringLiteral("файлът на базата данни е повреден");
const QString kFolderNotWritable = QStringLiteral("няма права за запис в папката на базата данни");

QString io_error_reason(int result_code) {
    switch (result_code) {
    case SQLITE_IOERR_READ:
    case SQLITE_IOERR_SHORT_READ:
        return QStringLiteral("грешка при четене от диска");
    case SQLITE_IOERR_WRITE:
    case SQLITE_IOERR_FSYNC:
    case SQLITE_IOERR_DIR_FSYNC:
    case SQLITE_IOERR_TRUNCATE:
        return QStringLiteral("грешка при запис на диска");
    case SQLITE_IOERR_NOMEM:
        return QStringLiteral("няма достатъчно памет");
    default:
        return QStringLiteral("грешка при достъп до диска");
    }
}

QString read_only_reason(int result_code) {
    switch (result_code) {
    case SQLITE_READONLY_DIRECTORY:
        return kFolderNotWritable;
    case SQLITE_READONLY_DBMOVED:
        return QStringLiteral("файлът на базата данни е преместен или изтрит");
    default:
        return QStringLiteral("базата данни е само за четене");
    }
}

QString cannot_open_reason(int result_code) {
    switch (result_code) {
    case SQLITE_CANTOPEN_ISDIR:
        return QStringLiteral("на мястото на файла на базата данни има папка");
    case SQLITE_CANTOPEN_FULLPATH:
        return QStringLiteral("пътят до файла на базата данни не може да бъде намерен");
    default:
        return QStringLiteral("файлът на базата данни не може да бъде отворен");
    }
}

// The operator's reason for a result code, or an empty text when the code is none of the
// failures the operator can meet.
QString reason_of(int result_code) {
    // An extended code carries its primary code in its low byte.
    switch (result_code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return kBusy;
    case SQLITE_FULL:
        return QStringLiteral("дискът е пълен");
    case SQLITE_IOERR:
        return io_error_reason(result_code);
    case SQLITE_NOMEM:
        return QStringLiteral("няма достатъчно памет");
    case SQLITE_READONLY:
        return read_only_reason(result_code);
    case SQLITE_CANTOPEN:
        return cannot_open_reason(result_code);
    case SQLITE_PERM:
        return QStringLiteral("няма права за достъп до базата данни");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return kDamaged;
    default:
        return {};
    }
}

// Codes whose cause may lie in the file system around the database rather than in the file.
bool may_lie_in_the_file_system(int result_code) {
    switch (result_code & 0xff) {
    case SQLITE_IOERR:
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
        return true;
    default:
        return false;
    }
}

// Only a failure to open or to write can come of missing rights; an I/O error cannot.
bool may_be_missing_rights(int result_code) {
    return (result_code & 0xff) != SQLITE_IOERR;
}

// The nearest folder on the way to `path` that exists, or nothing when the way meets a file.
QString way_to_folder_problem(const fs::path& folder) {
    std::error_code error;
    fs::path existing = folder;
    while (!existing.empty() && !fs::exists(existing, error)) {
        if (existing == existing.parent_path()) {
            break;
        }
        existing = existing.parent_path();
    }
    if (!existing.empty() && fs::exists(existing, error) && !fs::is_directory(existing, error)) {
        return QStringLiteral("на мястото на папката на базата данни има файл");
    }
    if (existing != folder) {
        return QStringLiteral("папката на базата данни липсва");
    }
    return {};
}

QString file_system_reason(int result_code, const fs::path& database) {
    const fs::path folder = database.parent_path().empty() ? fs::path(".") : database.parent_path();
    if (QString way = way_to_folder_problem(folder); !way.isEmpty()) {
        return way;
    }
    std::error_code error;
    if (fs::is_directory(database, error)) {
        return QStringLiteral("на мястото на файла на базата данни има папка");
    }
    const QString folder_text = QString::fromStdString(folder.string());
    if (QStorageInfo(folder_text).isReadOnly()) {
        return QStringLiteral("дискът е само за четене");
    }
    if (!may_be_missing_rights(result_code)) {
        return {};
    }
    if (!QFileInfo(folder_text).isWritable()) {
        return kFolderNotWritable;
    }
    const QFileInfo file(QString::fromStdString(database.string()));
    if (file.exists() && !file.isWritable()) {
        return QStringLiteral("няма права за запис във файла на базата данни");
    }
    return {};
}

int result_code_of(const std::exception& error) {
    const auto* sqlite = dynamic_cast<const SQLite::Exception*>(&error);
    if (sqlite == nullptr) {
        return 0;
    }
    return sqlite->getExtendedErrorCode() > 0 ? sqlite->getExtendedErrorCode()
                                              : sqlite->getErrorCode();
}

// The operator's reason for a result code, told more exactly by the database's file and folder
// where one is given; an empty text when the code is none of the failures the operator can meet.
QString fault_reason(int result_code, const fs::path* database) {
    // SQLiteCpp's own failures (a wrong column index, say) carry no result code.
    if (result_code <= 0) {
        return {};
    }
    if (database != nullptr && may_lie_in_the_file_system(result_code)) {
        if (QString reason = file_system_reason(result_code, *database); !reason.isEmpty()) {
            return reason;
        }
    }
    return reason_of(result_code);
}

// Where the store's own wait has ended, the operator is told what to do about another program.
QString advised(const QString& reason) {
    return reason == kBusy ? kBusyAdvised : reason;
}

} // namespace

QString store_error_text(int result_code, const QString& library_text) {
    return with_library_text(advised(fault_reason(result_code, nullptr)), library_text);
}

QString store_error_text(int result_code, const QString& library_text, const fs::path& database) {
    return with_library_text(advised(fault_reason(result_code, &database)), library_text);
}

QString store_error_text(const std::exception& error) {
    return store_error_text(result_code_of(error), error_text(error));
}

QString store_error_text(const std::exception& error, const fs::path& database) {
    return store_error_text(result_code_of(error), error_text(error), database);
}

QString store_wait_text(const std::exception& error, const fs::path& database) {
    return with_library_text(fault_reason(result_code_of(error), &database), error_text(error));
}

QString own_operation_busy_text() {
    return kOwnOperation;
}

QString store_error_reason(const QString& text) {
    // The reverse of with_library_text; the advice is no part of the fault.
    const qsizetype bracket = text.indexOf(QStringLiteral(" ("));
    const QString reason = bracket > 0 ? text.left(bracket) : text;
    return reason == kBusyAdvised ? kBusy : reason;
}

bool is_busy_store_error(const QString& text) {
    const QString reason = store_error_reason(text);
    return reason == kBusy || reason == kOwnOperation;
}

QString integrity_findings(const QString& verdict) {
    static constexpr int kShown = 3;
    QStringList findings;
    for (const QString& line : verdict.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1String("***"))) {
            continue;
        }
        findings.append(line.trimmed());
        if (findings.size() == kShown) {
            break;
        }
    }
    return findings.join(QStringLiteral("; "));
}

QString damaged_database_text(const QString& verdict) {
    return with_library_text(kDamaged, integrity_findings(verdict));
}

} // namespace tarvik
