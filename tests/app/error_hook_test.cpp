#include "app/error_hook.h"
#include "app/platform_info.h"
#include "base/console.h"
#include "config.h"
#include "platform_of.h"
#include "prompts_script.h"
#include "support/printers.h"
#include "support/temp_folder.h"

#include <QFile>
#include <gtest/gtest.h>
#include <stdexcept>

namespace tarvik {
namespace {

using test::platform_of;
using test::ScriptedPrompts;
namespace fs = std::filesystem;

TEST(ErrorHook, GlobalHookAppendsOneBlockPerErrorAndTellsTheOperator) {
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

TEST(ErrorHook, GlobalHookNamesTheBareLogWhenTheFolderCannotBeMade) {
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

TEST(ErrorHook, ErrorKindIsReadable) {
    EXPECT_EQ(error_kind(std::runtime_error("x")), QStringLiteral("std::runtime_error"));
}

} // namespace
} // namespace tarvik
