#pragma once

#include "app/platform_info.h"

#include <filesystem>
#include <map>
#include <string>

namespace tarvik::test {

// A machine of the system named, its home and working folders under `root`, with only the
// environment given.
inline PlatformInfo platform_of(const QString& system, const std::filesystem::path& root,
                                std::map<std::string, QString> environment = {}) {
    PlatformInfo platform;
    platform.system = system;
    platform.environment = [environment](const char* name) -> std::optional<QString> {
        const auto found = environment.find(name);
        if (found == environment.end()) {
            return std::nullopt;
        }
        return found->second;
    };
    platform.home = root / "home";
    platform.working_folder = root / "work";
    return platform;
}

} // namespace tarvik::test
