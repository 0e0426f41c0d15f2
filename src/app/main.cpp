#include "app/startup.h"
#include "app/toolkit_translation.h"
#include "config.h"
#include "gui/common/prompts.h"
#include "gui/screen_factory.h"

#include <QApplication>
#include <cstdio>
#include <exception>
#include <optional>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    tarvik::install_toolkit_translation(application);
    // The folder tree beside the program comes before the failure guard: without it there is
    // nothing to show a window for.
    std::optional<tarvik::Config> config;
    try {
        config.emplace(tarvik::Config::get_base_path());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    tarvik::WidgetPrompts prompts;
    tarvik::StartupOptions options;
    options.platform = tarvik::PlatformInfo::current();
    options.prompts = &prompts;
    options.screens = tarvik::default_screens();
    options.config = &*config;
    return tarvik::run_application(options);
}
