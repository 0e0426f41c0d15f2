#pragma once

#include <functional>

class QWidget;

namespace tarvik {

class AppInterface;
class SerialPage;
class RegistrationPage;
class StartPage;
class ClassificationPage;
class SettingsPage;

// How the application object builds its five screens, each with the notebook as parent and the
// application object as `app`. The program uses default_screens(); tests put fakes in its place.
struct ScreenFactory {
    std::function<SerialPage*(QWidget* parent, AppInterface& app)> serial;
    std::function<RegistrationPage*(QWidget* parent, AppInterface& app)> registration;
    std::function<StartPage*(QWidget* parent, AppInterface& app)> start;
    std::function<ClassificationPage*(QWidget* parent, AppInterface& app)> classification;
    std::function<SettingsPage*(QWidget* parent, AppInterface& app)> settings;
};

// The program's screens.
ScreenFactory default_screens();

} // namespace tarvik
