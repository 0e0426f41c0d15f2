#include "app/startup.h"

#include "app/error_hook.h"
#include "app/interrupt_watch.h"
#include "app/look.h"
#include "app/main_interface.h"
#include "app/main_window.h"
#include "app/platform_check.h"
#include "app/table_size_controller.h"
#include "base/console.h"
#include "base/error_text.h"
#include "config.h"
#include "gui/common/guarded.h"
#include "gui/common/prompts.h"
#include "utils/file_utils.h"

#include <QApplication>
#include <QTimer>
#include <exception>
#include <iostream>
#include <memory>
#include <string>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace tarvik {

namespace fs = std::filesystem;

namespace {

void wait_for_enter() {
    Console::print(QStringLiteral("Натиснете Enter за изход..."));
    // Tests and CI have no terminal on standard input: nothing could ever press Enter there.
#ifdef _WIN32
    const bool terminal = _isatty(_fileno(stdin)) != 0;
#else
    const bool terminal = isatty(STDIN_FILENO) != 0;
#endif
    if (terminal) {
        std::string ignored;
        std::getline(std::cin, ignored);
    }
}

int report_startup_failure(Prompts& prompts, const QString& kind, const QString& message) {
    try {
        Console::print(QStringLiteral("Критична грешка при стартиране: %1").arg(message));
        Console::print(QStringLiteral("%1: %2").arg(kind, message));
        try {
            prompts.error(nullptr, QStringLiteral("Критична грешка"),
                          QStringLiteral("Приложението не може да стартира:\n\n%1\n\nМоля, "
                                         "проверете дали всички необходими файлове са налице.")
                              .arg(message));
        } catch (...) {
            wait_for_enter();
        }
    } catch (const std::exception& inner) {
        show_exception(error_kind(inner), error_text(inner), QString());
    } catch (...) {
        show_exception(QStringLiteral("unknown"), QStringLiteral("неизвестна грешка"), QString());
    }
    return 1;
}

void save_on_close(RFIDMainInterface& app, TableSizeController& controller) {
    try {
        if (app.treeview != nullptr) {
            controller.save_table_height(app.treeview);
        } else {
            controller.save_config();
        }
    } catch (...) {
        // Closing never fails on the preferences.
    }
}

int run_startup_steps(const StartupOptions& options) {
    // The data and export folders are checked before anything else, as when the program's
    // components load; a folder that cannot be made is reported and the start goes on.
    FileUtils::check_folders_at_load(*options.config);

    Prompts& prompts = *options.prompts;
    setup_exception_handling(options.platform, prompts);

    const fs::path user_folder = setup_application_paths(options.platform);
    Console::print(QStringLiteral("📁 Директория за данни: %1").arg(path_to_qstring(user_folder)));

    run_platform_check(options.platform.system);
    const double scale = setup_display_scaling();

    MainWindow window;
    window.setWindowTitle(QStringLiteral("Tarvik за управление"));
    window.setMinimumSize(static_cast<int>(900 * scale), static_cast<int>(550 * scale));

    const QString family = setup_cyrillic_fonts(&window);
    setup_button_looks(QApplication::font().family());
    setup_icon(&window);

    TableSizeController controller(&window, user_folder, prompts);
    auto app =
        std::make_unique<RFIDMainInterface>(&window, *options.config, prompts, options.screens);
    app->selected_font = family;
    app->app_data_dir = user_folder;
    app->scaling = scale;
    app->attach_table_controller(&controller);
    window.set_close_handler([&app, &controller] { save_on_close(*app, controller); });

    Console::print(QStringLiteral("✅ Tarvik стартира успешно"));
    Console::print(QStringLiteral("📏 Текущ мащаб: %1").arg(scale, 0, 'f', 1));
    Console::print(
        QStringLiteral("📏 Размер на таблицата: %1 реда").arg(controller.default_table_height));

    // Ctrl+C on the console while the window is open reaches the global hook and ends the run.
    int code = 0;
    const InterruptWatch interrupt_watch([&code] {
        show_exception(QStringLiteral("KeyboardInterrupt"), QString(), QString());
        code = 1;
        QApplication::exit(1);
    });

    window.show();
    if (options.on_running) {
        QTimer::singleShot(0, &window, [&options, &app, &window] {
            guarded([&] { options.on_running(*app, window); })();
        });
    }
    QApplication::exec();
    // The reading thread ends before the object, its screens, the reader and the store go.
    app.reset();
    return code;
}

} // namespace

int run_application(const StartupOptions& options) {
    int code = 1;
    try {
        code = run_startup_steps(options);
    } catch (const std::exception& error) {
        code = report_startup_failure(*options.prompts, error_kind(error), error_text(error));
    } catch (...) {
        code = report_startup_failure(*options.prompts, QStringLiteral("unknown"),
                                      QStringLiteral("неизвестна грешка"));
    }
    release_hook_prompts();
    return code;
}

} // namespace tarvik
