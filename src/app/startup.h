#pragma once

#include "gui/screen_factory.h"

#include <QSize>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace tarvik {

class Config;
class MainWindow;
class Prompts;
class RFIDMainInterface;

// What start-up needs to know of the machine it runs on; tests describe another machine.
struct PlatformInfo {
    // The operating system's name in lower case: "windows", "linux", ...
    QString system;
    std::function<std::optional<QString>(const char* name)> environment;
    std::filesystem::path home;
    std::filesystem::path working_folder;

    static PlatformInfo current();
};

// The per-user folder of the platform (not created).
std::filesystem::path user_folder_for(const PlatformInfo& platform);
// Makes the per-user folder (with its parents) and returns it; throws when it cannot be made.
std::filesystem::path setup_application_paths(const PlatformInfo& platform);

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
void run_platform_check(const QString& system);

// 2.0, 1.5 or 1.0 by the screen's size in pixels.
double display_scale_for(QSize screen);
double setup_display_scaling();

struct FontChoice {
    QString family;  // the name start-up reports and records
    QString applied; // the family given to the widgets
};
// The first of Arial, Helvetica, Liberation Sans, DejaVu Sans, FreeSans that is offered, with its
// console line; nothing when none is (the console then says the default font is used).
std::optional<FontChoice> choose_font_family(const QStringList& families);
QString setup_cyrillic_fonts(QWidget* root);
// The default, large, small and resize button looks (buttons carry the property "look").
void setup_button_looks(const QString& family);

std::filesystem::path resource_path(const std::filesystem::path& relative);
void setup_icon(QWidget* root);
bool is_admin();

// The global hook: appends the error's block to error.log in the per-user folder and tells the
// operator. Uses the platform and prompts given to setup_exception_handling.
void show_exception(const QString& kind, const QString& error, const QString& trace);
void setup_exception_handling(const PlatformInfo& platform, Prompts& prompts);

struct StartupOptions {
    PlatformInfo platform;
    Prompts* prompts = nullptr;
    ScreenFactory screens;
    const Config* config = nullptr;
    // Called on the UI thread once the event loop runs (the screenshot tool and tests use it).
    std::function<void(RFIDMainInterface& app, MainWindow& window)> on_running;
};

// The start-up sequence inside the failure guard, then the event loop. Returns the exit code:
// 0 after the window was closed, 1 after a start-up failure.
int run_application(const StartupOptions& options);

// "std::runtime_error" for an exception object.
QString error_kind(const std::exception& error);

} // namespace tarvik
