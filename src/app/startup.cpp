#include "app/startup.h"

#include "app/interrupt_watch.h"
#include "app/main_interface.h"
#include "app/main_window.h"
#include "app/table_size_controller.h"
#include "config.h"
#include "gui/guarded.h"
#include "gui/prompts.h"
#include "utils/console.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QIcon>
#include <QScreen>
#include <QSerialPortInfo>
#include <QSysInfo>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <cxxabi.h>
#include <exception>
#include <iostream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <typeinfo>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <glob.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>
#endif

namespace tarvik {

namespace fs = std::filesystem;

PlatformInfo PlatformInfo::current() {
    PlatformInfo platform;
    platform.system = QSysInfo::kernelType().toLower() == QStringLiteral("winnt")
                          ? QStringLiteral("windows")
                          : QSysInfo::kernelType().toLower();
    platform.environment = [](const char* name) -> std::optional<QString> {
        if (!qEnvironmentVariableIsSet(name)) {
            return std::nullopt;
        }
        return qEnvironmentVariable(name);
    };
    platform.home = qstring_to_path(QDir::homePath());
    platform.working_folder = fs::current_path();
    return platform;
}

fs::path user_folder_for(const PlatformInfo& platform) {
    if (platform.system == QStringLiteral("windows")) {
        const std::optional<QString> appdata =
            platform.environment ? platform.environment("APPDATA") : std::nullopt;
        if (appdata && !appdata->isEmpty()) {
            return qstring_to_path(*appdata) / "Tarvik";
        }
        return platform.working_folder / "Tarvik";
    }
    if (platform.system == QStringLiteral("linux")) {
        return platform.home / ".config" / "tarvik";
    }
    return platform.working_folder / "app_data";
}

fs::path setup_application_paths(const PlatformInfo& platform) {
    const fs::path folder = user_folder_for(platform);
    fs::create_directories(folder);
    return folder;
}

QString bracketed_list(const QStringList& names) {
    QStringList quoted;
    for (const QString& name : names) {
        quoted.append(QStringLiteral("'%1'").arg(name));
    }
    return QStringLiteral("[%1]").arg(quoted.join(QStringLiteral(", ")));
}

std::optional<QString> setup_windows_com_port(const std::vector<SerialPortDescription>& ports) {
    Console::print(QStringLiteral("🔧 Проверка на COM портове в Windows..."));
    if (ports.empty()) {
        Console::print(QStringLiteral("⚠️ Няма намерени COM портове"));
        return std::nullopt;
    }
    QStringList names;
    for (const SerialPortDescription& port : ports) {
        names.append(port.device);
    }
    Console::print(QStringLiteral("✅ Намерени COM портове: %1").arg(bracketed_list(names)));
    for (const SerialPortDescription& port : ports) {
        if (port.description.contains(QStringLiteral("CH340")) ||
            port.hardware_id.contains(QStringLiteral("1a86:7523"))) {
            Console::print(QStringLiteral("✅ Намерен RFID четец на %1").arg(port.device));
            return port.device;
        }
    }
    return std::nullopt;
}

std::optional<QString> setup_windows_com_port() {
    try {
        std::vector<SerialPortDescription> ports;
        for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
            QString id;
            if (info.hasVendorIdentifier() && info.hasProductIdentifier()) {
                id = QStringLiteral("%1:%2")
                         .arg(info.vendorIdentifier(), 4, 16, QLatin1Char('0'))
                         .arg(info.productIdentifier(), 4, 16, QLatin1Char('0'));
            }
            ports.push_back({info.portName(), info.description(), id});
        }
        return setup_windows_com_port(ports);
    } catch (const std::exception& error) {
        Console::print(
            QStringLiteral(
                "⚠️ Грешка при проверка на COM портове: %1")
                .arg(QString::fromUtf8(error.what())));
        return std::nullopt;
    }
}

QStringList linux_usb_report(const QStringList& devices, const QStringList& groups) {
    if (devices.isEmpty()) {
        return {QStringLiteral("⚠️ Няма намерени USB устройства")};
    }
    QStringList lines{QStringLiteral("✅ Намерени устройства: %1").arg(bracketed_list(devices))};
    if (!groups.contains(QStringLiteral("dialout"))) {
        lines.append(
            QStringLiteral("⚠️ Потребителят не е в група dialout"));
        lines.append(QStringLiteral("   Изпълнете: sudo usermod -a -G dialout $USER"));
        lines.append(QStringLiteral("   След това излезте и влезте отново"));
    }
    return lines;
}

namespace {

#ifndef _WIN32
QStringList glob_paths(const char* pattern) {
    QStringList paths;
    glob_t found{};
    if (glob(pattern, 0, nullptr, &found) == 0) {
        for (size_t i = 0; i < found.gl_pathc; ++i) {
            paths.append(QString::fromLocal8Bit(found.gl_pathv[i]));
        }
    }
    globfree(&found);
    return paths;
}

QStringList user_groups() {
    QStringList groups;
    const passwd* user = getpwuid(getuid());
    const QByteArray name = user != nullptr ? QByteArray(user->pw_name) : QByteArray();
    setgrent();
    while (const group* entry = getgrent()) {
        for (char** member = entry->gr_mem; member != nullptr && *member != nullptr; ++member) {
            if (name == *member) {
                groups.append(QString::fromLocal8Bit(entry->gr_name));
            }
        }
    }
    endgrent();
    if (const group* own = getgrgid(getgid())) {
        groups.append(QString::fromLocal8Bit(own->gr_name));
    }
    return groups;
}
#endif

} // namespace

void setup_linux_usb_permissions() {
#ifndef _WIN32
    try {
        const QStringList devices = glob_paths("/dev/ttyUSB*") + glob_paths("/dev/ttyACM*");
        const QStringList groups = devices.isEmpty() ? QStringList() : user_groups();
        for (const QString& line : linux_usb_report(devices, groups)) {
            Console::print(line);
        }
    } catch (const std::exception& error) {
        Console::print(QStringLiteral("⚠️ Грешка при проверка на USB: %1")
                           .arg(QString::fromUtf8(error.what())));
    }
#endif
}

void run_platform_check(const QString& system) {
    if (system == QStringLiteral("windows")) {
        setup_windows_com_port();
    } else if (system == QStringLiteral("linux")) {
        setup_linux_usb_permissions();
    }
}

double display_scale_for(QSize screen) {
    if (screen.width() >= 2560 || screen.height() >= 1440) {
        return 2.0;
    }
    if (screen.width() >= 1920 || screen.height() >= 1080) {
        return 1.5;
    }
    return 1.0;
}

double setup_display_scaling() {
    try {
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (screen == nullptr) {
            throw std::runtime_error("няма екран");
        }
        const QSize size = screen->size();
        const double scale = display_scale_for(size);
        Console::print(QStringLiteral("📺 Екран: %1x%2, мащаб: %3")
                           .arg(size.width())
                           .arg(size.height())
                           .arg(scale, 0, 'f', 1));
        return scale;
    } catch (const std::exception& error) {
        Console::print(
            QStringLiteral("⚠️ Грешка при настройка на мащаб: %1")
                .arg(QString::fromUtf8(error.what())));
        return 1.0;
    }
}

std::optional<FontChoice> choose_font_family(const QStringList& families) {
    for (const char* name : {"Arial", "Helvetica", "Liberation Sans", "DejaVu Sans", "FreeSans"}) {
        const QString family = QString::fromLatin1(name);
        if (!families.contains(family)) {
            continue;
        }
        if (family == QStringLiteral("Liberation Sans")) {
            // Recorded under the short name, but the widgets need the family that exists.
            Console::print(QStringLiteral("✅ Намерен шрифт: Liberation (от Liberation Sans)"));
            return FontChoice{QStringLiteral("Liberation"), family};
        }
        Console::print(QStringLiteral("✅ Намерен шрифт: %1").arg(family));
        return FontChoice{family, family};
    }
    Console::print(
        QStringLiteral("⚠️ Използва се шрифт по подразбиране"));
    return std::nullopt;
}

QString setup_cyrillic_fonts(QWidget*) {
    try {
        Console::print(QStringLiteral("🖥️ Операционна система: %1")
                           .arg(PlatformInfo::current().system));
        const std::optional<FontChoice> choice = choose_font_family(QFontDatabase::families());
        QFont font = QApplication::font();
        if (choice) {
            font.setFamily(choice->applied);
        }
        font.setPointSize(9);
        QApplication::setFont(font);
        for (const char* kind : {"QLabel", "QPushButton", "QLineEdit", "QComboBox", "QListWidget",
                                 "QListView", "QMenu"}) {
            QApplication::setFont(font, kind);
        }
        QFont table_font = font;
        table_font.setPointSize(8);
        for (const char* kind : {"QTreeView", "QTreeWidget", "QTableView", "QTableWidget"}) {
            QApplication::setFont(table_font, kind);
        }
        return choice ? choice->family : font.family();
    } catch (const std::exception& error) {
        Console::print(
            QStringLiteral(
                "⚠️ Грешка при настройка на шрифтове: %1")
                .arg(QString::fromUtf8(error.what())));
        return QApplication::font().family();
    }
}

void setup_button_looks(const QString& family) {
    // The group-title rule leaves room for the emoji the titles lead with: Qt measures a title
    // narrower than its emoji draws and would cut off its last letters.
    qApp->setStyleSheet(QStringLiteral(R"(
QPushButton { font-family: "%1"; font-size: 9pt; padding: 4px; }
QPushButton[look="large"] { font-family: "Arial"; font-size: 11pt; padding: 6px; }
QPushButton[look="small"] { font-family: "Arial"; font-size: 8pt; padding: 2px; }
QPushButton[look="resize"] { font-family: "Arial"; font-size: 8pt; padding: 2px; }
QGroupBox::title { padding-right: 12px; }
)")
                            .arg(family));
}

fs::path resource_path(const fs::path& relative) {
    const fs::path beside_program = qstring_to_path(QCoreApplication::applicationDirPath());
    std::error_code ignored;
    if (!beside_program.empty() && fs::exists(beside_program / relative, ignored)) {
        return beside_program / relative;
    }
    return fs::current_path(ignored) / relative;
}

void setup_icon(QWidget* root) {
    try {
        const fs::path path = resource_path("tarvik.ico");
        if (!fs::exists(path)) {
            return;
        }
        const QIcon icon(path_to_qstring(path));
        if (icon.isNull()) {
            return;
        }
        QApplication::setWindowIcon(icon);
        if (root != nullptr) {
            root->setWindowIcon(icon);
        }
        Console::print(QStringLiteral("✅ Икона заредена: %1").arg(path_to_qstring(path)));
    } catch (...) {
        // A missing or broken icon leaves the default one.
    }
}

bool is_admin() {
#ifdef _WIN32
    SID_IDENTIFIER_AUTHORITY authority = SECURITY_NT_AUTHORITY;
    PSID administrators = nullptr;
    if (!AllocateAndInitializeSid(&authority, 2, SECURITY_BUILTIN_DOMAIN_RID,
                                  DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0, &administrators)) {
        return false;
    }
    BOOL member = FALSE;
    const bool asked = CheckTokenMembership(nullptr, administrators, &member) != 0;
    FreeSid(administrators);
    return asked && member != FALSE;
#else
    // Administrator rights are a Windows notion; elsewhere the question has no answer.
    return false;
#endif
}

QString error_kind(const std::exception& error) {
    const char* mangled = typeid(error).name();
    int status = 0;
    char* readable = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    const QString kind = QString::fromLatin1(status == 0 && readable ? readable : mangled);
    std::free(readable);
    return kind;
}

namespace {

struct HookState {
    std::mutex mutex;
    std::optional<PlatformInfo> platform;
    Prompts* prompts = nullptr;
};

HookState& hook_state() {
    static HookState state;
    return state;
}

void append_error_block(const fs::path& log, const QString& report) {
    QFile file(path_to_qstring(log));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        return;
    }
    const QString block = QStringLiteral("\n") + QString(50, QLatin1Char('=')) +
                          QStringLiteral("\nГрешка: ") + report + QStringLiteral("\n");
    file.write(block.toUtf8());
}

bool on_ui_thread() {
    return QCoreApplication::instance() != nullptr &&
           QThread::currentThread() == QCoreApplication::instance()->thread();
}

[[noreturn]] void terminate_through_hook() {
    QString kind = QStringLiteral("unknown");
    QString message = QStringLiteral("неизвестна грешка");
    if (const std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& error) {
            kind = error_kind(error);
            message = QString::fromUtf8(error.what());
        } catch (...) {
        }
    }
    show_exception(kind, message, QString());
    std::abort();
}

} // namespace

void show_exception(const QString& kind, const QString& error, const QString& trace) {
    std::optional<PlatformInfo> platform;
    Prompts* prompts = nullptr;
    {
        std::lock_guard guard(hook_state().mutex);
        platform = hook_state().platform;
        prompts = hook_state().prompts;
    }
    QString log_name = QStringLiteral("error.log");
    try {
        const fs::path folder =
            setup_application_paths(platform ? *platform : PlatformInfo::current());
        const fs::path log = folder / "error.log";
        log_name = path_to_qstring(log);
        QString report = trace;
        if (!report.isEmpty() && !report.endsWith(QLatin1Char('\n'))) {
            report += QLatin1Char('\n');
        }
        report += QStringLiteral("%1: %2\n").arg(kind, error);
        append_error_block(log, report);
    } catch (...) {
        // The hook must never fail itself; the box below still tells the operator.
    }
    try {
        if (prompts == nullptr || !on_ui_thread()) {
            throw std::runtime_error("no box here");
        }
        prompts->error(nullptr, QStringLiteral("Грешка в приложението"),
                       QStringLiteral("Възникна неочаквана грешка:\n\n%1\n\nГрешката е записана "
                                      "във файл: %2")
                           .arg(error, log_name));
    } catch (...) {
        Console::print(QStringLiteral("КРИТИЧНА ГРЕШКА: %1").arg(error));
    }
}

void setup_exception_handling(const PlatformInfo& platform, Prompts& prompts) {
    {
        std::lock_guard guard(hook_state().mutex);
        hook_state().platform = platform;
        hook_state().prompts = &prompts;
    }
    std::set_terminate(terminate_through_hook);
}

} // namespace tarvik

namespace tarvik {

namespace {

void release_hook_prompts() {
    std::lock_guard guard(hook_state().mutex);
    hook_state().prompts = nullptr;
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
        show_exception(error_kind(inner), QString::fromUtf8(inner.what()), QString());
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

    TableSizeController controller(nullptr, &window, user_folder, prompts);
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
        code = report_startup_failure(*options.prompts, error_kind(error),
                                      QString::fromUtf8(error.what()));
    } catch (...) {
        code = report_startup_failure(*options.prompts, QStringLiteral("unknown"),
                                      QStringLiteral("неизвестна грешка"));
    }
    release_hook_prompts();
    return code;
}

} // namespace tarvik
