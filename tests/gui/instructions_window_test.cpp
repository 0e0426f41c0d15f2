#include "gui/settings/instructions_window.h"

#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

namespace tarvik {
namespace {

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
