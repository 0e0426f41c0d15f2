#include "app/platform_info.h"

#include "config.h"

#include <QDir>
#include <QSysInfo>
#include <QtGlobal>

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

} // namespace tarvik
