/*
 * Builds the ScreenFactory the program uses. Each of the five slots holds a lambda that creates
 * the concrete screen with the given parent and app and returns it as its page base type, so the
 * caller sees only the page interfaces. Nothing is created until a slot is called.
 */
#include "gui/screen_factory.h"

#include "gui/classification/classification_tab.h"
#include "gui/common/start_page.h"
#include "gui/registration/registration_tab.h"
#include "gui/serial/serial_tab.h"
#include "gui/settings/settings_tab.h"
#include "gui/start/start_tab.h"

namespace tarvik {

ScreenFactory default_screens() {
    ScreenFactory screens;
    screens.serial = [](QWidget* parent, AppInterface& app) -> SerialPage* {
        return new SerialTab(parent, app);
    };
    screens.registration = [](QWidget* parent, AppInterface& app) -> RegistrationPage* {
        return new RegistrationTab(parent, app);
    };
    screens.start = [](QWidget* parent, AppInterface& app) -> StartPage* {
        return new StartTab(parent, app);
    };
    screens.classification = [](QWidget* parent, AppInterface& app) -> ClassificationPage* {
        return new ClassificationTab(parent, app);
    };
    screens.settings = [](QWidget* parent, AppInterface& app) -> SettingsPage* {
        return new SettingsTab(parent, app);
    };
    return screens;
}

} // namespace tarvik
