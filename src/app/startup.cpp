#include "app/startup.h"

#include "app/data_folder_lock.h"
#include "app/error_hook.h"
#include "app/folder_problem.h"
#include "app/interrupt_watch.h"
#include "app/look.h"
#include "app/main_interface.h"
#include "app/main_window.h"
#include "app/platform_check.h"
#include "app/start_refusal.h"
#include "app/store_opening.h"
#include "app/table_size_controller.h"
#include "app/toolkit_translation.h"
#include "base/console.h"
#include "base/error_text.h"
#include "config.h"
#include "database/db_manager.h"
#include "gui/common/guarded.h"
#include "gui/common/prompts.h"
#include "utils/file_utils.h"

#include <QApplication>
#include <QFile>
#include <QLockFile>
#include <QTimer>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

namespace tarvik {

namespace fs = std::filesystem;

namespace {

// The folder tree beside the program; a folder that cannot be made is a start-up failure that
// names the folder.
const Config& load_config(const StartupOptions& options, std::optional<Config>& made) {
    if (options.config != nullptr) {
        return *options.config;
    }
    try {
        return made.emplace(options.base_dir);
    } catch (const fs::filesystem_error& error) {
        throw std::runtime_error(QStringLiteral("папката %1 не може да бъде създадена: %2")
                                     .arg(native_path(error.path1()), folder_problem(error.code()))
                                     .toStdString());
    }
}

// Why the per-user folder cannot keep files, or nothing when it can. It holds only the table
// sizes and the error log, so this never stops the start.
std::optional<QString> user_folder_problem(const PlatformInfo& platform) {
    try {
        const fs::path folder = setup_application_paths(platform);
        QFile probe(path_to_qstring(folder / ".write_check"));
        if (!probe.open(QIODevice::WriteOnly)) {
            return probe.error() == QFileDevice::PermissionsError
                       ? QStringLiteral("няма права за запис")
                       : probe.errorString();
        }
        probe.remove();
        return std::nullopt;
    } catch (const fs::filesystem_error& error) {
        return folder_problem(error.code());
    }
}

QString user_folder_warning(const fs::path& folder, const QString& problem) {
    return QStringLiteral("Папката за потребителски данни %1 не може да се използва (%2): "
                          "размерите на таблиците и дневникът на грешките няма да се запазват.")
        .arg(native_path(folder), problem);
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
    std::optional<Config> made_config;
    const Config& config = load_config(options, made_config);
    // The data and export folders are checked again, as when the program's components load; a
    // folder that cannot be made then is reported and the start goes on.
    FileUtils::check_folders_at_load(config);
    Prompts& prompts = *options.prompts;
    const std::unique_ptr<QLockFile> data_folder_lock = lock_data_folder(config.DATA_DIR, prompts);
    if (!data_folder_lock) {
        return 1;
    }
    DatabaseManager::remove_partial_copies(config);

    setup_exception_handling(options.platform, prompts);

    const fs::path user_folder = user_folder_for(options.platform);
    const std::optional<QString> user_folder_unusable = user_folder_problem(options.platform);
    Console::print(QStringLiteral("📁 Директория за данни: %1").arg(path_to_qstring(user_folder)));
    if (user_folder_unusable) {
        Console::print(QStringLiteral("⚠️ %1")
                           .arg(user_folder_warning(user_folder, *user_folder_unusable)));
    }

    run_platform_check(options.platform.system);
    const double scale = setup_display_scaling();

    MainWindow window;
    window.setWindowTitle(QStringLiteral("Tarvik за управление"));
    window.setMinimumSize(static_cast<int>(900 * scale), static_cast<int>(550 * scale));

    const QString family = setup_cyrillic_fonts(&window);
    setup_button_looks(QApplication::font().family());
    setup_icon(&window);

    TableSizeController controller(&window, user_folder, prompts);
    // Declared before the application object, which uses it until it is gone.
    const std::unique_ptr<DatabaseManager> store = open_readable_store(config, prompts);
    if (!store) {
        return 1;
    }
    auto app =
        std::make_unique<RFIDMainInterface>(&window, config, prompts, options.screens, store.get());
    app->selected_font = family;
    app->app_data_dir = user_folder;
    app->scaling = scale;
    app->attach_table_controller(&controller);
    window.set_close_handler([&app, &controller, &user_folder_unusable] {
        // An unusable folder has been said once already; the close does not say it again.
        if (!user_folder_unusable) {
            save_on_close(*app, controller);
        }
    });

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
    if (user_folder_unusable) {
        prompts.warning(&window, kWarningTitle,
                        user_folder_warning(user_folder, *user_folder_unusable));
    }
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
    // Before the first box: standard buttons and file dialogs read Bulgarian.
    const ToolkitTranslation translation(options.platform.system);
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
