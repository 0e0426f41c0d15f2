#include "app/toolkit_translation.h"
#include "base/console.h"
#include "config.h"
#include "gui/common/prompts.h"
#include "support/printers.h"
#include "support/temp_folder.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTranslator>
#include <gtest/gtest.h>
#include <memory>

namespace tarvik {
namespace {

const QString kToolkitFolder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);

// Removes the translator it is given when the test ends, so the other tests read the toolkit's
// English again.
struct TranslatorRemover {
    void operator()(QTranslator* translator) const {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
};
using InstalledTranslator = std::unique_ptr<QTranslator, TranslatorRemover>;

// The first shown top-level widget of the kind, or nothing.
template <class Widget> Widget* shown_top_level() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<Widget*>(widget); found != nullptr && found->isVisible()) {
            return found;
        }
    }
    return nullptr;
}

QString without_mnemonic(QString text) {
    return text.remove(QLatin1Char('&'));
}

QStringList button_texts(const QWidget* holder) {
    QStringList texts;
    for (const QAbstractButton* button : holder->findChildren<QAbstractButton*>()) {
        if (button->isVisible() && !button->text().isEmpty()) {
            texts << without_mnemonic(button->text());
        }
    }
    return texts;
}

// What a question of the real prompts shows, read while it waits for its answer.
QStringList question_buttons() {
    QStringList texts;
    QTimer::singleShot(0, [&texts] {
        auto* box = shown_top_level<QMessageBox>();
        ASSERT_NE(box, nullptr);
        texts = button_texts(box);
        box->button(QMessageBox::No)->click();
    });
    WidgetPrompts prompts;
    EXPECT_FALSE(prompts.ask_yes_no(nullptr, "Потвърждение", "Да се изтрие ли?"));
    texts.sort();
    return texts;
}

TEST(ToolkitTranslation, OnWindowsTheFileBesideTheExecutableComesFirst) {
    struct Case {
        const char* system;
        QStringList folders;
    };
    const Case cases[] = {{"windows", {"C:/Tarvik", kToolkitFolder}}, {"linux", {kToolkitFolder}}};
    for (const Case& c : cases) {
        EXPECT_EQ(toolkit_translation_folders(c.system, "C:/Tarvik"), c.folders) << c.system;
    }
}

TEST(ToolkitTranslation, WithoutTheFileTheToolkitStaysEnglishAndSaysSoOnce) {
    const test::TempFolder empty;
    ConsoleCapture console;
    EXPECT_EQ(install_toolkit_translation(*qApp, {path_to_qstring(empty.path())}), nullptr);
    ASSERT_EQ(console.lines().size(), 1);
    EXPECT_TRUE(console.lines()[0].contains("qtbase_bg.qm")) << console.lines()[0].toStdString();
    EXPECT_EQ(question_buttons(), (QStringList{"No", "Yes"}));
}

TEST(ToolkitTranslation, QuestionsAndSaveDialogsReadBulgarian) {
    const test::TempFolder empty;
    ConsoleCapture console;
    const InstalledTranslator translator(
        install_toolkit_translation(*qApp, {path_to_qstring(empty.path()), kToolkitFolder}));
    ASSERT_NE(translator, nullptr)
        << "qt6-translations-l10n installs " << kToolkitFolder.toStdString();
    EXPECT_TRUE(console.lines().isEmpty());

    EXPECT_EQ(question_buttons(), (QStringList{"Да", "Не"}));

    QStringList buttons;
    QStringList labels;
    QTimer::singleShot(0, [&] {
        auto* dialog = shown_top_level<QFileDialog>();
        ASSERT_NE(dialog, nullptr);
        auto* box = dialog->findChild<QDialogButtonBox*>();
        ASSERT_NE(box, nullptr);
        buttons = button_texts(box);
        for (const QLabel* label : dialog->findChildren<QLabel*>()) {
            labels << without_mnemonic(label->text());
        }
        dialog->reject();
    });
    WidgetPrompts prompts;
    EXPECT_EQ(prompts.save_file(nullptr, "Запази класиране", empty.path(), "класиране.txt", ".txt",
                                {{"Текстови файлове", "*.txt"}}),
              std::nullopt);
    EXPECT_EQ(buttons, (QStringList{"Запазване", "Отказ"}));
    EXPECT_TRUE(labels.contains("Име на файла:")) << labels.join(" | ").toStdString();
}

} // namespace
} // namespace tarvik
