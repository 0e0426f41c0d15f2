/*
 * Builds a top-level window for editing one start group: three text fields filled with the group's
 * name and times, a table of the working participant list and four buttons. Only the close button
 * is connected here; the save, add and delete buttons and the fields are public for the owner to
 * connect and read. refresh_participants_tree numbers the working list from 1 into table rows, and
 * selected_index turns a selected row back into a working-list index through that number. The
 * window deletes itself when closed.
 */
#include "gui/start/group_edit_window.h"

#include "gui/common/guarded.h"
#include "gui/common/table_model.h"
#include "gui/common/table_view.h"
#include "start_groups/start_allocation.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvik {

// One table row: its 1-based position as text, the participant and its age/gender label;
// selected_index reads the position back.
struct MemberLine {
    QString position;
    StartGroupParticipant entry;
    QString age_gender;
};

// The edit window's table: position from 1, names, age/gender label, settlement and start
// number (empty when none).
class GroupMembersModel : public RowTableModel<MemberLine> {
public:
    explicit GroupMembersModel(QObject* parent)
        : RowTableModel<MemberLine>({ColumnSpec::whole(QStringLiteral("№"), 30),
                                     ColumnSpec::text(QStringLiteral("Име"), 120),
                                     ColumnSpec::text(QStringLiteral("Фамилия"), 120),
                                     ColumnSpec::whole(QStringLiteral("Възраст/Пол"), 80),
                                     ColumnSpec::text(QStringLiteral("Селище"), 120),
                                     ColumnSpec::whole(QStringLiteral("Стартов №"), 70)},
                                    parent) {}

protected:
    QString cell_of(const MemberLine& line, int column) const override {
        switch (column) {
        case 0:
            return line.position;
        case 1:
            return line.entry.name;
        case 2:
            return line.entry.family;
        case 3:
            return line.age_gender;
        case 4:
            return line.entry.settlement;
        default:
            // Column 5, the start number, is empty when the participant has none.
            return line.entry.start_number ? QString::number(*line.entry.start_number) : QString();
        }
    }
    // A row's identity is the participant's card UID.
    QVariant identity_of(const MemberLine& line) const override { return line.entry.card_uid; }
};

namespace {

QLineEdit* labelled_entry(QWidget* parent, QFormLayout* form, const QString& label,
                          const QString& text, const char* name) {
    auto* entry = new QLineEdit(text, parent);
    entry->setObjectName(QString::fromLatin1(name));
    entry->setAccessibleName(label);
    // The width is 30 average characters plus 12 px: with an average character width of 7 px, that
    // is 222 px.
    entry->setFixedWidth(entry->fontMetrics().averageCharWidth() * 30 + 12);
    form->addRow(new QLabel(label, parent), entry);
    return entry;
}

// The accessible name repeats the visible text, icon included.
QPushButton* named_button(QWidget* parent, const QString& text, const char* name) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAccessibleName(text);
    return button;
}

} // namespace

GroupEditWindow::GroupEditWindow(QWidget* owner, std::int64_t group_id, const QString& group_name,
                                 const QString& start_time, const QString& control_start_time,
                                 StartGroupEntries working_list, bool readable_participants)
    : QWidget(owner, Qt::Window), group_id(group_id), working(std::move(working_list)),
      readable(readable_participants) {
    // Closing destroys the window, so anything holding a pointer to it must not use that pointer
    // afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("group_edit_window"));
    setWindowTitle(QStringLiteral("Редактиране на %1").arg(group_name));

    auto* layout = new QVBoxLayout(this);
    auto* buttons = new QHBoxLayout;
    save_button = named_button(this, QStringLiteral("💾 Запази промени"), "save_changes_button");
    add_button = named_button(this, QStringLiteral("➕ Добави участник"), "add_participant_button");
    close_button = named_button(this, QStringLiteral("❌ Затвори"), "close_edit_button");
    // Only the close button is connected here; the owner connects save, add and delete.
    connect(close_button, &QPushButton::clicked, this, guarded([this] { close(); }));
    buttons->addWidget(save_button);
    buttons->addWidget(add_button);
    buttons->addWidget(close_button);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    layout->addWidget(create_fields_frame(group_name, start_time, control_start_time));
    layout->addWidget(create_members_frame(), 1);
}

QWidget* GroupEditWindow::create_fields_frame(const QString& group_name, const QString& start_time,
                                              const QString& control_start_time) {
    auto* frame = new QGroupBox(QStringLiteral("📝 Данни за групата"), this);
    auto* form = new QFormLayout(frame);
    name_entry = labelled_entry(frame, form, QStringLiteral("Група №:"), group_name, "name_entry");
    start_time_entry = labelled_entry(frame, form, QStringLiteral("Стартово време:"), start_time,
                                      "start_time_entry");
    control_start_time_entry =
        labelled_entry(frame, form, QStringLiteral("Начало на контролното време:"),
                       control_start_time, "control_start_time_entry");
    return frame;
}

QWidget* GroupEditWindow::create_members_frame() {
    auto* frame = new QGroupBox(QStringLiteral("👥 Участници в групата"), this);
    auto* layout = new QVBoxLayout(frame);
    participants_tree = new TableView(frame, QStringLiteral("Участници в групата"),
                                      QAbstractItemView::ExtendedSelection);
    participants_tree->setObjectName(QStringLiteral("participants_tree"));
    model_ = new GroupMembersModel(this);
    participants_tree->set_table_model(model_);
    participants_tree->set_visible_rows(10);
    layout->addWidget(participants_tree, 1);
    delete_participant_button =
        named_button(frame, QStringLiteral("🗑️ Изтрий избран участник"),
                     "delete_participant_button");
    auto* row = new QHBoxLayout;
    row->addWidget(delete_participant_button);
    row->addStretch(1);
    layout->addLayout(row);
    return frame;
}

void GroupEditWindow::refresh_participants_tree(AgeGenderLabels& labels) {
    // Every line is built before set_rows, so the model changes only after every label has been
    // read.
    std::vector<MemberLine> lines;
    int position = 1;
    for (const StartGroupParticipant& entry : working) {
        // Positions follow the order of the working list: its third entry is shown as "3".
        lines.push_back({QString::number(position++), entry, labels.label(entry)});
    }
    model_->set_rows(std::move(lines));
}

std::optional<int> GroupEditWindow::selected_index() const {
    const std::vector<int> rows = participants_tree->selected_rows();
    if (rows.empty()) {
        return std::nullopt;
    }
    // The "№" text minus one: a selected row numbered 4 gives index 3. This holds only while the
    // table was last filled from the current working list.
    return model_->row(rows.front()).position.toInt() - 1;
}

} // namespace tarvik
