#include "app/table_size_controller.h"
#include "base/console.h"
#include "config.h"
#include "prompts_script.h"
#include "support/file_size_limit.h"
#include "support/printers.h"
#include "support/temp_folder.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWidget>
#include <filesystem>
#include <gtest/gtest.h>
#include <ostream>
#include <vector>

namespace tarvik {
namespace {

using test::ScriptedPrompts;

class TableSizeControllerTest : public ::testing::Test {
protected:
    TableSizeControllerTest() { window.resize(1000, 600); }

    std::filesystem::path config_path() const { return folder / "table_config.json"; }

    void write_config(const QByteArray& text) const {
        std::filesystem::create_directories(folder.path());
        QFile file(path_to_qstring(config_path()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    QByteArray read_config() const {
        QFile file(path_to_qstring(config_path()));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    test::TempFolder folder;
    QWidget window;
    ScriptedPrompts prompts;
};

TEST_F(TableSizeControllerTest, SavesTheSpecifiedLayoutExactly) {
    TableSizeController controller(&window, folder.path(), prompts);
    ASSERT_FALSE(controller.save_config());
    EXPECT_EQ(read_config(), QByteArray("{\n"
                                        "  \"table_height\": 20,\n"
                                        "  \"min_height\": 10,\n"
                                        "  \"max_height\": 40,\n"
                                        "  \"window_size\": {\n"
                                        "    \"width\": 1000,\n"
                                        "    \"height\": 600\n"
                                        "  }\n"
                                        "}"));
    ASSERT_FALSE(controller.save_config(0, QSize()));
    EXPECT_TRUE(read_config().contains("\"table_height\": 20"));
    ASSERT_FALSE(controller.save_config(26, QSize(640, 480)));
    EXPECT_TRUE(read_config().contains("\"table_height\": 26"));
    EXPECT_TRUE(read_config().contains("\"width\": 640"));
}

TEST_F(TableSizeControllerTest, AWriteCutShortKeepsTheEarlierFileWhole) {
    TableSizeController controller(&window, folder.path(), prompts);
    ASSERT_FALSE(controller.save_config(26, QSize(640, 480)));
    const QByteArray earlier = read_config();
    ConsoleCapture console;
    std::optional<QString> error;
    {
        const test::FileSizeLimit limit(20);
        error = controller.save_config(30, QSize(800, 600));
    }
    EXPECT_TRUE(error.has_value());
    EXPECT_EQ(read_config(), earlier);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                            std::filesystem::directory_iterator()),
              1);
}

struct LoadCase {
    const char* name;
    QByteArray file;
    int height, minimum, maximum;
    QSize window;
    bool warns;
};

void PrintTo(const LoadCase& param, std::ostream* out) {
    *out << param.name;
}

class TableConfigLoadTest : public TableSizeControllerTest,
                            public ::testing::WithParamInterface<LoadCase> {};

TEST_P(TableConfigLoadTest, TakesWholeNumbersOnly) {
    const LoadCase& param = GetParam();
    write_config(param.file);
    ConsoleCapture console;
    TableSizeController controller(&window, folder.path(), prompts);
    EXPECT_EQ(controller.default_table_height, param.height);
    EXPECT_EQ(controller.min_table_height, param.minimum);
    EXPECT_EQ(controller.max_table_height, param.maximum);
    EXPECT_EQ(window.size(), param.window);
    EXPECT_EQ(console.contains(QStringLiteral(
                  "⚠️ Грешка при зареждане на конфигурация: ")),
              param.warns);
}

INSTANTIATE_TEST_SUITE_P(
    Files, TableConfigLoadTest,
    ::testing::Values(
        LoadCase{"limits_from_file", R"({"table_height": 30, "min_height": 4, "max_height": 60})",
                 30, 4, 60, QSize(1000, 600), false},
        LoadCase{"missing_keys_take_defaults", "{}", 20, 10, 40, QSize(1000, 600), false},
        LoadCase{"window_size_defaults", R"({"window_size": {"width": 900}})", 20, 10, 40,
                 QSize(900, 800), false},
        LoadCase{"empty_window_size_ignored", R"({"window_size": {}})", 20, 10, 40,
                 QSize(1000, 600), false},
        LoadCase{"broken_json", "{\"table_height\": ", 20, 10, 40, QSize(1000, 600), true},
        LoadCase{"not_an_object", "[20]", 20, 10, 40, QSize(1000, 600), true},
        LoadCase{"fraction_refused_later_keys_default",
                 R"({"table_height": 22, "min_height": 4.5, "max_height": 60})", 22, 10, 40,
                 QSize(1000, 600), true},
        LoadCase{"text_refused", R"({"table_height": "24"})", 20, 10, 40, QSize(1000, 600), true},
        LoadCase{"too_large_refused", R"({"table_height": 99999999999})", 20, 10, 40,
                 QSize(1000, 600), true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TableSizeControllerTest, StepsAreRefusedPastTheLimitsWhileAdjustClamps) {
    struct StepCase {
        QByteArray file;
        std::vector<int> steps;
        std::vector<bool> taken;
        int final_height;
    };
    const std::vector<StepCase> cases = {
        {"",
         std::vector<int>(11, 2),
         {true, true, true, true, true, true, true, true, true, true, false},
         40},
        {R"({"table_height": 10})", {-2}, {false}, 10},
        {R"({"table_height": 21})",
         std::vector<int>(10, 2),
         {true, true, true, true, true, true, true, true, true, false},
         39},
        {R"({"table_height": 13})", {-2, -2}, {true, false}, 11},
        {R"({"table_height": 50})", {2, -2}, {false, true}, 48},
    };
    for (const StepCase& step_case : cases) {
        SCOPED_TRACE(step_case.file.toStdString());
        std::filesystem::remove(config_path());
        if (!step_case.file.isEmpty()) {
            write_config(step_case.file);
        }
        TableSizeController controller(&window, folder.path(), prompts);
        std::vector<bool> taken;
        for (int delta : step_case.steps) {
            taken.push_back(controller.step_within_limits(delta));
        }
        EXPECT_EQ(taken, step_case.taken);
        EXPECT_EQ(controller.default_table_height, step_case.final_height);
    }

    write_config(R"({"table_height": 39})");
    TableSizeController controller(&window, folder.path(), prompts);
    QTreeWidget table;
    controller.adjust_table_height(&table, 2);
    EXPECT_EQ(controller.default_table_height, 40);
    controller.adjust_table_height(&table, -100);
    EXPECT_EQ(controller.default_table_height, 10);
}

TEST_F(TableSizeControllerTest, OwnRowSavesWithItsBoxAndReportsAFailedWrite) {
    TableSizeController controller(&window, folder.path(), prompts);
    QWidget frame;
    new QVBoxLayout(&frame);
    QTreeWidget table;
    controller.create_table_controls(&frame, &table);
    ASSERT_NE(controller.size_label, nullptr);
    const auto buttons = frame.findChildren<QPushButton*>();
    auto button = [&](const QString& text) {
        for (QPushButton* candidate : buttons) {
            if (candidate->text() == text) {
                return candidate;
            }
        }
        return static_cast<QPushButton*>(nullptr);
    };
    button(QStringLiteral("+"))->click();
    EXPECT_EQ(controller.size_label->text(), QStringLiteral("22"));
    button(QStringLiteral("Запази"))->click();
    EXPECT_EQ(prompts.summary(),
              QStringList{"information: Информация / Размерът на таблицата (22 реда) е "
                          "запазен.\nРазмерът на прозореца също е запазен."});
    EXPECT_TRUE(read_config().contains("\"table_height\": 22"));

    // A folder in place of the file makes the write fail: the operator is told so.
    prompts.clear();
    std::filesystem::remove(config_path());
    std::filesystem::create_directories(config_path() / "blocker");
    ConsoleCapture console;
    button(QStringLiteral("Запази"))->click();
    ASSERT_EQ(prompts.calls().size(), 1u);
    EXPECT_EQ(prompts.calls().front().kind, ScriptedPrompts::Kind::Error);
    EXPECT_TRUE(console.contains(QStringLiteral(
        "⚠️ Грешка при запазване на конфигурация: ")));
}

} // namespace
} // namespace tarvik
