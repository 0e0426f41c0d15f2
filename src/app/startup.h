#pragma once

#include "app/platform_info.h"
#include "gui/screen_factory.h"

#include <filesystem>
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
    // The folder tree beside the program, made from base_dir as the first guarded step (so a
    // folder that cannot be made is said in the critical box), unless a config is given.
    const Config* config = nullptr;
    std::filesystem::path base_dir;
    // Called on the UI thread once the event loop runs (the screenshot tool and tests use it).
    std::function<void(RFIDMainInterface& app, MainWindow& window)> on_running;
};

// The start-up sequence inside the failure guard, then the event loop. Returns the exit code:
// 0 after the window was closed, 1 after a start-up failure. Before anything opens the database
// or the reader, the data folder is locked for this run (data_folder_lock.h): a second copy on
// the same folder is refused. The database is checked before anything is written to it and
// before any screen is built (store_opening.h): one held by another program is waited for, one
// that cannot be opened or read is said in a box that offers the restore.
int run_application(const StartupOptions& options);

} // namespace tarvik
