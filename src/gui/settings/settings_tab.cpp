/*
 * Builds the settings screen as a notebook of four pages (routes, control times, settlements,
 * system) and fills the three pages that hold tables as soon as they exist. The refresh methods
 * only forward to the page that owns each table.
 */
#include "gui/settings/settings_tab.h"

#include "gui/settings/control_times_page.h"
#include "gui/settings/routes_page.h"
#include "gui/settings/settlements_page.h"
#include "gui/settings/system_page.h"

#include <QTabWidget>
#include <QVBoxLayout>

namespace tarvik {

// create_interface must come first, since the three refreshes below call into the pages it
// creates.
SettingsTab::SettingsTab(QWidget* parent, AppInterface& app_) : SettingsPage(parent), app(app_) {
    setObjectName(QStringLiteral("settings_tab"));
    create_interface();
    refresh_control_times();
    refresh_settlements();
    refresh_route_view();
}

void SettingsTab::create_interface() {
    // The page's own stretch gives way to the notebook; the shell's table-size row goes below.
    QVBoxLayout* layout = page_layout();
    // takeAt removes each item from the layout; deleting the item frees only the item, not any
    // widget it held.
    while (layout->count() > 0) {
        delete layout->takeAt(0);
    }
    layout->setContentsMargins(5, 5, 5, 5);
    inner_notebook = new QTabWidget(this);
    inner_notebook->setObjectName(QStringLiteral("settings_notebook"));
    inner_notebook->setAccessibleName(QStringLiteral("Настройки"));
    layout->addWidget(inner_notebook, 1);
    // The order sets the tab order and matters: create_system_frame hands the system page *routes,
    // so the routes page has to exist before it.
    create_route_settings_tab(inner_notebook);
    create_times_frame(inner_notebook);
    create_settlements_frame(inner_notebook);
    create_system_frame(inner_notebook);
}

void SettingsTab::create_route_settings_tab(QTabWidget* notebook) {
    routes = new RoutesPage(notebook, app);
    notebook->addTab(routes, QStringLiteral("🛣️ Маршрути"));
}

void SettingsTab::create_times_frame(QTabWidget* notebook) {
    control_times = new ControlTimesPage(notebook, app);
    notebook->addTab(control_times, QStringLiteral("⏱️ Контролни времена"));
}

void SettingsTab::create_settlements_frame(QTabWidget* notebook) {
    settlements = new SettlementsPage(notebook, app);
    notebook->addTab(settlements, QStringLiteral("🏙️ Селища"));
}

void SettingsTab::create_system_frame(QTabWidget* notebook) {
    system = new SystemPage(notebook, app, *routes);
    notebook->addTab(system, QStringLiteral("🔧 Системна"));
}

void SettingsTab::refresh_route_view() {
    routes->refresh_route_view();
}

void SettingsTab::refresh_control_times() {
    control_times->refresh_control_times();
}

void SettingsTab::refresh_settlements() {
    settlements->refresh_settlements();
}

} // namespace tarvik
