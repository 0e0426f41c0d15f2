#pragma once

#include "gui/common/settings_page.h"

#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace tarvik {

class AppInterface;
class StoreRowsModel;
class TableView;

// The settings screen: an inner notebook of four pages. Routes: the editor of the route
// settings and their table. Control times: the minutes of each age group and gender.
// Settlements: the names offered to participants. System: the time zone, the
// additional-information line, backup and restore of the database, the route reset, the system
// information and the operating manual. The shell adds its table-size row below the notebook.
class SettingsTab : public SettingsPage {
    Q_OBJECT
public:
    SettingsTab(QWidget* parent, AppInterface& app);

    // --- routes -------------------------------------------------------------------------------
    void load_route_settings_for_edit();
    void new_route_setting();
    void save_route_settings();
    void refresh_route_view() override;
    void on_route_setting_select();
    void delete_selected_route();

    // --- control times and settlements --------------------------------------------------------
    void refresh_control_times() override;
    void edit_control_time();
    void refresh_settlements() override;
    // Asks for the name in a dialog.
    void add_settlement();
    // Takes the name from the entry.
    void save_new_settlement();
    void delete_settlement();

    // --- system -------------------------------------------------------------------------------
    void apply_timezone();
    void backup_database();
    void restore_database();
    void fix_route_settings_all_devices();
    void show_system_info();
    void show_instruction_all_devices();
    // The two watches of the additional-information line, in this order.
    void validate_additional_info();
    void update_char_count();

    AppInterface& app;

    QTabWidget* inner_notebook = nullptr;

    QComboBox* edit_route_option = nullptr;
    QComboBox* edit_gender = nullptr;
    QComboBox* edit_age_group = nullptr;
    QLineEdit* edit_route_name = nullptr;
    QPlainTextEdit* edit_required_devices = nullptr;
    QLineEdit* edit_route_description = nullptr;
    TableView* route_view_tree = nullptr;

    TableView* control_time_tree = nullptr;
    TableView* settlement_tree = nullptr;
    QLineEdit* new_settlement_entry = nullptr;

    QComboBox* timezone_combo = nullptr;
    QLabel* timezone_status = nullptr;

    // Each line cut to this many characters (code points).
    static constexpr int kAdditionalInfoLimit = 50;

private:
    void create_interface();
    void create_route_settings_tab(QTabWidget* notebook);
    void create_times_frame(QTabWidget* notebook);
    void create_settlements_frame(QTabWidget* notebook);
    void create_system_frame(QTabWidget* notebook);
    QWidget* create_route_editor(QWidget* page);
    QWidget* create_route_overview(QWidget* page);
    QWidget* create_timezone_group(QWidget* page);
    QWidget* create_additional_info_group(QWidget* page);
    QPushButton* make_button(QWidget* parent, const QString& text, const char* name,
                             void (SettingsTab::*action)());
    // The route key in the drop-downs.
    int route_option_of_editor() const;
    int age_group_of_editor() const;
    void fill_route_fields(const QString& name, const QString& devices, const QString& description);
    void show_route_proposal();
    // Adds a settlement through the store and says how it went; `shown_name` is the name the
    // success box names.
    bool store_settlement(const QString& name, const QString& shown_name);

    void information(const QString& text);
    void warning(const QString& text);
    void error(const QString& text);

    StoreRowsModel* route_model_ = nullptr;
    StoreRowsModel* control_time_model_ = nullptr;
    StoreRowsModel* settlement_model_ = nullptr;
    QLineEdit* additional_info_entry_ = nullptr;
    QLabel* char_count_label_ = nullptr;
};

} // namespace tarvik
