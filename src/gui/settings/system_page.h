#pragma once

#include "gui/settings/settings_section.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace tarvik {

class RoutesPage;

// The settings screen's system page: the time zone, the additional-information line, backup and
// restore of the database, the route reset (which refreshes the route page), the system
// information and the operating manual.
class SystemPage : public SettingsSection {
public:
    SystemPage(QWidget* parent, AppInterface& app, RoutesPage& routes);

    void apply_timezone();
    void backup_database();
    void restore_database();
    void fix_route_settings_all_devices();
    void show_system_info();
    void show_instruction_all_devices();
    // The two watches of the additional-information line, in this order.
    void validate_additional_info();
    void update_char_count();

    QComboBox* timezone_combo = nullptr;
    QLabel* timezone_status = nullptr;

    // Each line cut to this many characters (code points).
    static constexpr int kAdditionalInfoLimit = 50;

private:
    QWidget* create_timezone_group(QWidget* page);
    QWidget* create_additional_info_group(QWidget* page);
    // After a restore, sound or not: edit modes end, edit windows close, the screens reload.
    void show_restored_data();

    RoutesPage& routes_;
    QLineEdit* additional_info_entry_ = nullptr;
    QLabel* char_count_label_ = nullptr;
};

} // namespace tarvik
