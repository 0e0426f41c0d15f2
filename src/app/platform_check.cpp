#include "app/platform_check.h"

#include "base/console.h"
#include "base/error_text.h"

#include <QSerialPortInfo>
#include <exception>

#ifdef _WIN32
#include <windows.h>
#else
#include <glob.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>
#endif

namespace tarvik {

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
                .arg(error_text(error)));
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
                           .arg(error_text(error)));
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

} // namespace tarvik
