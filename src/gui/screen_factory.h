#pragma once

#include <functional>

class QWidget;

namespace tarvik {

class RFIDMainInterface;
class SerialPage;
class RegistrationPage;
class StartPage;
class ClassificationPage;
class SettingsPage;

// How the application object builds its five screens, each with the notebook as parent and the
// application object as `app`. The program uses default_screens(); tests put fakes in its place.
struct ScreenFactory {
    std::function<SerialPage*(QWidget* parent, RFIDMainInterface& app)> serial;
    std::function<RegistrationPage*(QWidget* parent, RFIDMainInterface& app)> registration;
    std::function<StartPage*(QWidget* parent, RFIDMainInterface& app)> start;
    std::function<ClassificationPage*(QWidget* parent, RFIDMainInterface& app)> classification;
    std::function<SettingsPage*(QWidget* parent, RFIDMainInterface& app)> settings;
};

// The program's screens: the COM port screen and, until their screens are built, empty pages.
ScreenFactory default_screens();

} // namespace tarvik
