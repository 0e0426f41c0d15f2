#include "app/look.h"
#include "base/console.h"
#include "support/printers.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

TEST(Look, DisplayScaleBySize) {
    EXPECT_EQ(display_scale_for(QSize(1920, 1080)), 1.5);
    EXPECT_EQ(display_scale_for(QSize(1280, 1080)), 1.5);
    EXPECT_EQ(display_scale_for(QSize(2560, 1000)), 2.0);
    EXPECT_EQ(display_scale_for(QSize(1000, 1440)), 2.0);
    EXPECT_EQ(display_scale_for(QSize(1366, 768)), 1.0);
    EXPECT_EQ(display_scale_for(QSize(1919, 1079)), 1.0);
}

TEST(Look, FontChoiceTakesTheFirstOfferedFamily) {
    ConsoleCapture console;
    auto choice = choose_font_family({"DejaVu Sans", "Liberation Sans", "FreeSans"});
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->family, QStringLiteral("Liberation"));
    EXPECT_EQ(choice->applied, QStringLiteral("Liberation Sans"));
    choice = choose_font_family({"FreeSans", "Helvetica", "Arial"});
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->family, QStringLiteral("Arial"));
    EXPECT_FALSE(choose_font_family({"Comic Neue"}));
    EXPECT_EQ(
        console.lines(),
        (QStringList{"✅ Намерен шрифт: Liberation (от Liberation Sans)", "✅ Намерен шрифт: Arial",
                     "⚠️ Използва се шрифт по подразбиране"}));
}

} // namespace
} // namespace tarvik
