#include "gui/screen_factory.h"

#include "gui/classification_tab.h"
#include "gui/registration_tab.h"
#include "gui/serial_tab.h"
#include "gui/settings_tab.h"
#include "gui/start_page.h"
#include "gui/start_tab.h"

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
