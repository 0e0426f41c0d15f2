#pragma once

#include <QString>
#include <QWidget>
#include <functional>

class QPushButton;

namespace tarvik {

class AppInterface;

// What every page of the settings screen's inner notebook shares: the application object, the
// page's buttons (each action guarded) and its message boxes, titled by their kind.
class SettingsSection : public QWidget {
public:
    SettingsSection(QWidget* parent, AppInterface& app, const char* name);

    AppInterface& app;

protected:
    QPushButton* make_button(QWidget* parent, const QString& text, const char* name,
                             std::function<void()> action);
    void information(const QString& text);
    void warning(const QString& text);
    void error(const QString& text);
};

} // namespace tarvik
