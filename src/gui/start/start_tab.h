#pragma once

#include "database/read_result.h"
#include "gui/common/refresh_failures.h"
#include "gui/common/start_page.h"
#include "start_groups/stored_start_group.h"
#include "utils/time_utils.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <optional>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace tarvik {

class AppInterface;
class GroupEditWindow;
class ParticipantPicker;
class StartGroupTableModel;
class TableView;

// The start screen: the stored start groups as blocks of lines in one table, a form that stores
// empty groups, the automatic grouping, secondary windows to view a group, add participants by
// hand (moving them out of the group they were in), edit and delete a group, and the TXT and PDF
// start lists.
class StartTab : public StartPage {
    Q_OBJECT
public:
    StartTab(QWidget* parent, AppInterface& app);

    void refresh_start_groups() override;
    void close_edit_windows() override;

    // The first free numeral, or the store's error when the groups cannot be read.
    ReadResult<QString> get_next_roman_number();
    void create_new_start();
    void save_start_group();
    void auto_grouping();
    void manual_add_to_group();
    void view_start_groups();
    void edit_start_group();
    void delete_start_group();
    void export_start_groups_txt();
    void export_start_groups_pdf();

    // The actions inside the secondary windows.
    void add_selected_participants(ParticipantPicker* picker, std::int64_t target_id);
    void delete_participant_from_edit(GroupEditWindow* window);
    void add_participant_to_edit(GroupEditWindow* window);
    void add_selected_participant(ParticipantPicker* picker, GroupEditWindow* window);
    void save_group_changes(GroupEditWindow* window);

    AppInterface& app;
    TimeUtils time_utils;

    QLineEdit* group_name_entry = nullptr;
    QComboBox* start_time_var = nullptr;
    QLineEdit* control_start_time_entry = nullptr;
    TableView* start_tree = nullptr;
    StartGroupTableModel* start_model = nullptr;

    // The secondary windows still open, for tests and for close_edit_windows.
    QList<QWidget*> open_windows() const;

private:
    struct SelectedGroup {
        std::int64_t id;
        QString name;
    };

    void create_interface();
    QWidget* create_buttons_frame();
    QWidget* create_form_frame();
    QWidget* create_table_frame();
    QPushButton* add_button(QWidget* parent, const QString& text, const char* name,
                            void (StartTab::*action)());
    // The topmost selected line that carries a group id; the warnings when there is none.
    std::optional<SelectedGroup> selected_group(const QString& nothing_selected_text);
    // The group as stored now, nothing when it is gone, or the store's error.
    ReadResult<std::optional<StoredStartGroup>> read_group(std::int64_t id);
    // Every stored group; throws with the store's error when the read fails, so no failed read
    // is taken for an empty table.
    std::vector<StoredStartGroup> read_all_groups();
    // Reloads the groups table. A failed read keeps the lines shown, prints its line each time
    // and shows one error box per run of failures (the first after a read that worked), none
    // when `box_allowed` is false because the action has shown its own failure already.
    void refresh_groups_table(bool box_allowed);
    void keep_window(QWidget* window);
    QWidget* box_parent() const;

    QList<QPointer<QWidget>> windows_;
    RefreshFailures refresh_failures_;
};

} // namespace tarvik
