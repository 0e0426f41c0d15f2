#include "prompts_script.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace tarvik {
namespace {

using test::ScriptedPrompts;

TEST(ScriptedPrompts, AnUnscriptedQuestionFailsTheTest) {
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedPrompts prompts;
            EXPECT_FALSE(prompts.ask_yes_no(nullptr, QStringLiteral("Потвърждение"),
                                            QStringLiteral("Сигурни ли сте?")));
        },
        "unscripted yes/no: Потвърждение / Сигурни ли сте?");
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedPrompts prompts;
            EXPECT_FALSE(prompts.open_file(nullptr, QStringLiteral("Избор"), {}, {}));
        },
        "unscripted open file");
}

TEST(ScriptedPrompts, ALeftoverAnswerFailsTheTest) {
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedPrompts prompts;
            prompts.answer(true);
            prompts.answer(QStringLiteral("име"));
            prompts.information(nullptr, QStringLiteral("Успех"), QStringLiteral("Готово"));
            EXPECT_TRUE(prompts.ask_yes_no(nullptr, QStringLiteral("В"), QStringLiteral("?")));
        },
        "1 scripted answer(s) unused");
}

TEST(ScriptedPrompts, ScriptedAnswersAndBoxesAreRecordedInOrder) {
    ScriptedPrompts prompts;
    prompts.answer(45);
    prompts.answer(ScriptedPrompts::Cancel{});
    prompts.warning(nullptr, QStringLiteral("Предупреждение"), QStringLiteral("Внимание"));
    EXPECT_EQ(prompts.ask_integer(nullptr, QStringLiteral("Контролно време"),
                                  QStringLiteral("Минути:"), 60, 1, 180),
              45);
    EXPECT_FALSE(prompts.ask_text(nullptr, QStringLiteral("Име"), QStringLiteral("Въведете:")));
    ASSERT_EQ(prompts.calls().size(), 3u);
    const ScriptedPrompts::Call& asked = prompts.calls()[1];
    EXPECT_EQ(asked.value, 60);
    EXPECT_EQ(asked.minimum, 1);
    EXPECT_EQ(asked.maximum, 180);
    EXPECT_EQ(prompts.summary(),
              (QStringList{"warning: Предупреждение / Внимание",
                           "integer: Контролно време / Минути:", "text: Име / Въведете:"}));
}

} // namespace
} // namespace tarvik
