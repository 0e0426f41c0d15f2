#pragma once

#include "database/db_row.h"
#include "database/read_result.h"

#include <QString>
#include <QStringList>

namespace tarvik {

// What the system-information box reports.
struct SystemFacts {
    QString operating_system; // "{name} {release}"
    QString qt_version;       // the Qt library the program runs on
    QString sqlite_version;
    QString database_path;
    QStringList ports;
    // The store's row counts, or the failure that kept them: never shown as missing data.
    ReadResult<DbRow> stats;
};

// The operating system's name and release: uname's system name and release on POSIX,
// "Windows" and the product version on Windows.
QString os_name_release();

// The facts of the running program: the real OS, Qt and SQLite versions.
SystemFacts running_system_facts();

// The box's thirteen lines, each ended by a line break; when the counts could not be read, the
// line "Грешка при получаване на статистика: {error}" stands in place of the five counts.
QString system_info_text(const SystemFacts& facts);

} // namespace tarvik
