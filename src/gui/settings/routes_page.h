#pragma once

#include "gui/settings/settings_section.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;

namespace tarvik {

class StoreRowsModel;
class TableView;

// The settings screen's route page: the editor of the route settings beside their table.
class RoutesPage : public SettingsSection {
public:
    RoutesPage(QWidget* parent, AppInterface& app);

    void load_route_settings_for_edit();
    void new_route_setting();
    void save_route_settings();
    void refresh_route_view();
    void on_route_setting_select();
    void delete_selected_route();

    QComboBox* edit_route_option = nullptr;
    QComboBox* edit_gender = nullptr;
    QComboBox* edit_age_group = nullptr;
    QLineEdit* edit_route_name = nullptr;
    QPlainTextEdit* edit_required_devices = nullptr;
    QLineEdit* edit_route_description = nullptr;
    TableView* route_view_tree = nullptr;

private:
    QWidget* create_route_editor(QWidget* page);
    QWidget* create_route_overview(QWidget* page);
    // The route key in the drop-downs.
    int route_option_of_editor() const;
    int age_group_of_editor() const;
    // Shows a selected row's route option, offering it when the drop-down lacks it.
    void show_route_option(const QString& option);
    void fill_route_fields(const QString& name, const QString& devices, const QString& description);
    void show_route_proposal();

    StoreRowsModel* route_model_ = nullptr;
};

} // namespace tarvik
