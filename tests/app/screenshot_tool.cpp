// Starts the program on a given base folder, saves a PNG of each notebook page (and each inner
// page) at every window size the program must work at, and closes it:
//   tarvik_screenshots [--sample] BASE_FOLDER OUTPUT_FOLDER
// Pictures go to OUTPUT_FOLDER/WIDTHxHEIGHT/page-N.png and page-N-M.png (maximised-WIDTHxHEIGHT
// for the window maximised on the screen); OUTPUT_FOLDER/opening-on-screen.png is the screen as
// the window opens on it. With --sample the store is first filled with the
// sample event (300 participants, some with long names and settlements, start groups, check-ins
// giving every status) and a classification is run; the secondary windows (the operating manual, a
// group's edit, add and view windows, a time-detail window, the classification preview) are then
// pictured in OUTPUT_FOLDER/windows/, each on its own and on the whole screen. scripts/screenshots
// runs it under Xvfb with HOME in a temporary folder.

#include "app/main_interface.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "config.h"
#include "gui/common/prompts.h"
#include "gui/common/table_view.h"
#include "gui/screen_factory.h"
#include "sample_event.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QSize>
#include <QTabWidget>
#include <QThread>
#include <cstdio>
#include <vector>

namespace tarvik {
namespace {

// Boxes and dialogs would wait for a click nobody makes: each one is printed instead and
// answered with "no" or cancel.
class PrintedPrompts final : public Prompts {
public:
    void information(QWidget*, const QString& title, const QString& text) override {
        print("information", title, text);
    }
    void warning(QWidget*, const QString& title, const QString& text) override {
        print("warning", title, text);
    }
    void error(QWidget*, const QString& title, const QString& text) override {
        print("error", title, text);
    }
    bool ask_yes_no(QWidget*, const QString& title, const QString& text) override {
        print("question", title, text);
        return false;
    }
    int error_with_choices(QWidget*, const QString& title, const QString& text,
                           const QStringList& buttons) override {
        print("error with choices", title, text);
        return static_cast<int>(buttons.size()) - 1;
    }
    std::optional<QString> ask_text(QWidget*, const QString& title, const QString& label) override {
        print("text", title, label);
        return std::nullopt;
    }
    std::optional<int> ask_integer(QWidget*, const QString& title, const QString& label, int, int,
                                   int) override {
        print("number", title, label);
        return std::nullopt;
    }
    std::optional<std::filesystem::path> open_file(QWidget*, const QString& title,
                                                   const std::filesystem::path&,
                                                   const std::vector<FileType>&) override {
        print("open file", title, {});
        return std::nullopt;
    }
    std::optional<std::filesystem::path> save_file(QWidget*, const QString& title,
                                                   const std::filesystem::path&, const QString&,
                                                   const QString&,
                                                   const std::vector<FileType>&) override {
        print("save file", title, {});
        return std::nullopt;
    }

private:
    static void print(const char* kind, const QString& title, const QString& text) {
        std::fprintf(stderr, "%s: %s / %s\n", kind, qUtf8Printable(title), qUtf8Printable(text));
    }
};

// Lets layouts, deferred calls and painting catch up.
void settle() {
    for (int round = 0; round < 5; ++round) {
        QApplication::processEvents();
        QThread::msleep(40);
    }
}

bool save_picture(const QPixmap& picture, const QString& file) {
    if (!picture.save(file)) {
        std::fprintf(stderr, "could not save %s\n", qUtf8Printable(file));
        return false;
    }
    std::printf("%s\n", qUtf8Printable(file));
    return true;
}

// --- pictures --------------------------------------------------------------------------------

QPushButton* button_on_page(RFIDMainInterface& app, int page, const char* name) {
    return app.notebook->widget(page)->findChild<QPushButton*>(QString::fromLatin1(name));
}

TableView* table_on_page(RFIDMainInterface& app, int page, const char* name) {
    return app.notebook->widget(page)->findChild<TableView*>(QString::fromLatin1(name));
}

// Every page and inner page at the window's present size; false when a picture failed.
bool picture_pages(RFIDMainInterface& app, MainWindow& window, const QString& folder) {
    bool ok = true;
    for (int page = 0; page < app.notebook->count(); ++page) {
        app.notebook->setCurrentIndex(page);
        settle();
        ok = save_picture(window.grab(), QStringLiteral("%1/page-%2.png").arg(folder).arg(page)) &&
             ok;
        for (QTabWidget* inner : app.notebook->widget(page)->findChildren<QTabWidget*>()) {
            for (int tab = 1; tab < inner->count(); ++tab) {
                inner->setCurrentIndex(tab);
                settle();
                ok = save_picture(
                         window.grab(),
                         QStringLiteral("%1/page-%2-%3.png").arg(folder).arg(page).arg(tab)) &&
                     ok;
            }
            inner->setCurrentIndex(0);
        }
    }
    app.notebook->setCurrentIndex(0);
    return ok;
}

QSet<QWidget*> open_windows() {
    QSet<QWidget*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible()) {
            windows.insert(widget);
        }
    }
    return windows;
}

// Presses the button, pictures the window it opens (alone, and on the screen as the operator sees
// it placed) and closes it again.
bool picture_window_of(QPushButton* button, const QString& folder, const QString& name) {
    if (button == nullptr) {
        std::fprintf(stderr, "no button opens the %s window\n", qUtf8Printable(name));
        return false;
    }
    const QSet<QWidget*> before = open_windows();
    button->click();
    settle();
    QSet<QWidget*> opened = open_windows() - before;
    if (opened.size() != 1) {
        std::fprintf(stderr, "the %s window did not open\n", qUtf8Printable(name));
        return false;
    }
    QWidget* opened_window = *opened.begin();
    opened_window->raise();
    opened_window->activateWindow();
    settle();
    bool ok = save_picture(opened_window->grab(), QStringLiteral("%1/%2.png").arg(folder, name));
    if (QScreen* screen = opened_window->screen()) {
        ok = save_picture(screen->grabWindow(0),
                          QStringLiteral("%1/%2-on-screen.png").arg(folder, name)) &&
             ok;
    }
    opened_window->close();
    settle();
    return ok;
}

// The secondary windows, each opened by its button with a row of its table selected first where
// the button needs one.
bool picture_secondary_windows(RFIDMainInterface& app, const QString& folder) {
    struct Opener {
        int page;
        const char* table;
        const char* button;
        const char* picture;
    };
    static const Opener kOpeners[] = {
        {AppInterface::SettingsPageIndex, nullptr, "instructions_button", "instructions"},
        {AppInterface::StartPageIndex, "start_tree", "edit_button", "group-edit"},
        {AppInterface::StartPageIndex, "start_tree", "manual_add_button", "manual-add"},
        {AppInterface::StartPageIndex, "start_tree", "view_button", "group-view"},
        {AppInterface::ClassificationPageIndex, "class_tree", "details_button", "time-detail"},
        {AppInterface::ClassificationPageIndex, nullptr, "view_button", "classification-preview"},
    };
    QDir().mkpath(folder);
    bool ok = true;
    for (const Opener& opener : kOpeners) {
        if (opener.table != nullptr) {
            if (TableView* table = table_on_page(app, opener.page, opener.table)) {
                table->selectRow(0);
            }
        }
        ok = picture_window_of(button_on_page(app, opener.page, opener.button), folder,
                               QString::fromLatin1(opener.picture)) &&
             ok;
    }
    return ok;
}

// The smallest window the program allows, the size it opens at, the window maximised on the
// screen, and a large desktop window.
struct WindowSize {
    QSize size;
    bool maximised = false;
};
const WindowSize kWindowSizes[] = {{{900, 550}}, {{1000, 600}}, {{}, true}, {{1600, 1000}}};

// Sizes the window as asked; without a window manager to maximise it, a maximised window takes
// the screen's available area itself. Returns the folder name of the size.
QString size_window(MainWindow& window, const WindowSize& wanted) {
    if (!wanted.maximised) {
        window.showNormal();
        window.resize(wanted.size);
        settle();
        if (window.size() != wanted.size) {
            std::fprintf(stderr, "the window takes %dx%d, not %dx%d\n", window.width(),
                         window.height(), wanted.size.width(), wanted.size.height());
        }
        return QStringLiteral("%1x%2").arg(window.width()).arg(window.height());
    }
    window.showMaximized();
    settle();
    if (const QScreen* screen = window.screen();
        screen != nullptr && window.frameGeometry() != screen->availableGeometry()) {
        window.setGeometry(screen->availableGeometry());
        settle();
    }
    return QStringLiteral("maximised-%1x%2").arg(window.width()).arg(window.height());
}

} // namespace
} // namespace tarvik

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QStringList arguments = QApplication::arguments().mid(1);
    const bool sample = arguments.removeAll(QStringLiteral("--sample")) > 0;
    if (arguments.size() != 2) {
        std::fprintf(stderr, "usage: %s [--sample] BASE_FOLDER OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const tarvik::Config config(tarvik::qstring_to_path(arguments[0]));
    const QString output = arguments[1];

    tarvik::PrintedPrompts prompts;
    tarvik::StartupOptions options;
    options.platform = tarvik::PlatformInfo::current();
    options.prompts = &prompts;
    options.screens = tarvik::default_screens();
    options.config = &config;
    bool ok = true;
    options.on_running = [&](tarvik::RFIDMainInterface& app, tarvik::MainWindow& window) {
        if (sample) {
            ok = tarvik::test::fill_sample_event(app.db);
            app.refresh_all_data();
            if (QPushButton* run = tarvik::button_on_page(
                    app, tarvik::AppInterface::ClassificationPageIndex, "run_button")) {
                run->click();
            }
            tarvik::settle();
        }
        // The whole screen as the window opens on it, before any size is set.
        if (QScreen* screen = window.screen()) {
            QDir().mkpath(output);
            ok = tarvik::save_picture(screen->grabWindow(0), output + "/opening-on-screen.png") &&
                 ok;
        }
        for (const tarvik::WindowSize& size : tarvik::kWindowSizes) {
            const QString folder = output + QLatin1Char('/') + tarvik::size_window(window, size);
            QDir().mkpath(folder);
            ok = tarvik::picture_pages(app, window, folder) && ok;
        }
        tarvik::size_window(window, tarvik::kWindowSizes[1]);
        tarvik::settle();
        if (sample) {
            ok = tarvik::picture_secondary_windows(app, output + QStringLiteral("/windows")) && ok;
        }
        window.close();
    };
    const int code = tarvik::run_application(options);
    return code == 0 && ok ? 0 : 1;
}
