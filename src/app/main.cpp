#include "app/startup.h"
#include "config.h"
#include "gui/common/prompts.h"
#include "gui/screen_factory.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    tarvik::WidgetPrompts prompts;
    tarvik::StartupOptions options;
    options.platform = tarvik::PlatformInfo::current();
    options.prompts = &prompts;
    options.screens = tarvik::default_screens();
    options.base_dir = tarvik::Config::get_base_path();
    return tarvik::run_application(options);
}
