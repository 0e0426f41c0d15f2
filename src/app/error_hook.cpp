#include "app/error_hook.h"

#include "app/platform_info.h"
#include "base/console.h"
#include "base/error_text.h"
#include "config.h"
#include "gui/common/prompts.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <cstdlib>
#include <cxxabi.h>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <typeinfo>

namespace tarvik {

namespace fs = std::filesystem;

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
            message = error_text(error);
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

void release_hook_prompts() {
    std::lock_guard guard(hook_state().mutex);
    hook_state().prompts = nullptr;
}

} // namespace tarvik
