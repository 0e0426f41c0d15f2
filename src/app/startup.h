#pragma once

#include "app/platform_info.h"
#include "gui/screen_factory.h"

#include <functional>

namespace tarvik {

class Config;
class MainWindow;
class Prompts;
class RFIDMainInterface;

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

} // namespace tarvik
