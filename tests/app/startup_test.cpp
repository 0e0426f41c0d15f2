#include "app/startup.h"
#include "config.h"
#include "prompts_script.h"
#include "support/printers.h"
#include "support/temp_folder.h"
#include "utils/console.h"

#include <QFile>
#include <gtest/gtest.h>
#include <map>
#include <stdexcept>

namespace tarvik {
namespace {

using test::ScriptedPrompts;
namespace fs = std::filesystem;

PlatformInfo platform_of(const QString& system, const fs::path& root,
                         std::map<std::string, QString> environment = {}) {
    PlatformInfo platform;
    platform.system = system;
    platform.environment = [environment](const char* name) -> std::optional<QString> {
        const auto found = environment.find(name);
        if (found == environment.end()) {
            return std::nullopt;
        }
        return found->second;
    };
    platform.home = root / "home";
    platform.working_folder = root / "work";
    return platform;
}

TEST(Startup, PerUserFolderFollowsTheSystem) {
    test::TempFolder root;
    struct Case {
        QString system;
        std::map<std::string, QString> environment;
        fs::path expected;
    };
    const std::vector<Case> cases = {
        {"windows", {{"APPDATA", path_to_qstring(root / "roaming")}}, root / "roaming" / "Tarvik"},
        {"windows", {}, root / "work" / "Tarvik"},
        {"windows", {{"APPDATA", ""}}, root / "work" / "Tarvik"},
        {"linux",
         {{"XDG_CONFIG_HOME", path_to_qstring(root / "xdg")}},
         root / "home" / ".config" / "tarvik"},
        {"darwin", {}, root / "work" / "app_data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system.toStdString() + " -> " + c.expected.string());
        const fs::path folder =
            setup_application_paths(platform_of(c.system, root.path(), c.environment));
        EXPECT_EQ(folder, c.expected);
        EXPECT_TRUE(fs::is_directory(folder));
        // An existing folder is fine.
        EXPECT_EQ(setup_application_paths(platform_of(c.system, root.path(), c.environment)),
                  c.expected);
    }
}

TEST(Startup, DisplayScaleBySize) {
    EXPECT_EQ(display_scale_for(QSize(1920, 1080)), 1.5);
    EXPECT_EQ(display_scale_for(QSize(1280, 1080)), 1.5);
    EXPECT_EQ(display_scale_for(QSize(2560, 1000)), 2.0);
    EXPECT_EQ(display_scale_for(QSize(1000, 1440)), 2.0);
    EXPECT_EQ(display_scale_for(QSize(1366, 768)), 1.0);
    EXPECT_EQ(display_scale_for(QSize(1919, 1079)), 1.0);
}

TEST(Startup, FontChoiceTakesTheFirstOfferedFamily) {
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

TEST(Startup, PlatformChecksReportWhatTheyFind) {
    EXPECT_EQ(linux_usb_report({}, {"dialout"}),
              QStringList{"⚠️ Няма намерени USB устройства"});
    EXPECT_EQ(linux_usb_report({"/dev/ttyUSB0", "/dev/ttyACM0"}, {"users", "dialout"}),
              QStringList{"✅ Намерени устройства: ['/dev/ttyUSB0', '/dev/ttyACM0']"});
    EXPECT_EQ(linux_usb_report({"/dev/ttyUSB0"}, {"users"}),
              (QStringList{"✅ Намерени устройства: ['/dev/ttyUSB0']",
                           "⚠️ Потребителят не е в група dialout",
                           "   Изпълнете: sudo usermod -a -G dialout $USER",
                           "   След това излезте и влезте отново"}));

    ConsoleCapture console;
    EXPECT_EQ(setup_windows_com_port({{"COM3", "USB Serial", ""},
                                      {"COM4", "USB-SERIAL CH340", ""},
                                      {"COM5", "x", "1a86:7523"}}),
              QStringLiteral("COM4"));
    EXPECT_FALSE(setup_windows_com_port({}));
    EXPECT_EQ(console.lines(),
              (QStringList{"🔧 Проверка на COM портове в Windows...",
                           "✅ Намерени COM портове: ['COM3', 'COM4', 'COM5']",
                           "✅ Намерен RFID четец на COM4", "🔧 Проверка на COM портове в Windows...",
                           "⚠️ Няма намерени COM портове"}));

    console.clear();
    run_platform_check(QStringLiteral("darwin"));
    EXPECT_TRUE(console.lines().isEmpty());
}

TEST(Startup, GlobalHookAppendsOneBlockPerErrorAndTellsTheOperator) {
    test::TempFolder root;
    ScriptedPrompts prompts;
    const PlatformInfo platform = platform_of("linux", root.path());
    setup_exception_handling(platform, prompts);
    show_exception("std::runtime_error", "first", "");
    show_exception("KeyboardInterrupt", "", "  at the event loop\n");

    const fs::path log = root / "home" / ".config" / "tarvik" / "error.log";
    QFile file(path_to_qstring(log));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString separator(50, QLatin1Char('='));
    EXPECT_EQ(QString::fromUtf8(file.readAll()),
              "\n" + separator + "\nГрешка: std::runtime_error: first\n\n" + "\n" + separator +
                  "\nГрешка:   at the event loop\nKeyboardInterrupt: \n\n");
    ASSERT_EQ(prompts.calls().size(), 2u);
    EXPECT_EQ(prompts.summary().front(),
              "error: Грешка в приложението / Възникна неочаквана грешка:\n\nfirst\n\nГрешката е "
              "записана във файл: " +
                  path_to_qstring(log));

    // When no box can be shown, the console carries the message.
    prompts.fail_boxes();
    ConsoleCapture console;
    show_exception("std::runtime_error", "second", "");
    EXPECT_EQ(console.lines(), QStringList{"КРИТИЧНА ГРЕШКА: second"});
}

TEST(Startup, GlobalHookNamesTheBareLogWhenTheFolderCannotBeMade) {
    test::TempFolder root;
    // A file where the home folder should be: the per-user folder cannot be made.
    QFile blocker(path_to_qstring(root / "home"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ScriptedPrompts prompts;
    setup_exception_handling(platform_of("linux", root.path()), prompts);
    show_exception("std::runtime_error", "boom", "");
    ASSERT_EQ(prompts.calls().size(), 1u);
    EXPECT_TRUE(prompts.calls().front().text.endsWith(QStringLiteral("във файл: error.log")));
}

TEST(Startup, ErrorKindIsReadable) {
    EXPECT_EQ(error_kind(std::runtime_error("x")), QStringLiteral("std::runtime_error"));
}

} // namespace
} // namespace tarvik
