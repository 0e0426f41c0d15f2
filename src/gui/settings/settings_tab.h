#pragma once

#include "gui/common/settings_page.h"

class QTabWidget;

namespace tarvik {

class AppInterface;
class ControlTimesPage;
class RoutesPage;
class SettlementsPage;
class SystemPage;

// The settings screen: an inner notebook of four pages, a class each. Routes: the editor of the
// route settings and their table. Control times: the minutes of each age group and gender.
// Settlements: the names offered to participants. System: the time zone, the
// additional-information line, backup and restore of the database, the route reset, the system
// information and the operating manual. The shell adds its table-size row below the notebook.
class SettingsTab : public SettingsPage {
    Q_OBJECT
public:
    SettingsTab(QWidget* parent, AppInterface& app);

    void refresh_route_view() override;
    void refresh_control_times() override;
    void refresh_settlements() override;

    AppInterface& app;

    QTabWidget* inner_notebook = nullptr;
    RoutesPage* routes = nullptr;
    ControlTimesPage* control_times = nullptr;
    SettlementsPage* settlements = nullptr;
    SystemPage* system = nullptr;

private:
    void create_interface();
    void create_route_settings_tab(QTabWidget* notebook);
    void create_times_frame(QTabWidget* notebook);
    void create_settlements_frame(QTabWidget* notebook);
    void create_system_frame(QTabWidget* notebook);
};

} // namespace tarvik
