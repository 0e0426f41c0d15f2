#include "gui/instructions_window.h"
#include "gui/route_rules.h"
#include "gui/system_info.h"
#include "gui/watched_text.h"

#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace tarvik {
namespace {

using Refusal = RouteDevicesReading::Refusal;

struct DevicesCase {
    const char* name;
    QString typed;
    Refusal refusal;
    QString stored_or_message;
};

void PrintTo(const DevicesCase& c, std::ostream* out) {
    *out << c.name;
}

class RouteDevicesTest : public ::testing::TestWithParam<DevicesCase> {};

TEST_P(RouteDevicesTest, ReadsTheTypedText) {
    const DevicesCase& c = GetParam();
    const RouteDevicesReading reading = read_route_devices(c.typed);
    EXPECT_EQ(reading.refusal, c.refusal);
    if (c.refusal == Refusal::None) {
        EXPECT_EQ(reading.devices, c.stored_or_message);
    } else {
        EXPECT_EQ(reading.message, c.stored_or_message);
        EXPECT_TRUE(reading.devices.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RouteDevicesTest,
    ::testing::Values(
        DevicesCase{"PiecesDroppedAndZerosLost", " 13, 1 ,x,2,015", Refusal::None, "13,1,2,15"},
        DevicesCase{"OrderAndDuplicatesKept", "15,3,13,3", Refusal::None, "15,3,13,3"},
        DevicesCase{"EmptyPiecesAndSignsDropped", "13,,-3,14a,1 2,+4,15,", Refusal::None, "13,15"},
        DevicesCase{"NonAsciiDigitsDropped", "13,١٢,15", Refusal::None, "13,15"},
        DevicesCase{"Blank", "  \n ", Refusal::Warning, "Моля, въведете задължителни устройства!"},
        DevicesCase{"LettersOnly", "a,b,c", Refusal::Warning, "Невалиден списък с устройства!"},
        DevicesCase{"NoStart", "1,2,15", Refusal::Warning,
                    "Трябва да включите устройство 13 (старт)!"},
        DevicesCase{"NoFinal", "13,1,2", Refusal::Warning,
                    "Трябва да включите устройство 15 (финал)!"},
        DevicesCase{"StartCheckedBeforeFinal", "1,2", Refusal::Warning,
                    "Трябва да включите устройство 13 (старт)!"},
        DevicesCase{"HugeNumber", "13,99999999999999999999,15", Refusal::Error,
                    "Невалиден формат на устройства: 99999999999999999999 е твърде голямо "
                    "число"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RouteProposalTest, AllAgesAndAgeGroupsHaveTheirOwnProposal) {
    const RouteProposal all = propose_route(1, QStringLiteral("Жена"), 0);
    EXPECT_EQ(all.route_name, QStringLiteral("Маршрут 1 (Жена)"));
    EXPECT_EQ(all.required_devices, QStringLiteral("13,1,2,3,4,5,14,6,7,8,9,10,15"));
    // The name begins with "М" for women too.
    const RouteProposal oldest = propose_route(1, QStringLiteral("Жена"), 12);
    EXPECT_EQ(oldest.route_name, QStringLiteral("М70+ Старт,1,2,3,4,МФ14,6,7,8,9,10,Финал"));
    EXPECT_EQ(oldest.required_devices, QStringLiteral("13,1,2,3,4,14,6,7,8,9,10,15"));
}

TEST(RouteAgeTextTest, NumbersOutsideTheLabelsShowAsThemselves) {
    EXPECT_EQ(route_age_text(0), QStringLiteral("Всички"));
    EXPECT_EQ(route_age_text(1), QStringLiteral("14"));
    EXPECT_EQ(route_age_text(12), QStringLiteral("70+"));
    EXPECT_EQ(route_age_text(13), QStringLiteral("13"));
    EXPECT_EQ(route_age_text(-2), QStringLiteral("-2"));
}

TEST(SystemInfoTest, ThirteenLinesEachEndedByALineBreak) {
    SystemFacts facts;
    facts.operating_system = QStringLiteral("Linux 6.1.0");
    facts.qt_version = QStringLiteral("6.4.2");
    facts.sqlite_version = QStringLiteral("3.40.1");
    facts.database_path = QStringLiteral("/данни/rfid_database.db");
    facts.ports = {QStringLiteral("/dev/ttyACM0"), QStringLiteral("/dev/ttyUSB0")};
    facts.stats =
        DbRow{{"users", 2}, {"checkins", 5}, {"devices", 13}, {"routes", 8}, {"start_groups", 1}};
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

TEST(SystemInfoTest, NoPortsAndMissingCounts) {
    SystemFacts facts;
    // A count that failed ends the store's map there.
    facts.stats = DbRow{{"users", 0}, {"checkins", 0}};
    const QStringList lines = system_info_text(facts).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 14);
    EXPECT_EQ(lines[5], QStringLiteral("Налични COM портове: Няма"));
    EXPECT_EQ(lines[9], QStringLiteral("Чеквания: 0"));
    EXPECT_EQ(lines[10], QStringLiteral("Устройства: няма данни"));
    EXPECT_EQ(lines[12], QStringLiteral("Стартови групи: няма данни"));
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

TEST(WatchedTextTest, WatchesRunInOrderAndTheirOwnWritesDoNotStartThemAgain) {
    WatchedText var;
    QStringList seen;
    var.add_watch([&] {
        seen.append(QStringLiteral("cut:") + var.get());
        if (var.get().size() > 3) {
            var.set(var.get().left(3));
        }
    });
    var.add_watch([&] { seen.append(QStringLiteral("count:") + var.get()); });
    QStringList changed;
    QObject::connect(&var, &WatchedText::changed,
                     [&](const QString& text) { changed.append(text); });

    var.set(QStringLiteral("abcdef"));

    EXPECT_EQ(seen, (QStringList{"cut:abcdef", "count:abc"}));
    EXPECT_EQ(var.get(), QStringLiteral("abc"));
    EXPECT_EQ(changed, QStringList{"abc"});
}

// Code points of a text: the manual's boxes are measured in them.
int code_points(const QString& text) {
    return static_cast<int>(text.toUcs4().size());
}

TEST(ManualTextTest, BoxesHeadingsAndSubHeadingsInTheirOrder) {
    const QString manual = InstructionsWindow::manual_text();
    ASSERT_TRUE(manual.startsWith(QLatin1Char('\n')));
    const QStringList lines = manual.split(QLatin1Char('\n'));
    EXPECT_GE(lines.size(), 150);

    int header_borders = 0;
    int section_borders = 0;
    for (const QString& line : lines) {
        if (line.startsWith(QStringLiteral("╔")) || line.startsWith(QStringLiteral("╚"))) {
            ++header_borders;
            EXPECT_EQ(code_points(line), 84) << line.toStdString();
        }
        if (line.startsWith(QStringLiteral("┌")) || line.startsWith(QStringLiteral("└")) ||
            line.startsWith(QStringLiteral("├"))) {
            ++section_borders;
            EXPECT_EQ(code_points(line), 82) << line.toStdString();
        }
    }
    EXPECT_EQ(header_borders, 2);
    EXPECT_EQ(section_borders, 7 * 3);
    EXPECT_TRUE(manual.contains(QStringLiteral("║ 🎯 TARVIK ЗА УПРАВЛЕНИЕ - ИНСТРУКЦИЯ\n")));

    // Every heading and sub-heading, in this order.
    const QStringList expected = {
        "│ 🔌 РАЗДЕЛ \"COM ПОРТ\"",
        "▸ НАЧАЛНИ СТЪПКИ:",
        "▸ ТЕСТ И РЕЖИМИ:",
        "▸ РЪЧНО ЧЕТЕНЕ:",
        "│ 👥 РАЗДЕЛ \"РЕГИСТРАЦИЯ\"",
        "▸ РЕГИСТРИРАНЕ НА НОВ УЧАСТНИК:",
        "▸ ВЪЗРАСТОВИ ГРУПИ:",
        "▸ РАБОТА СЪС СПИСЪЦИ:",
        "▸ РЕДАКТИРАНЕ:",
        "▸ ЧЕКВАНИЯ ЗА ИЗБРАНА КАРТА:",
        "│ 🚀 РАЗДЕЛ \"СТАРТ\"",
        "▸ СЪЗДАВАНЕ НА СТАРТОВА ГРУПА:",
        "▸ АВТОМАТИЧНО ГРУПИРАНЕ:",
        "▸ РЪЧНО ДОБАВЯНЕ:",
        "▸ УПРАВЛЕНИЕ НА ГРУПИ:",
        "│ 🏆 РАЗДЕЛ \"КЛАСИРАНЕ\" - ПРАВИЛА",
        "▸ ФИЛТРИ ЗА КЛАСИРАНЕ:",
        "▸ МАРШРУТИ:",
        "▸ ПРАВИЛА ЗА КЛАСИРАНЕ:",
        "▸ СТАТУСИ В КЛАСИРАНЕТО:",
        "▸ ПОДРЕДБА В КЛАСИРАНЕТО:",
        "▸ ДЕЙСТВИЯ:",
        "│ ⚙️ РАЗДЕЛ \"НАСТРОЙКИ\" - СИСТЕМНА ИНФОРМАЦИЯ",
        "▸ МАРШРУТИ (🛣️):",
        "▸ КОНТРОЛНИ ВРЕМЕНА (⏱️):",
        "▸ СЕЛИЩА (🏙️):",
        "▸ ВРЕМЕВА ЗОНА (🌍):",
        "▸ РЕЗЕРВНИ КОПИЯ (💾):",
        "▸ ДОПЪЛНИТЕЛНА ИНФОРМАЦИЯ (ℹ️):",
        "│ 📁 СТРУКТУРА НА ДИРЕКТОРИИТЕ",
        "│ ⚡ БЪРЗИ КЛАВИШИ И СЪВЕТИ",
    };
    qsizetype from = 0;
    for (const QString& heading : expected) {
        const qsizetype at = manual.indexOf(heading, from);
        ASSERT_GE(at, 0) << "missing or out of order: " << heading.toStdString();
        from = at + heading.size();
    }
    // The seven tips of the last section.
    const qsizetype tips = manual.indexOf(QStringLiteral("│ ⚡ БЪРЗИ КЛАВИШИ И СЪВЕТИ"));
    EXPECT_EQ(manual.mid(tips).count(QStringLiteral("│ ▸ ")), 7);
    // Content lines inside the boxes begin with the box's left edge.
    static const QRegularExpression box_line(QStringLiteral("^[│║╔╚┌├└]"));
    for (const QString& line : lines) {
        EXPECT_TRUE(line.isEmpty() || box_line.match(line).hasMatch()) << line.toStdString();
    }
}

} // namespace
} // namespace tarvik
