#pragma once

#include "start_groups/start_group_participant.h"

#include <QString>
#include <QWidget>
#include <cstdint>

class QLineEdit;
class QPushButton;

namespace tarvik {

class AgeGenderLabels;
class TableView;
class GroupMembersModel;

// The edit window of one start group: its name and times in three fields and its participants
// as stored when the window opened or, after a removal made in it, as stored then (the working
// list).
class GroupEditWindow : public QWidget {
    Q_OBJECT
public:
    GroupEditWindow(QWidget* owner, std::int64_t group_id, const QString& group_name,
                    const QString& start_time, const QString& control_start_time,
                    StartGroupEntries working, bool readable);

    // Refills the members table from the working list; a label that cannot be read throws and
    // leaves the table as it was.
    void refresh_participants_tree(AgeGenderLabels& labels);
    // The working-list index of the topmost selected row (its "№" less one), or nothing when
    // no row is selected.
    std::optional<int> selected_index() const;

    const std::int64_t group_id;
    StartGroupEntries working;
    // False for a group whose stored participants could not be read: nothing may rewrite them.
    const bool readable;

    QPushButton* save_button = nullptr;
    QPushButton* add_button = nullptr;
    QPushButton* close_button = nullptr;
    QPushButton* delete_participant_button = nullptr;
    QLineEdit* name_entry = nullptr;
    QLineEdit* start_time_entry = nullptr;
    QLineEdit* control_start_time_entry = nullptr;
    TableView* participants_tree = nullptr;

private:
    QWidget* create_fields_frame(const QString& group_name, const QString& start_time,
                                 const QString& control_start_time);
    QWidget* create_members_frame();

    GroupMembersModel* model_ = nullptr;
};

} // namespace tarvik
