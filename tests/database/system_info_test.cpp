#include "database/system_info.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace tarvik {
namespace {

TEST(SystemInfoTest, ThirteenLinesEachEndedByALineBreak) {
    SystemFacts facts;
    facts.operating_system = QStringLiteral("Linux 6.1.0");
    facts.qt_version = QStringLiteral("6.4.2");
    facts.sqlite_version = QStringLiteral("3.40.1");
    facts.database_path = QStringLiteral("/данни/rfid_database.db");
    facts.ports = {QStringLiteral("/dev/ttyACM0"), QStringLiteral("/dev/ttyUSB0")};
    facts.stats = ReadResult<DbRow>::success(
        DbRow{{"users", 2}, {"checkins", 5}, {"devices", 13}, {"routes", 8}, {"start_groups", 1}});
    EXPECT_EQ(system_info_text(facts), QStringLiteral("Системна информация:\n"
                                                      "ОС: Linux 6.1.0\n"
                                                      "Qt: 6.4.2\n"
                                                      "SQLite: 3.40.1\n"
                                                      "База данни: /данни/rfid_database.db\n"
                                                      "Налични COM портове: /dev/ttyACM0, "
                                                      "/dev/ttyUSB0\n"
                                                      "\n"
                                                      "Статистика на базата:\n"
                                                      "Потребители: 2\n"
                                                      "Чеквания: 5\n"
                                                      "Устройства: 13\n"
                                                      "Маршрутни настройки: 8\n"
                                                      "Стартови групи: 1\n"));
}

TEST(SystemInfoTest, NoPortsAndCountsThatFailed) {
    SystemFacts facts;
    facts.stats = ReadResult<DbRow>::failure(QStringLiteral("no such table: devices"));
    const QStringList lines = system_info_text(facts).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 10);
    EXPECT_EQ(lines[5], QStringLiteral("Налични COM портове: Няма"));
    EXPECT_EQ(lines[7], QStringLiteral("Статистика на базата:"));
    // The failure in place of the counts, never a count shown as missing data.
    EXPECT_EQ(lines[8],
              QStringLiteral("Грешка при получаване на статистика: no such table: devices"));
}

TEST(SystemInfoTest, RunningFactsAreTheRealLibraries) {
    const SystemFacts facts = running_system_facts();
    EXPECT_EQ(facts.qt_version, QString::fromLatin1(qVersion()));
    EXPECT_EQ(facts.sqlite_version, QString::fromLatin1(sqlite3_libversion()));
    EXPECT_FALSE(facts.operating_system.trimmed().isEmpty());
#if defined(Q_OS_LINUX)
    EXPECT_TRUE(facts.operating_system.startsWith(QStringLiteral("Linux ")))
        << facts.operating_system.toStdString();
#endif
}

} // namespace
} // namespace tarvik
