#pragma once

#include <QString>
#include <filesystem>
#include <functional>
#include <optional>

namespace tarvik {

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

} // namespace tarvik
