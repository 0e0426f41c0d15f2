#include "gui/screen_factory.h"

#include "gui/classification_page.h"
#include "gui/registration_page.h"
#include "gui/serial_tab.h"
#include "gui/settings_page.h"
#include "gui/start_page.h"

namespace tarvik {

ScreenFactory default_screens() {
    ScreenFactory screens;
    screens.serial = [](QWidget* parent, RFIDMainInterface& app) -> SerialPage* {
        return new SerialTab(parent, app);
    };
    screens.registration = [](QWidget* parent, RFIDMainInterface&) {
        return new RegistrationPage(parent);
    };
    screens.start = [](QWidget* parent, RFIDMainInterface&) { return new StartPage(parent); };
    screens.classification = [](QWidget* parent, RFIDMainInterface&) {
        return new ClassificationPage(parent);
    };
    screens.settings = [](QWidget* parent, RFIDMainInterface&) { return new SettingsPage(parent); };
    return screens;
}

} // namespace tarvik
