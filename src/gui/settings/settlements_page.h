#pragma once

#include "gui/settings/settings_section.h"

class QLineEdit;

namespace tarvik {

class StoreRowsModel;
class TableView;

// The settings screen's settlements page: the names offered to participants.
class SettlementsPage : public SettingsSection {
public:
    SettlementsPage(QWidget* parent, AppInterface& app);

    void refresh_settlements();
    // Asks for the name in a dialog.
    void add_settlement();
    // Takes the name from the entry.
    void save_new_settlement();
    void delete_settlement();

    TableView* settlement_tree = nullptr;
    QLineEdit* new_settlement_entry = nullptr;

private:
    // Adds a settlement through the store and says how it went; `shown_name` is the name the
    // success box names.
    bool store_settlement(const QString& name, const QString& shown_name);

    StoreRowsModel* settlement_model_ = nullptr;
};

} // namespace tarvik
