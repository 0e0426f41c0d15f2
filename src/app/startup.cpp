#include "app/startup.h"

#include "app/error_hook.h"
#include "app/interrupt_watch.h"
#include "app/look.h"
#include "app/main_interface.h"
#include "app/main_window.h"
#include "app/platform_check.h"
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
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>
#include <QTimer>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace tarvik {

namespace fs = std::filesystem;

namespace {

QString native(const fs::path& path) {
    return QDir::toNativeSeparators(path_to_qstring(path));
}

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

// Why a folder could not be made, in the operator's words where the cause is a common one.
QString folder_problem(const std::error_code& code) {
    if (code == std::errc::not_a_directory || code == std::errc::file_exists) {
        return QStringLiteral("на мястото на папка има файл");
    }
    if (code == std::errc::permission_denied || code == std::errc::operation_not_permitted ||
        code == std::errc::read_only_file_system) {
        return QStringLiteral("няма права за запис");
    }
    if (code == std::errc::no_space_on_device) {
        return QStringLiteral("дискът е пълен");
    }
    return QString::fromLocal8Bit(code.message().c_str());
}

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
                                     .arg(native(error.path1()), folder_problem(error.code()))
                                     .toStdString());
    }
}

// Why nothing can be made or removed in the folder, or no error when it can.
std::error_code write_check(const fs::path& folder) {
    const fs::path probe = folder / ".tarvik.write_check";
    std::error_code code;
    fs::remove(probe, code);
    if (!code) {
        fs::create_directory(probe, code);
    }
    if (!code) {
        fs::remove(probe, code);
    }
    return code;
}

QString write_problem(const std::error_code& code) {
    if (code == std::errc::read_only_file_system) {
        return QStringLiteral("папката е само за четене");
    }
    if (code == std::errc::permission_denied || code == std::errc::operation_not_permitted) {
        return QStringLiteral("няма права за запис в папката");
    }
    return folder_problem(code);
}

// A start that cannot go on, said in a box of its own; the start ends with 1.
void refuse_start(Prompts& prompts, const QString& text) {
    Console::print(QStringLiteral("❌ %1").arg(text));
    try {
        prompts.error(nullptr, kErrorTitle, text);
    } catch (...) {
        wait_for_enter();
    }
}

const QString kRunningElsewhere = QStringLiteral("Програмата вече работи с тази папка с данни.");

// The owner of a refused lock runs on another computer (the data folder on a USB stick or a
// shared folder): the toolkit cannot test a process there, and the lock never goes stale by
// age, so only the operator can tell it was left by a crash. True when the lock is ours.
bool take_over_after_question(QLockFile& lock, const QString& host, const QDateTime& since,
                              Prompts& prompts) {
    const QString question =
        QStringLiteral("Папката с данни е заета от програмата на компютъра %1 от %2. Ако там "
                       "програмата не работи, продължете. Продължаване?")
            .arg(host, since.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")));
    if (!prompts.ask_yes_no(nullptr, kConfirmTitle, question)) {
        Console::print(
            QStringLiteral("❌ Папката с данни е заета от програмата на компютъра %1.").arg(host));
        return false;
    }
    if (lock.removeStaleLockFile() && lock.tryLock(0)) {
        Console::print(
            QStringLiteral("🔓 Заключването на папката с данни от компютъра %1 е поето.").arg(host));
        return true;
    }
    refuse_start(prompts, kRunningElsewhere);
    return false;
}

// Held for the whole run: two copies on one folder would spoil each other's data (a restore by
// one leaves the other writing to a replaced file). A lock whose process is gone, as after a
// crash on this computer, is taken over; one held on another computer only after a question.
// QLockFile tells a live owner by its process id and its executable's name, which is why the
// program keeps the toolkit's default application name. Nothing when the start must end (the
// operator has been told why).
std::unique_ptr<QLockFile> lock_data_folder(const Config& config, Prompts& prompts) {
    const fs::path path = config.DATA_DIR / "tarvik.lock";
    auto lock = std::make_unique<QLockFile>(path_to_qstring(path));
    // However long this copy runs, its lock never counts as stale by age.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        return lock;
    }
    // A crashed copy's lock that cannot be removed is refused like a live one: the folder's
    // fault is what the operator must hear.
    if (const std::error_code code = write_check(config.DATA_DIR)) {
        refuse_start(prompts,
                     QStringLiteral("Програмата не може да работи с папката с данни %1: %2")
                         .arg(native(config.DATA_DIR), write_problem(code)));
        return nullptr;
    }
    if (lock->error() != QLockFile::LockFailedError) {
        throw std::runtime_error(QStringLiteral("файлът %1 не може да бъде създаден: "
                                                "неизвестна грешка")
                                     .arg(native(path))
                                     .toStdString());
    }
    qint64 pid = 0;
    QString host;
    QString application;
    if (lock->getLockInfo(&pid, &host, &application) && !host.isEmpty() &&
        host != QSysInfo::machineHostName()) {
        const QDateTime since = QFileInfo(path_to_qstring(path)).lastModified();
        return take_over_after_question(*lock, host, since, prompts) ? std::move(lock) : nullptr;
    }
    refuse_start(prompts, kRunningElsewhere);
    return nullptr;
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
        .arg(native(folder), problem);
}

const QString kRestoreChoice = QStringLiteral("Възстановяване от архив…");
const QString kExitChoice = QStringLiteral("Изход");

// The one remedy the program has for a database it cannot read. True to go on with it.
bool restore_chosen(Prompts& prompts, const DatabaseError& problem) {
    Console::print(
        QStringLiteral("❌ Базата данни не може да бъде прочетена: %1").arg(problem.text()));
    const QString text = QStringLiteral("Базата данни не може да бъде прочетена: %1\n\nФайл: %2\n\n"
                                        "Можете да я възстановите от архивно копие.")
                             .arg(problem.reason(), native(problem.file()));
    return prompts.error_with_choices(nullptr, kErrorTitle, text, {kRestoreChoice, kExitChoice}) ==
           0;
}

// The restore of the settings page with all its checks, from the archive the operator picks
// and confirms. A refused one is said; the start then checks the database again either way.
void restore_at_start(const Config& config, Prompts& prompts, DatabaseManager* store,
                      const DatabaseError& problem) {
    const auto source = choose_restore_source(prompts, nullptr, config.ARCHIVES_DIR);
    if (!source) {
        return;
    }
    // A file that cannot even be opened cannot be written into either.
    const WriteResult result =
        store != nullptr ? store->restore_from(*source) : WriteResult::failure(problem.reason());
    if (!result) {
        report_failure(prompts, nullptr,
                       QStringLiteral("Грешка при възстановяване: %1").arg(result.error));
        return;
    }
    Console::print(QStringLiteral("✅ Базата данни е възстановена от %1").arg(native(*source)));
}

// The store, opened and checked whole before any screen shows a table of it; after a restore it
// is opened again as at any start. Nothing when the operator chose to end the start.
std::unique_ptr<DatabaseManager> open_readable_store(const Config& config, Prompts& prompts) {
    for (;;) {
        std::unique_ptr<DatabaseManager> store;
        std::optional<DatabaseError> problem;
        try {
            store = std::make_unique<DatabaseManager>(config);
            problem = store->check_readable();
        } catch (const DatabaseError& error) {
            problem = error;
        }
        if (!problem) {
            return store;
        }
        if (!restore_chosen(prompts, *problem)) {
            return nullptr;
        }
        restore_at_start(config, prompts, store.get(), *problem);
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
    std::optional<Config> made_config;
    const Config& config = load_config(options, made_config);
    // The data and export folders are checked again, as when the program's components load; a
    // folder that cannot be made then is reported and the start goes on.
    FileUtils::check_folders_at_load(config);
    Prompts& prompts = *options.prompts;
    const std::unique_ptr<QLockFile> data_folder_lock = lock_data_folder(config, prompts);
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
