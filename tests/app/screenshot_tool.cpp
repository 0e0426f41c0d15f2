// Starts the program on a given base folder, saves a PNG of each notebook page and closes it:
//   tarvik_screenshots BASE_FOLDER OUTPUT_FOLDER
// scripts/screenshots runs it under Xvfb with HOME in a temporary folder.

#include "app/main_interface.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "config.h"
#include "gui/prompts.h"
#include "gui/screen_factory.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QPushButton>
#include <QTabWidget>
#include <QThread>
#include <cstdio>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s BASE_FOLDER OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const tarvik::Config config(tarvik::qstring_to_path(QString::fromLocal8Bit(argv[1])));
    const QString output = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(output);

    tarvik::WidgetPrompts prompts;
    tarvik::StartupOptions options;
    options.platform = tarvik::PlatformInfo::current();
    options.prompts = &prompts;
    options.screens = tarvik::default_screens();
    options.config = &config;
    int saved = 0;
    options.on_running = [&](tarvik::RFIDMainInterface& app, tarvik::MainWindow& window) {
        for (int page = 0; page < app.notebook->count(); ++page) {
            app.notebook->setCurrentIndex(page);
            for (int round = 0; round < 5; ++round) {
                QApplication::processEvents();
                QThread::msleep(40);
            }
            const QString file = QStringLiteral("%1/page-%2.png").arg(output).arg(page);
            if (window.grab().save(file)) {
                std::printf("%s\n", qUtf8Printable(file));
                ++saved;
            }
            // A page with a notebook of its own: one more picture per inner page.
            for (QTabWidget* inner : app.notebook->widget(page)->findChildren<QTabWidget*>()) {
                for (int tab = 1; tab < inner->count(); ++tab) {
                    inner->setCurrentIndex(tab);
                    for (int round = 0; round < 5; ++round) {
                        QApplication::processEvents();
                        QThread::msleep(40);
                    }
                    const QString inner_file =
                        QStringLiteral("%1/page-%2-%3.png").arg(output).arg(page).arg(tab);
                    if (window.grab().save(inner_file)) {
                        std::printf("%s\n", qUtf8Printable(inner_file));
                    }
                }
                inner->setCurrentIndex(0);
            }
        }
        // The operating manual opens from the settings page's system page.
        if (auto* manual =
                app.notebook->findChild<QPushButton*>(QStringLiteral("instructions_button"))) {
            manual->click();
            for (int round = 0; round < 5; ++round) {
                QApplication::processEvents();
                QThread::msleep(40);
            }
            for (QDialog* dialog : window.findChildren<QDialog*>()) {
                const QString file = QStringLiteral("%1/manual.png").arg(output);
                if (dialog->isVisible() && dialog->grab().save(file)) {
                    std::printf("%s\n", qUtf8Printable(file));
                }
                dialog->close();
            }
        }
        window.close();
    };
    const int code = tarvik::run_application(options);
    return code == 0 && saved == 5 ? 0 : 1;
}
