#include "app/platform_check.h"
#include "app/platform_info.h"
#include "base/console.h"
#include "config.h"
#include "platform_of.h"
#include "support/printers.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <map>

namespace tarvik {
namespace {

using test::platform_of;
namespace fs = std::filesystem;

TEST(Platform, PerUserFolderFollowsTheSystem) {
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

TEST(Platform, PlatformChecksReportWhatTheyFind) {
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

} // namespace
} // namespace tarvik
