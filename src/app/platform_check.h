#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace tarvik {

// The check of the serial devices start-up runs on Windows and Linux: it only prints what it
// finds, and nothing that follows depends on it.

struct SerialPortDescription {
    QString device;
    QString description;
    QString hardware_id; // "1a86:7523"
};

// "['a', 'b']", the form in which start-up lists devices.
QString bracketed_list(const QStringList& names);

// The Windows port probe: prints what it finds and returns the first port of a CH340 reader.
std::optional<QString> setup_windows_com_port(const std::vector<SerialPortDescription>& ports);
std::optional<QString> setup_windows_com_port();
// The Linux device and group check, as console lines.
QStringList linux_usb_report(const QStringList& devices, const QStringList& groups);
void setup_linux_usb_permissions();
// The check of the system named (lower case); nothing on a system that is neither.
void run_platform_check(const QString& system);

bool is_admin();

} // namespace tarvik
