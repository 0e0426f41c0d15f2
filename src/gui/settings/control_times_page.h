#pragma once

#include "gui/settings/settings_section.h"

namespace tarvik {

class StoreRowsModel;
class TableView;

// The settings screen's control-times page: the minutes of each age group and gender.
class ControlTimesPage : public SettingsSection {
public:
    ControlTimesPage(QWidget* parent, AppInterface& app);

    void refresh_control_times();
    void edit_control_time();

    TableView* control_time_tree = nullptr;

private:
    StoreRowsModel* control_time_model_ = nullptr;
};

} // namespace tarvik
