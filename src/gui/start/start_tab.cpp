/*
 * Runs the start-groups tab: a panel of actions, a form for a new group's name, start interval and
 * control start time, and a table of every stored group. Each button calls one member function
 * through `guarded`; the actions read groups from app.db, open picker, view and edit windows that
 * are tracked in windows_, and write through the store or through move_into_group and
 * remove_from_group, then refresh the table. Windows keep only a group id and read the group again
 * at each click, so a group that was deleted since ends the action silently and a group whose
 * participant list cannot be read is refused before its list is rewritten. A refresh replaces the
 * table's lines only when reading and building all of them succeeds.
 */
#include "gui/start/start_tab.h"

#include "base/console.h"
#include "base/error_text.h"
#include "config.h"
#include "gui/common/app_interface.h"
#include "gui/common/guarded.h"
#include "gui/common/prompts.h"
#include "gui/common/scrolling_page.h"
#include "gui/common/table_view.h"
#include "gui/common/wait_cursor.h"
#include "gui/common/window_fit.h"
#include "gui/start/group_edit_window.h"
#include "gui/start/participant_picker.h"
#include "gui/start/start_group_table_model.h"
#include "start_groups/start_allocation.h"
#include "start_groups/start_group_moves.h"
#include "start_groups/start_list.h"
#include "utils/file_utils.h"
#include "utils/pdf_utils.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <map>
#include <stdexcept>

namespace tarvik {

namespace {

// Why a group's array may not be rewritten.
QString unreadable_text(const QString& group_name) {
    // Used as the refusal text wherever adding or removing would rewrite the participant array of
    // a group flagged as unreadable.
    return QStringLiteral("списъкът с участници на група '%1' не може да бъде прочетен, затова "
                          "групата не може да бъде променяна")
        .arg(group_name);
}

// The group each card is in: the groups walked in the store's order, so a card held by several
// groups maps to the last of them.
std::map<QString, std::pair<std::int64_t, QString>>
holders_of(const std::vector<StoredStartGroup>& groups, std::optional<std::int64_t> leave_out) {
    // A group passed as `leave_out` adds no entries, so its cards get a holder only if another
    // group also holds them.
    std::map<QString, std::pair<std::int64_t, QString>> holders;
    for (const StoredStartGroup& group : groups) {
        if (leave_out && group.id == *leave_out) {
            continue;
        }
        for (const StartGroupParticipant& entry : group.participants) {
            // A later group overwrites an earlier one: a card stored in group 4 and then in group
            // 7 maps to group 7.
            holders[entry.card_uid] = {group.id, group.group_name};
        }
    }
    return holders;
}

// Each candidate carries the holder that was recorded when the picker opened, and move_into_group
// receives it together with the participant made from the user row.
std::vector<MoveCandidate> candidates_of(const std::vector<PickerChoice>& chosen) {
    std::vector<MoveCandidate> candidates;
    for (const PickerChoice& choice : chosen) {
        candidates.push_back({StartGroupParticipant::from_user(choice.user), choice.holder_id});
    }
    return candidates;
}

QWidget* field_with_width(QWidget* field, int characters) {
    // Width in pixels from the font's average character width plus 12, e.g. 7 px × 30 characters +
    // 12 = 222.
    field->setFixedWidth(field->fontMetrics().averageCharWidth() * characters + 12);
    return field;
}

} // namespace

// The interface has to exist before the table is offered to the app and filled, since both use
// start_tree and start_model.
StartTab::StartTab(QWidget* parent, AppInterface& app_) : StartPage(parent), app(app_) {
    setObjectName(QStringLiteral("start_tab"));
    create_interface();
    app.offer_sized_table(start_tree);
    refresh_start_groups();
}

// --- layout ----------------------------------------------------------------------------------

void StartTab::create_interface() {
    // The frames sit on the page's scrolling content, and only the table frame gets a stretch
    // factor, so it takes the extra height.
    auto* layout = new QVBoxLayout(scrolling_content(this));
    layout->setContentsMargins(5, 5, 5, 5);
    layout->addWidget(create_buttons_frame());
    layout->addWidget(create_form_frame());
    layout->addWidget(create_table_frame(), 1);
}

// Each button's action is a StartTab member with no arguments, called through a member pointer
// wrapped in `guarded`.
QPushButton* StartTab::add_button(QWidget* parent, const QString& text, const char* name,
                                  void (StartTab::*action)()) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAccessibleName(text);
    // With the tab as context, Qt drops the connection when the tab is destroyed.
    connect(button, &QPushButton::clicked, this, guarded([this, action] { (this->*action)(); }));
    return button;
}

QWidget* StartTab::create_buttons_frame() {
    auto* frame = new QGroupBox(QStringLiteral("🎯 Управление на стартове"), this);
    auto* rows = new QVBoxLayout(frame);
    auto* first = new QHBoxLayout;
    first->addWidget(add_button(frame, QStringLiteral("➕ Нов старт"), "new_start_button",
                                &StartTab::create_new_start));
    first->addWidget(add_button(frame, QStringLiteral("👥 Автоматично групиране"),
                                "auto_grouping_button", &StartTab::auto_grouping));
    first->addWidget(add_button(frame, QStringLiteral("✏️ Ръчно добавяне"),
                                "manual_add_button", &StartTab::manual_add_to_group));
    first->addWidget(add_button(frame, QStringLiteral("📊 Преглед на групи"), "view_button",
                                &StartTab::view_start_groups));
    first->addWidget(add_button(frame, QStringLiteral("🔄 Обнови групи"), "refresh_button",
                                &StartTab::refresh_start_groups));
    first->addStretch(1);
    auto* second = new QHBoxLayout;
    second->addWidget(add_button(frame, QStringLiteral("💾 Запази група"), "save_group_button",
                                 &StartTab::save_start_group));
    second->addWidget(add_button(frame, QStringLiteral("📄 Експорт в TXT"), "export_txt_button",
                                 &StartTab::export_start_groups_txt));
    second->addWidget(add_button(frame, QStringLiteral("📄 Експорт в PDF"), "export_pdf_button",
                                 &StartTab::export_start_groups_pdf));
    second->addWidget(add_button(frame, QStringLiteral("✏️ Редактирай група"),
                                 "edit_button", &StartTab::edit_start_group));
    second->addWidget(add_button(frame, QStringLiteral("🗑️ Изтрий група"),
                                 "delete_button", &StartTab::delete_start_group));
    second->addStretch(1);
    rows->addLayout(first);
    rows->addLayout(second);
    return frame;
}

QWidget* StartTab::create_form_frame() {
    auto* frame = new QGroupBox(QStringLiteral("📝 Създаване на стартова група"), this);
    auto* form = new QFormLayout(frame);
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);

    const QString name_label = QStringLiteral("Група №:");
    group_name_entry = new QLineEdit(QStringLiteral("I"), frame);
    group_name_entry->setObjectName(QStringLiteral("group_name_entry"));
    group_name_entry->setAccessibleName(name_label);
    form->addRow(new QLabel(name_label, frame), field_with_width(group_name_entry, 30));

    const QString interval_label = QStringLiteral("Време за старт през (секунди):");
    start_time_var = new QComboBox(frame);
    start_time_var->setObjectName(QStringLiteral("start_time_var"));
    start_time_var->setAccessibleName(interval_label);
    // Only these three intervals can be picked; the box is not editable, so if the configured
    // default is not among them, setCurrentText changes nothing and the first item stays.
    start_time_var->addItems({QStringLiteral("60"), QStringLiteral("150"), QStringLiteral("300")});
    start_time_var->setCurrentText(Config::DEFAULT_START_INTERVAL);
    form->addRow(new QLabel(interval_label, frame), start_time_var);

    const QString control_label = QStringLiteral("Начало на контролното време:");
    control_start_time_entry = new QLineEdit(Config::DEFAULT_CONTROL_START_TIME, frame);
    control_start_time_entry->setObjectName(QStringLiteral("control_start_time_entry"));
    control_start_time_entry->setAccessibleName(control_label);
    form->addRow(new QLabel(control_label, frame), field_with_width(control_start_time_entry, 30));
    return frame;
}

QWidget* StartTab::create_table_frame() {
    auto* frame = new QGroupBox(QStringLiteral("📋 Стартови групи"), this);
    auto* layout = new QVBoxLayout(frame);
    // Several lines may be selected; selected_group takes the first one that carries a group.
    start_tree = new TableView(frame, QStringLiteral("Стартови групи"),
                               QAbstractItemView::ExtendedSelection);
    start_tree->setObjectName(QStringLiteral("start_tree"));
    start_model = new StartGroupTableModel(this);
    start_tree->set_table_model(start_model);
    start_tree->set_visible_rows(20);
    layout->addWidget(start_tree, 1);
    return frame;
}

QWidget* StartTab::box_parent() const {
    // Message boxes use the tab as parent; const_cast lets const code hand it out.
    return const_cast<StartTab*>(this);
}

void StartTab::keep_window(QWidget* window) {
    // A QPointer turns null once its window is destroyed, so open_windows and close_edit_windows
    // skip such windows.
    windows_.append(QPointer<QWidget>(window));
    window->show();
}

QList<QWidget*> StartTab::open_windows() const {
    QList<QWidget*> open;
    for (const QPointer<QWidget>& window : windows_) {
        if (window && window->isVisible()) {
            open.append(window.data());
        }
    }
    return open;
}

void StartTab::close_edit_windows() {
    // The loop walks a copy, taken before the list is cleared, so nothing done to windows_ while a
    // window closes can disturb the walk.
    const QList<QPointer<QWidget>> windows = windows_;
    windows_.clear();
    for (const QPointer<QWidget>& window : windows) {
        if (window) {
            window->close();
        }
    }
}

// --- the table -------------------------------------------------------------------------------

void StartTab::refresh_start_groups() {
    // A refresh the user asks for may show a box on failure.
    refresh_groups_table(true);
}

void StartTab::refresh_groups_table(bool box_allowed) {
    // Read under a wait cursor; on failure the table keeps the lines it already shows.
    const ReadResult<DbRows> read =
        WaitCursor::during([this] { return app.db.read_all_start_groups(); });
    if (!read) {
        // The lines shown stay: an unreadable store is no store without groups.
        refresh_failures_.failed(
            app.prompts, box_parent(),
            QStringLiteral("Грешка при обновяване на стартовите групи: %1").arg(read.error),
            box_allowed);
        return;
    }
    std::vector<StartTableRow> rows;
    // Parsing and labelling can throw; the rows are built in full before set_rows, so a throw also
    // leaves the old table in place.
    try {
        AgeGenderLabels labels(app.db);
        rows = StartGroupTableModel::rows_of(StoredStartGroup::from_list(read.value), labels);
    } catch (const std::exception& error) {
        refresh_failures_.failed(
            app.prompts, box_parent(),
            QStringLiteral("Грешка при обновяване на стартовите групи: %1").arg(error_text(error)),
            box_allowed);
        return;
    }
    refresh_failures_.succeeded();
    start_model->set_rows(std::move(rows));
}

std::optional<StartTab::SelectedGroup>
StartTab::selected_group(const QString& nothing_selected_text) {
    // Nothing selected gives the caller's own warning text.
    const std::vector<int> rows = start_tree->selected_rows();
    if (rows.empty()) {
        app.prompts.warning(box_parent(), kWarningTitle, nothing_selected_text);
        return std::nullopt;
    }
    // Participant lines carry no group id and are skipped; the first row in selected_rows' order
    // that carries one wins, e.g. a participant line of group 3 plus the first line of group 5
    // gives group 5.
    for (const int row : rows) {
        if (const std::optional<std::int64_t> id = start_model->group_of(row)) {
            return SelectedGroup{*id, start_model->text(row, StartGroupTableModel::GroupColumn)};
        }
    }
    app.prompts.warning(box_parent(), kWarningTitle,
                        QStringLiteral("Моля, изберете реда на групата (първия ред за групата), "
                                       "а не участник!"));
    return std::nullopt;
}

// Three outcomes: a read failure, success with nothing when no group has this id any more, or the
// group itself; an unreadable group is reported on the console but still returned, flagged through
// `readable`.
ReadResult<std::optional<StoredStartGroup>> StartTab::read_group(std::int64_t id) {
    using Read = ReadResult<std::optional<StoredStartGroup>>;
    const ReadResult<std::optional<DbRow>> row =
        WaitCursor::during([this, id] { return app.db.read_start_group(id); });
    if (!row) {
        return Read::failure(row.error);
    }
    if (!row.value) {
        return Read::success(std::nullopt);
    }
    StoredStartGroup group = StoredStartGroup::from_group_row(id, *row.value);
    if (!group.readable) {
        Console::print(unreadable_group_line(group));
    }
    return Read::success(std::move(group));
}

std::vector<StoredStartGroup> StartTab::read_all_groups() {
    // value_or_throw turns a failed read into an exception, which each caller catches and reports.
    return StoredStartGroup::from_list(
        WaitCursor::during([this] { return app.db.read_all_start_groups(); }).value_or_throw());
}

// --- the form --------------------------------------------------------------------------------

ReadResult<QString> StartTab::get_next_roman_number() {
    // Every stored group's name goes to next_roman_name, which chooses the next free numeral from
    // them.
    const ReadResult<DbRows> groups =
        WaitCursor::during([this] { return app.db.read_all_start_groups(); });
    if (!groups) {
        return ReadResult<QString>::failure(groups.error);
    }
    QStringList names;
    for (const DbRow& group : groups.value) {
        names.append(group.value(QStringLiteral("group_name")).to_text());
    }
    return ReadResult<QString>::success(next_roman_name(names));
}

void StartTab::create_new_start() {
    // Without the names taken no numeral is known to be free: the form stays as it is.
    const ReadResult<QString> name = get_next_roman_number();
    if (!name) {
        report_failure(app.prompts, box_parent(),
                       QStringLiteral("Грешка при нов старт: %1").arg(name.error));
        return;
    }
    // The form is reset only once a name is known; the interval and control time go back to their
    // configured defaults.
    group_name_entry->setText(name.value);
    start_time_var->setCurrentText(Config::DEFAULT_START_INTERVAL);
    control_start_time_entry->setText(Config::DEFAULT_CONTROL_START_TIME);
}

void StartTab::save_start_group() {
    const QString name = group_name_entry->text();
    const QString interval = start_time_var->currentText();
    const QString control = control_start_time_entry->text();
    if (name.isEmpty()) {
        app.prompts.warning(box_parent(), kWarningTitle,
                            QStringLiteral("Моля, въведете име на група!"));
        return;
    }
    if (control.isEmpty()) {
        app.prompts.warning(box_parent(), kWarningTitle,
                            QStringLiteral("Моля, въведете начало на контролното време!"));
        return;
    }
    // A new group starts with an empty participant array.
    const WriteResult saved = app.db.add_start_group(name, interval, control, QStringLiteral("[]"));
    if (!saved.ok) {
        app.prompts.error(box_parent(), kErrorTitle,
                          QStringLiteral("Грешка при запазване: %1").arg(saved.error));
        return;
    }
    app.prompts.information(box_parent(), kSuccessTitle,
                            QStringLiteral("Стартовата група '%1' е запазена!").arg(name));
    refresh_start_groups();
}

void StartTab::auto_grouping() {
    // The groups stored before a failure are shown; a failure that stored nothing (a refused
    // read) ends the action there instead of waiting on the store once more.
    bool stored_any = false;
    try {
        // The interval text comes from a box holding only numbers; QString::toInt would give 0 for
        // any other text.
        const AutoGroupingResult result = WaitCursor::during([this] {
            return run_auto_grouping(app.db, control_start_time_entry->text(),
                                     start_time_var->currentText().toInt());
        });
        // Set before any check, so the catch below knows whether the store already changed.
        stored_any = result.groups_stored > 0;
        if (result.no_participants) {
            app.prompts.information(box_parent(), kInformationTitle,
                                    QStringLiteral("Няма регистрирани участници!"));
            return;
        }
        if (result.error) {
            // Rethrown so an error reported in the result takes the same path as a thrown one,
            // including the refresh when groups were stored.
            throw std::runtime_error(result.error->toStdString());
        }
        app.prompts.information(
            box_parent(), kSuccessTitle,
            QStringLiteral("Създадени са %1 автоматични групи!").arg(result.groups_formed));
        refresh_start_groups();
    } catch (const std::exception& error) {
        const QString text = error_text(error);
        report_failure(app.prompts, box_parent(),
                       QStringLiteral("Грешка при автоматично групиране: %1").arg(text));
        if (stored_any) {
            // The failure is already reported, so this refresh shows no box of its own.
            refresh_groups_table(false);
        }
    }
}

// --- manual add ------------------------------------------------------------------------------

void StartTab::manual_add_to_group() {
    const std::optional<SelectedGroup> target =
        selected_group(QStringLiteral("Моля, изберете група!"));
    if (!target) {
        return;
    }
    try {
        // Read at click time: a target that became unreadable since the table was filled is
        // refused here, before any picker opens.
        const std::vector<StoredStartGroup> groups = read_all_groups();
        for (const StoredStartGroup& group : groups) {
            if (group.id == target->id && !group.readable) {
                throw std::runtime_error(unreadable_text(group.group_name).toStdString());
            }
        }
        // No group is left out, so participants already in the target show the target as their
        // holder.
        const auto holders = holders_of(groups, std::nullopt);
        std::vector<PickerChoice> choices;
        // Every user is offered; a user whose card no group holds keeps an empty holder.
        for (const DbRow& user : app.db.read_all_users().value_or_throw()) {
            PickerChoice choice{user, std::nullopt, {}};
            const auto held = holders.find(user.value(QStringLiteral("card_uid")).to_text());
            if (held != holders.end()) {
                choice.holder_id = held->second.first;
                choice.holder_name = held->second.second;
            }
            choices.push_back(std::move(choice));
        }
        auto* picker = new ParticipantPicker(
            app.root,
            {QStringLiteral("Ръчно добавяне на участници - %1").arg(target->name),
             QStringLiteral("Изберете участници:"), QStringLiteral("В група"),
             QStringLiteral("➕ Добави избрани")},
            std::move(choices));
        fit_window_to_screen(picker, {800, 600});
        // The id is copied because `target` is local to this call and the callback runs later.
        const std::int64_t target_id = target->id;
        // If the picker is destroyed before the callback runs, the guard is null and the click
        // does nothing.
        const QPointer<ParticipantPicker> guard(picker);
        picker->on_add([this, guard, target_id] {
            if (guard) {
                add_selected_participants(guard.data(), target_id);
            }
        });
        keep_window(picker);
    } catch (const std::exception& error) {
        const QString text = error_text(error);
        report_failure(app.prompts, box_parent(),
                       QStringLiteral("Грешка при ръчно добавяне: %1").arg(text));
    }
}

void StartTab::add_selected_participants(ParticipantPicker* picker, std::int64_t target_id) {
    // The picker keeps what it read when it opened; the group itself is read again here because it
    // may have been deleted or changed since.
    const std::vector<PickerChoice> chosen = picker->selected_choices();
    if (chosen.empty()) {
        app.prompts.warning(picker, kWarningTitle, QStringLiteral("Моля, изберете участници!"));
        return;
    }
    const ReadResult<std::optional<StoredStartGroup>> read = read_group(target_id);
    if (!read) {
        report_failure(app.prompts, picker,
                       QStringLiteral("Грешка при ръчно добавяне: %1").arg(read.error));
        return;
    }
    const std::optional<StoredStartGroup>& target = read.value;
    // The group no longer exists: the action ends without a message.
    if (!target) {
        return;
    }
    if (!target->readable) {
        app.prompts.error(picker, kErrorTitle,
                          QStringLiteral("Грешка при ръчно добавяне: %1")
                              .arg(unreadable_text(target->group_name)));
        return;
    }
    // The move works against the group as stored now and uses the holders recorded in the choices.
    const MoveOutcome outcome = move_into_group(app.db, target_id, candidates_of(chosen));
    // The target vanished during the move: nothing more is shown.
    if (outcome.target_gone) {
        return;
    }
    if (outcome.error) {
        app.prompts.error(picker, kErrorTitle,
                          QStringLiteral("Грешка при ръчно добавяне: %1").arg(*outcome.error));
        return;
    }
    // The picker closes only on success; on an error it stays open with the selection intact so
    // the user can try again.
    picker->close();
    refresh_start_groups();
    app.prompts.information(box_parent(), kSuccessTitle,
                            QStringLiteral("Добавени са %1 участника!").arg(outcome.appended));
}

// --- view ------------------------------------------------------------------------------------

void StartTab::view_start_groups() {
    const std::optional<SelectedGroup> selected =
        selected_group(QStringLiteral("Моля, изберете група за преглед!"));
    if (!selected) {
        return;
    }
    const ReadResult<std::optional<StoredStartGroup>> read = read_group(selected->id);
    if (!read) {
        report_failure(app.prompts, box_parent(),
                       QStringLiteral("Грешка при преглед: %1").arg(read.error));
        return;
    }
    const std::optional<StoredStartGroup>& group = read.value;
    if (!group) {
        return;
    }
    // As the start lists show it: an unreadable group's count is not known, never 0.
    const QString count =
        group->readable ? QString::number(group->participants.size()) : QStringLiteral("?");
    QStringList lines = {QStringLiteral("Група №: %1").arg(group->group_name),
                         QStringLiteral("Стартово време: %1").arg(group->start_time),
                         QStringLiteral("Брой участници: %1").arg(count), QString()};
    if (!group->readable) {
        lines.append(unreadable_participants_notice());
    }
    // Labels come from the store and may throw; no window opens then.
    try {
        AgeGenderLabels labels(app.db);
        int position = 1;
        for (const StartGroupParticipant& entry : group->participants) {
            // Position, name and family, age/gender label, settlement and start number; a missing
            // start number leaves the text after № empty.
            lines.append(
                QStringLiteral("%1. %2 %3 - %4, %5 (№%6)")
                    .arg(position++)
                    .arg(entry.name, entry.family, labels.label(entry), entry.settlement,
                         entry.start_number ? QString::number(*entry.start_number) : QString()));
        }
    } catch (const std::exception& error) {
        report_failure(app.prompts, box_parent(),
                       QStringLiteral("Грешка при преглед: %1").arg(error_text(error)));
        return;
    }
    auto* window = new QWidget(app.root, Qt::Window);
    // The window frees itself when closed, which nulls its entry in windows_.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setObjectName(QStringLiteral("group_view_window"));
    window->setWindowTitle(QStringLiteral("Детайли за %1").arg(group->group_name));
    fit_window_to_screen(window, {600, 400});
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(10, 10, 10, 10);
    auto* text = new QPlainTextEdit(window);
    text->setObjectName(QStringLiteral("group_details_text"));
    text->setAccessibleName(window->windowTitle());
    text->setWordWrapMode(QTextOption::WordWrap);
    text->setPlainText(lines.join(QLatin1Char('\n')));
    text->setReadOnly(true);
    layout->addWidget(text);
    keep_window(window);
}

// --- edit window -----------------------------------------------------------------------------

void StartTab::edit_start_group() {
    const std::optional<SelectedGroup> selected =
        selected_group(QStringLiteral("Моля, изберете група за редактиране!"));
    if (!selected) {
        return;
    }
    try {
        // A read failure throws into the catch below; a group that no longer exists ends quietly.
        const std::optional<StoredStartGroup> group = read_group(selected->id).value_or_throw();
        if (!group) {
            return;
        }
        // The window gets the stored fields, the participant list and the readable flag as they
        // stand at this read.
        auto* window =
            new GroupEditWindow(app.root, group->id, group->group_name, group->start_time,
                                group->control_start_time, group->participants, group->readable);
        fit_window_to_screen(window, {900, 700});
        try {
            AgeGenderLabels labels(app.db);
            // If labelling throws, the window, never shown, is scheduled for deletion before the
            // error goes on to the outer catch.
            window->refresh_participants_tree(labels);
        } catch (const std::exception&) {
            window->deleteLater();
            throw;
        }
        const QPointer<GroupEditWindow> guard(window);
        // The window is the connection's context, so Qt drops the connection with the window; the
        // guard covers a click arriving after the window is gone.
        connect(window->save_button, &QPushButton::clicked, window, guarded([this, guard] {
                    if (guard) {
                        save_group_changes(guard.data());
                    }
                }));
        connect(window->add_button, &QPushButton::clicked, window, guarded([this, guard] {
                    if (guard) {
                        add_participant_to_edit(guard.data());
                    }
                }));
        connect(window->delete_participant_button, &QPushButton::clicked, window,
                guarded([this, guard] {
                    if (guard) {
                        delete_participant_from_edit(guard.data());
                    }
                }));
        keep_window(window);
    } catch (const std::exception& error) {
        const QString text = error_text(error);
        report_failure(app.prompts, box_parent(),
                       QStringLiteral("Грешка при редактиране: %1").arg(text));
    }
}

void StartTab::delete_participant_from_edit(GroupEditWindow* window) {
    // The field texts as they stand at the click are written with the removal.
    const QString name = window->name_entry->text();
    const QString start_time = window->start_time_entry->text();
    const QString control = window->control_start_time_entry->text();
    const std::optional<int> index = window->selected_index();
    if (!index) {
        app.prompts.warning(window, kWarningTitle,
                            QStringLiteral("Моля, изберете участник за изтриване!"));
        return;
    }
    // A selection outside the window's list ends quietly.
    if (*index < 0 || *index >= static_cast<int>(window->working.size())) {
        return;
    }
    // The window's `readable` flag is the one read when it opened.
    if (!window->readable) {
        app.prompts.error(window, kErrorTitle,
                          QStringLiteral("Грешка при редактиране: %1").arg(unreadable_text(name)));
        return;
    }
    // Copied before the prompt, since its name is asked about and its card is what gets removed.
    const StartGroupParticipant removed = window->working.at(static_cast<std::size_t>(*index));
    if (!app.prompts.ask_yes_no(
            window, kConfirmTitle,
            QStringLiteral("Сигурни ли сте, че искате да изтриете участника:\n%1 %2?")
                .arg(removed.name, removed.family))) {
        return;
    }
    // Only the selected card leaves the group as stored now: a participant added to the group
    // since the window opened stays.
    StartGroup fields(name, start_time);
    fields.control_start_time = control;
    // The removal is by card uid, not by position, so it still hits the right participant if the
    // stored order has changed.
    RemovalOutcome outcome = remove_from_group(app.db, window->group_id, removed.card_uid, fields);
    if (outcome.error) {
        app.prompts.error(window, kErrorTitle,
                          QStringLiteral("Грешка при редактиране: %1").arg(*outcome.error));
        return;
    }
    if (outcome.group_gone) {
        // No group is stored any more: only the window's own list changes.
        window->working.erase(window->working.begin() + *index);
    } else {
        // The window's list is replaced by the list as stored after the removal, so it also shows
        // changes made elsewhere.
        window->working = std::move(outcome.stored);
    }
    try {
        AgeGenderLabels labels(app.db);
        window->refresh_participants_tree(labels);
    } catch (const std::exception& error) {
        // The removal is stored, but the window's lines no longer match its list: a line picked
        // from them could name another participant, so the window closes.
        report_failure(app.prompts, box_parent(),
                       QStringLiteral("Грешка при редактиране: %1").arg(error_text(error)));
        window->close();
        // The error is already reported, so this refresh shows no box of its own.
        refresh_groups_table(false);
        return;
    }
    // The group-gone warning comes only after the window's lines match its list again.
    if (outcome.group_gone) {
        app.prompts.warning(window, kWarningTitle, QStringLiteral("Групата вече не съществува."));
        return;
    }
    app.prompts.information(window, kSuccessTitle, QStringLiteral("Участникът е изтрит успешно!"));
}

void StartTab::add_participant_to_edit(GroupEditWindow* window) {
    try {
        // Thrown so the refusal is reported by the catch below with the same prefix.
        if (!window->readable) {
            throw std::runtime_error(unreadable_text(window->name_entry->text()).toStdString());
        }
        // The edited group is left out, and cards already in the window's list are skipped below,
        // so only other groups show up as holders.
        const auto holders = holders_of(read_all_groups(), window->group_id);
        std::vector<PickerChoice> choices;
        for (const DbRow& user : app.db.read_all_users().value_or_throw()) {
            const QString card = user.value(QStringLiteral("card_uid")).to_text();
            if (holds_card(window->working, card)) {
                continue;
            }
            PickerChoice choice{user, std::nullopt, {}};
            const auto held = holders.find(card);
            if (held != holders.end()) {
                choice.holder_id = held->second.first;
                choice.holder_name = held->second.second;
            }
            choices.push_back(std::move(choice));
        }
        // Parented to the edit window, so Qt deletes the picker together with it.
        auto* picker = new ParticipantPicker(
            window,
            {QStringLiteral("Добавяне на участник"), QStringLiteral("Изберете участник:"),
             QStringLiteral("Текуща група"), QStringLiteral("➕ Добави")},
            std::move(choices));
        fit_window_to_screen(picker, {900, 600});
        const QPointer<ParticipantPicker> picker_guard(picker);
        const QPointer<GroupEditWindow> window_guard(window);
        picker->on_add([this, picker_guard, window_guard] {
            // Both windows must still exist; if either was destroyed, the click does nothing.
            if (picker_guard && window_guard) {
                add_selected_participant(picker_guard.data(), window_guard.data());
            }
        });
        keep_window(picker);
    } catch (const std::exception& error) {
        const QString text = error_text(error);
        report_failure(app.prompts, window, QStringLiteral("Грешка при добавяне: %1").arg(text));
    }
}

void StartTab::add_selected_participant(ParticipantPicker* picker, GroupEditWindow* window) {
    const std::vector<PickerChoice> chosen = picker->selected_choices();
    if (chosen.empty()) {
        app.prompts.warning(picker, kWarningTitle, QStringLiteral("Моля, изберете участник!"));
        return;
    }
    // Read again because the group may have been deleted or become unreadable since the edit
    // window opened.
    const ReadResult<std::optional<StoredStartGroup>> read = read_group(window->group_id);
    if (!read) {
        report_failure(app.prompts, picker,
                       QStringLiteral("Грешка при добавяне: %1").arg(read.error));
        return;
    }
    const std::optional<StoredStartGroup>& group = read.value;
    if (!group) {
        return;
    }
    if (!group->readable) {
        app.prompts.error(
            picker, kErrorTitle,
            QStringLiteral("Грешка при добавяне: %1").arg(unreadable_text(group->group_name)));
        return;
    }
    // Appended to the group as stored now, never to the window's list: a participant moved into
    // the group since the window opened stays.
    const MoveOutcome outcome = move_into_group(app.db, window->group_id, candidates_of(chosen));
    if (outcome.target_gone) {
        return;
    }
    if (outcome.error) {
        app.prompts.error(picker, kErrorTitle,
                          QStringLiteral("Грешка при добавяне: %1").arg(*outcome.error));
        return;
    }
    // The edit window closes as well, since its list no longer matches the stored group.
    picker->close();
    window->close();
    refresh_start_groups();
    app.prompts.information(box_parent(), kSuccessTitle,
                            QStringLiteral("Добавен е %1 участник!").arg(outcome.appended));
}

void StartTab::save_group_changes(GroupEditWindow* window) {
    const QString name = window->name_entry->text();
    const QString start_time = window->start_time_entry->text();
    const QString control = window->control_start_time_entry->text();
    // All three fields are required; an empty one stops the save before any read.
    if (name.isEmpty() || start_time.isEmpty() || control.isEmpty()) {
        app.prompts.warning(window, kWarningTitle,
                            QStringLiteral("Моля, попълнете всички полета!"));
        return;
    }
    // Read again to take the participant array as stored now, not as it was when the window
    // opened.
    const ReadResult<std::optional<DbRow>> stored = app.db.read_start_group(window->group_id);
    if (!stored) {
        report_failure(app.prompts, window,
                       QStringLiteral("Грешка при редактиране: %1").arg(stored.error));
        return;
    }
    if (!stored.value) {
        // The group no longer exists: the save ends without a message.
        return;
    }
    // The stored array goes back as it is, whether or not it can be read.
    const WriteResult written = app.db.update_start_group(window->group_id, name, start_time,
                                                          control, (*stored.value)[3].to_text());
    if (!written.ok) {
        app.prompts.error(window, kErrorTitle,
                          QStringLiteral("Грешка при редактиране: %1").arg(written.error));
        return;
    }
    window->close();
    refresh_start_groups();
    app.prompts.information(box_parent(), kSuccessTitle,
                            QStringLiteral("Групата е актуализирана успешно!"));
}

// --- delete ----------------------------------------------------------------------------------

void StartTab::delete_start_group() {
    const std::optional<SelectedGroup> selected =
        selected_group(QStringLiteral("Моля, изберете група за изтриване!"));
    if (!selected) {
        return;
    }
    if (!app.prompts.ask_yes_no(box_parent(), kConfirmTitle,
                                QStringLiteral("Сигурни ли сте, че искате да изтриете група '%1'?")
                                    .arg(selected->name))) {
        return;
    }
    // Deleted by the id of the selected line, after the user confirmed the group's name.
    const WriteResult deleted = app.db.delete_start_group(selected->id);
    if (!deleted.ok) {
        app.prompts.error(box_parent(), kErrorTitle,
                          QStringLiteral("Грешка при изтриване: %1").arg(deleted.error));
        return;
    }
    refresh_start_groups();
    app.prompts.information(box_parent(), kSuccessTitle,
                            QStringLiteral("Групата е изтрита успешно!"));
}

// --- start lists -----------------------------------------------------------------------------

void StartTab::export_start_groups_txt() {
    // The suggested file name carries a timestamp from the app's clock; cancelling the dialog
    // gives nothing and ends the export.
    const std::optional<std::filesystem::path> chosen = app.prompts.save_file(
        box_parent(), QStringLiteral("Експорт в TXT"), app.config.TXT_EXPORTS_DIR,
        QStringLiteral("start_groups_%1.txt").arg(FileUtils::get_timestamp(app.clock())),
        QStringLiteral(".txt"),
        {{QStringLiteral("Text files"), QStringLiteral("*.txt")},
         {QStringLiteral("All files"), QStringLiteral("*.*")}});
    if (!chosen) {
        return;
    }
    const QString path = path_to_qstring(*chosen);
    try {
        // A failed read throws, so a failed export shows one error message and no success message.
        const std::vector<StoredStartGroup> groups = read_all_groups();
        AgeGenderLabels labels(app.db);
        const QString text =
            StartList::text(groups, labels, FileUtils::get_formatted_datetime(app.clock()),
                            app.additional_info_var.get());
        // The file name and its folder are passed separately.
        FileUtils::save_text_file(app.config, text, path_to_qstring(chosen->filename()),
                                  chosen->parent_path());
    } catch (const std::exception& error) {
        const QString text = error_text(error);
        report_failure(app.prompts, box_parent(),
                       QStringLiteral("Грешка при експорт: %1").arg(text));
        return;
    }
    // The message shows the full chosen path.
    app.prompts.information(
        box_parent(), kSuccessTitle,
        QStringLiteral("Стартовите групи са експортирани във файл: %1").arg(path));
}

void StartTab::export_start_groups_pdf() {
    const std::optional<std::filesystem::path> chosen = app.prompts.save_file(
        box_parent(), QStringLiteral("Експорт в PDF"), app.config.PDF_EXPORTS_DIR,
        QStringLiteral("start_groups_%1.pdf").arg(FileUtils::get_timestamp(app.clock())),
        QStringLiteral(".pdf"),
        {{QStringLiteral("PDF files"), QStringLiteral("*.pdf")},
         {QStringLiteral("All files"), QStringLiteral("*.*")}});
    if (!chosen) {
        return;
    }
    const QString path = path_to_qstring(*chosen);
    try {
        const std::vector<StoredStartGroup> groups = read_all_groups();
        AgeGenderLabels labels(app.db);
        // The additional info is trimmed for the PDF, while the TXT export passes it as entered.
        PDFUtils::export_start_groups_pdf(*chosen, StartList::pdf_groups(groups, labels),
                                          app.additional_info_var.get().trimmed());
    } catch (const std::exception& error) {
        const QString text = error_text(error);
        report_failure(app.prompts, box_parent(),
                       QStringLiteral("Грешка при експорт в PDF: %1").arg(text));
        return;
    }
    app.prompts.information(
        box_parent(), kSuccessTitle,
        QStringLiteral("Стартовите групи са експортирани във файл: %1").arg(path));
}

} // namespace tarvik
