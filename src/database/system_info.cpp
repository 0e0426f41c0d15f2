/*
 * Gathers the running program's OS, Qt and SQLite versions into a SystemFacts, and formats a
 * SystemFacts as the plain-text body of a system-information box. running_system_facts fills only
 * the three version fields. The caller sets the database path, ports and stats before passing the
 * facts to system_info_text.
 */
#include "database/system_info.h"

#include "database/db_manager.h"

#include <QSysInfo>
#include <QtGlobal>

#if !defined(Q_OS_WIN)
#include <sys/utsname.h>
#endif

namespace tarvik {

QString os_name_release() {
#if defined(Q_OS_WIN)
    return QStringLiteral("Windows %1").arg(QSysInfo::productVersion());
#else
    // A zero-initialised utsname, so the fields are empty strings even before uname fills them.
    utsname names{};
    // When uname fails, Qt's kernel type and version take its place rather than an error text.
    if (uname(&names) != 0) {
        return QStringLiteral("%1 %2").arg(QSysInfo::kernelType(), QSysInfo::kernelVersion());
    }
    return QStringLiteral("%1 %2").arg(QString::fromLocal8Bit(names.sysname),
                                       QString::fromLocal8Bit(names.release));
#endif
}

SystemFacts running_system_facts() {
    SystemFacts facts;
    facts.operating_system = os_name_release();
    facts.qt_version = QString::fromLatin1(qVersion());
    facts.sqlite_version = DatabaseManager::sqlite_version();
    return facts;
}

QString system_info_text(const SystemFacts& facts) {
    // An empty port list reads as "Няма" rather than leaving the value blank.
    const QString ports =
        facts.ports.isEmpty() ? QStringLiteral("Няма") : facts.ports.join(QStringLiteral(", "));
    // The empty QString in this list becomes a blank line between the facts and the statistics
    // heading.
    QStringList lines = {
        QStringLiteral("Системна информация:"),
        QStringLiteral("ОС: %1").arg(facts.operating_system),
        QStringLiteral("Qt: %1").arg(facts.qt_version),
        QStringLiteral("SQLite: %1").arg(facts.sqlite_version),
        QStringLiteral("База данни: %1").arg(facts.database_path),
        QStringLiteral("Налични COM портове: %1").arg(ports),
        QString(),
        QStringLiteral("Статистика на базата:"),
    };
    // stats converts to bool as its read result does: true gives the five counts, false gives its
    // error text.
    if (facts.stats) {
        // Looks up a table's count in the stats row by its Latin-1 key and renders it with
        // to_text.
        const auto count = [&](const char* key) {
            return facts.stats.value.value(QString::fromLatin1(key)).to_text();
        };
        lines << QStringLiteral("Потребители: %1").arg(count("users"))
              << QStringLiteral("Чеквания: %1").arg(count("checkins"))
              << QStringLiteral("Устройства: %1").arg(count("devices"))
              << QStringLiteral("Маршрутни настройки: %1").arg(count("routes"))
              << QStringLiteral("Стартови групи: %1").arg(count("start_groups"));
    } else {
        lines << QStringLiteral("Грешка при получаване на статистика: %1").arg(facts.stats.error);
    }
    // Every line, the last one included, ends with '\n'; join would leave the final line without
    // one.
    QString text;
    for (const QString& line : lines) {
        text += line + QLatin1Char('\n');
    }
    return text;
}

} // namespace tarvik
