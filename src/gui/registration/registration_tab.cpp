/*
 * Builds the registration screen, with a form above a panel of the form card's check-ins and the
 * table of registered participants, and carries the operator's actions between them and the store.
 * Buttons, drop-down choices and the double-click run their handlers through guarded, and the
 * form's widgets are reached by label through reg_entries. Edit mode, held in edit_mode,
 * current_edit_id and current_edit_card, is set by edit_user and left by end_edit_mode, and it
 * decides whether write_user updates or inserts. A card from the reader passes through
 * auto_fill_card_uid to deferred calls that fill the form and then refresh the check-ins. Most
 * actions report a failed store read instead of taking it for an empty one.
 */
#include "gui/registration/registration_tab.h"

#include "base/console.h"
#include "base/error_text.h"
#include "config.h"
#include "database/saved_list.h"
#include "gui/common/app_interface.h"
#include "gui/common/deferred_calls.h"
#include "gui/common/eliding_combo_box.h"
#include "gui/common/guarded.h"
#include "gui/common/prompts.h"
#include "gui/common/scrolling_page.h"
#include "gui/common/serial_page.h"
#include "gui/common/table_view.h"
#include "gui/common/wait_cursor.h"
#include "gui/common/window_fit.h"
#include "gui/registration/reg_checkins_model.h"
#include "gui/registration/users_table_model.h"
#include "participants/participant_lists.h"
#include "utils/file_utils.h"
#include "utils/whole_file_writer.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <stdexcept>
#include <variant>

namespace tarvik {

namespace {

// Each label text is also the key of its widget in reg_entries and that widget's accessible name,
// so read_form, the clear and fill helpers and line_entry/combo_entry all reach a field through
// these constants.
const QString kUid = QStringLiteral("Card UID:");
const QString kName = QStringLiteral("Име:");
const QString kSurname = QStringLiteral("Презиме:");
const QString kFamily = QStringLiteral("Фамилия:");
const QString kStartNumber = QStringLiteral("Стартов номер:");
const QString kGender = QStringLiteral("Пол:");
const QString kAgeGroup = QStringLiteral("Възрастова група:");
const QString kSettlement = QStringLiteral("Селище:");

// Bytes as the console shows them: printable ASCII as it stands, everything else escaped.
QString printable_bytes(const QByteArray& bytes) {
    // E.g. the bytes 'A', 0x0D, 0x01 read as A\r\x01; a backslash is doubled so it is never taken
    // for the start of an escape.
    QString text;
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        if (byte == '\r') {
            text += QStringLiteral("\\r");
        } else if (byte == '\n') {
            text += QStringLiteral("\\n");
        } else if (byte == '\\') {
            text += QStringLiteral("\\\\");
        } else if (value >= 0x20 && value < 0x7f) {
            text += QLatin1Char(byte);
        } else {
            // Two lowercase hex digits, zero-padded: 0x07 gives \x07.
            text += QStringLiteral("\\x%1").arg(value, 2, 16, QLatin1Char('0'));
        }
    }
    return text;
}

QLabel* form_label(const QString& text, QWidget* parent, bool bold = false) {
    auto* label = new QLabel(text, parent);
    // Form labels use a fixed Arial 9 font whatever the application's font; only the card UID
    // label is made bold.
    QFont font(QStringLiteral("Arial"), 9);
    font.setBold(bold);
    label->setFont(font);
    return label;
}

int chars_wide(const QWidget* widget, int characters) {
    // E.g. an average character width of 7 px and 25 characters give 7 × 25 + 12 = 187 px.
    return widget->fontMetrics().averageCharWidth() * characters + 12;
}

} // namespace

RegistrationTab::RegistrationTab(QWidget* parent, AppInterface& app_)
    : RegistrationPage(parent), app(app_) {
    setObjectName(QStringLiteral("registration_tab"));
    // The widgets must exist before the refreshes, which look them up in reg_entries and fill the
    // table models.
    create_interface();
    refresh_settlements();
    refresh_users();
    // Until the COM port screen connects, the reader's messages reach its log through here.
    app.rfid_reader.set_error_callback([this](const QString& message) { on_rfid_error(message); });
}

// --- building the page -----------------------------------------------------------------------

void RegistrationTab::create_interface() {
    auto* layout = new QVBoxLayout(scrolling_content(this));
    layout->addWidget(create_form_group());
    layout->addWidget(create_checkins_group());
    // Only the users group takes spare height; the check-ins group is capped at its hint by its
    // Maximum policy.
    layout->addWidget(create_users_group(), 1);
}

QPushButton* RegistrationTab::make_button(const QString& text, int width_chars,
                                          void (RegistrationTab::*action)()) {
    auto* button = new QPushButton(text, this);
    button->setAccessibleName(text);
    // A button is never narrower than its own size hint, so its text is not cut even where it is
    // longer than width_chars characters.
    button->setMinimumWidth(std::max(chars_wide(button, width_chars), button->sizeHint().width()));
    // action is a pointer to a member of this screen, called on this through guarded when the
    // button is clicked.
    connect(button, &QPushButton::clicked, this, guarded([this, action] { (this->*action)(); }));
    return button;
}

QWidget* RegistrationTab::create_form_group() {
    auto* group = new QGroupBox(QStringLiteral("📝 Форма за регистрация"), this);
    auto* layout = new QVBoxLayout(group);
    auto* fields = new QGridLayout();
    fields->setHorizontalSpacing(8);

    const auto add_line = [&](const QString& label, int row, int column) {
        auto* entry = new QLineEdit(group);
        entry->setAccessibleName(label);
        // Every line entry has the same fixed width of 25 characters, so the form's columns line
        // up.
        entry->setFixedWidth(chars_wide(entry, 25));
        fields->addWidget(form_label(label, group, label == kUid), row, column);
        fields->addWidget(entry, row, column + 1);
        reg_entries[label] = entry;
        return entry;
    };
    const auto add_combo = [&](const QString& label, int row, const QStringList& values) {
        auto* combo = new ElidingComboBox(group, 23);
        combo->setAccessibleName(label);
        combo->setEditable(false);
        combo->addItems(values);
        // Each drop-down starts with nothing chosen.
        combo->setCurrentIndex(-1);
        combo->setFixedWidth(chars_wide(combo, 23) + 20);
        fields->addWidget(form_label(label, group), row, 3);
        fields->addWidget(combo, row, 4);
        reg_entries[label] = combo;
        return combo;
    };

    // Grid columns: 0 and 1 hold label and entry of the left fields, 2 the read button beside the
    // card UID, 3 and 4 label and widget of the right fields; column 5 stretches, so spare width
    // gathers on the right instead of spreading the fields apart.
    add_line(kUid, 0, 0);
    QPushButton* read_button =
        make_button(QStringLiteral("📖 Прочети"), 12, &RegistrationTab::read_card_for_registration);
    fields->addWidget(read_button, 0, 2);
    add_line(kName, 1, 0);
    add_line(kSurname, 2, 0);
    add_line(kFamily, 3, 0);
    add_combo(kGender, 0, {QStringLiteral("Мъж"), QStringLiteral("Жена")});
    add_combo(kAgeGroup, 1, get_age_groups());
    // Filled by refresh_settlements, which says a failed read.
    QComboBox* settlement = add_combo(kSettlement, 2, {});
    // activated is emitted only for the operator's choice, not for setCurrentIndex, so code that
    // sets the settlement shows or hides the typed-settlement line itself.
    connect(settlement, &QComboBox::activated, this,
            [this](int index) { guarded([this, index] { on_settlement_selection(index); })(); });
    add_line(kStartNumber, 3, 3);
    fields->setColumnStretch(5, 1);
    fields->setColumnMinimumWidth(2, 0);
    layout->addLayout(fields);

    auto* first_row = new QHBoxLayout();
    first_row->addWidget(make_button(QStringLiteral("💾 Запази"), 12, &RegistrationTab::save_user));
    first_row->addWidget(
        make_button(QStringLiteral("🆕 Нов"), 12, &RegistrationTab::new_registration));
    first_row->addWidget(make_button(QStringLiteral("✏️ Редактирай избран"), 16,
                                     &RegistrationTab::edit_selected_user));
    first_row->addWidget(make_button(QStringLiteral("🗑️ Изтрий избран"), 14,
                                     &RegistrationTab::delete_selected_user));
    first_row->addStretch(1);
    layout->addLayout(first_row);

    auto* second_row = new QHBoxLayout();
    second_row->addWidget(
        make_button(QStringLiteral("❌ Откажи"), 12, &RegistrationTab::cancel_edit));
    second_row->addWidget(
        make_button(QStringLiteral("💾 Запис на списък"), 16, &RegistrationTab::save_user_list));
    second_row->addWidget(
        make_button(QStringLiteral("📖 Четене на списък"), 16, &RegistrationTab::load_user_list));
    second_row->addWidget(
        make_button(QStringLiteral("📄 Експорт в TXT"), 14, &RegistrationTab::export_users_txt));
    second_row->addStretch(1);
    layout->addLayout(second_row);

    // The line for a new settlement's name stays hidden until the other-settlement choice is made
    // or a stored settlement is missing from the list.
    custom_settlement_frame = new QWidget(group);
    auto* custom = new QHBoxLayout(custom_settlement_frame);
    // Zero margins keep the line's label flush with the form's grid.
    custom->setContentsMargins(0, 0, 0, 0);
    const QString custom_label = QStringLiteral("Въведете ново селище:");
    custom->addWidget(form_label(custom_label, custom_settlement_frame));
    custom_settlement_entry = new QLineEdit(custom_settlement_frame);
    custom_settlement_entry->setAccessibleName(custom_label);
    custom_settlement_entry->setFixedWidth(chars_wide(custom_settlement_entry, 30));
    custom->addWidget(custom_settlement_entry);
    custom->addStretch(1);
    custom_settlement_frame->hide();
    layout->addWidget(custom_settlement_frame);
    return group;
}

QWidget* RegistrationTab::create_checkins_group() {
    const QString title = QStringLiteral("📋 Чеквания за избрана карта");
    auto* group = new QGroupBox(title, this);
    auto* layout = new QVBoxLayout(group);
    reg_checkin_tree = new TableView(group, title, QAbstractItemView::SingleSelection);
    // The model is a child of its view and is deleted with it.
    checkins_model = new RegCheckinsModel(reg_checkin_tree);
    reg_checkin_tree->set_table_model(checkins_model);
    // Four rows, held: the panel stays that tall instead of growing with the page.
    reg_checkin_tree->set_visible_rows(4);
    reg_checkin_tree->set_holds_height(true);
    reg_checkin_tree->set_columns_fill_width(true);
    // A bar that is always on keeps the viewport width from changing when the rows outgrow the
    // panel, which would otherwise refit the columns.
    reg_checkin_tree->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(reg_checkin_tree);
    group->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    return group;
}

QWidget* RegistrationTab::create_users_group() {
    const QString title = QStringLiteral("📋 Регистрирани потребители");
    auto* group = new QGroupBox(title, this);
    auto* layout = new QVBoxLayout(group);
    user_tree = new TableView(group, title, QAbstractItemView::SingleSelection);
    users_model = new UsersTableModel(user_tree);
    user_tree->set_table_model(users_model);
    // Twelve rows without holding, so this table grows with the spare height its group gets.
    user_tree->set_visible_rows(12);
    user_tree->set_columns_fill_width(true);
    user_tree->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(user_tree, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        guarded([this, index] { on_user_double_click(index); })();
    });
    layout->addWidget(user_tree, 1);
    app.offer_sized_table(user_tree);
    return group;
}

QLineEdit* RegistrationTab::line_entry(const QString& label) const {
    // qobject_cast gives nullptr when the widget under the label is of another type, so each label
    // must be read through the helper of its kind.
    return qobject_cast<QLineEdit*>(reg_entries.at(label));
}

QComboBox* RegistrationTab::combo_entry(const QString& label) const {
    return qobject_cast<QComboBox*>(reg_entries.at(label));
}

QStringList RegistrationTab::get_age_groups() const {
    return age_group_entries();
}

QStringList RegistrationTab::get_settlements() {
    const ReadResult<QStringList> read = read_settlements();
    // A failed read still offers the other-settlement choice, alone.
    return read ? read.value : QStringList{kOtherSettlement};
}

ReadResult<QStringList> RegistrationTab::read_settlements() {
    const ReadResult<DbRows> stored = app.db.read_all_settlements();
    if (!stored) {
        return ReadResult<QStringList>::failure(stored.error);
    }
    QStringList names;
    for (const DbRow& row : stored.value) {
        names.append(row[QStringLiteral("settlement_name")].to_text());
    }
    // The other-settlement choice always comes last, after the stored names in the order they were
    // read.
    names.append(kOtherSettlement);
    return ReadResult<QStringList>::success(std::move(names));
}

bool RegistrationTab::reload_settlements() {
    const ReadResult<QStringList> read = read_settlements();
    // On a failed read the drop-down keeps its items and the failure goes to
    // settlements_failures_; the caller learns of it from false.
    if (!read) {
        settlements_failures_.failed(
            app.prompts, app.root,
            QStringLiteral("Грешка при обновяване на селищата: %1").arg(read.error));
        return false;
    }
    settlements_failures_.succeeded();
    QComboBox* combo = combo_entry(kSettlement);
    // Refilling drops the current choice; callers that need it restore it by text.
    combo->clear();
    combo->addItems(read.value);
    return true;
}

void RegistrationTab::refresh_settlements() {
    QComboBox* combo = combo_entry(kSettlement);
    const QString current = combo->currentText();
    if (reload_settlements()) {
        // Restored by text: a settlement no longer listed leaves nothing chosen, since findText
        // then gives -1. A failed reload leaves the choice as it was.
        select_text(combo, current);
    }
}

void RegistrationTab::select_text(QComboBox* combo, const QString& text) {
    // An empty text always means no choice, even if an item with empty text exists.
    combo->setCurrentIndex(text.isEmpty() ? -1 : combo->findText(text, Qt::MatchExactly));
}

void RegistrationTab::show_custom_settlement(bool shown) {
    custom_settlement_frame->setVisible(shown);
}

void RegistrationTab::on_settlement_selection(int index) {
    // index comes from the activation, so the line shows exactly when the chosen item is the
    // other-settlement choice.
    show_custom_settlement(combo_entry(kSettlement)->itemText(index) == kOtherSettlement);
}

// --- the form --------------------------------------------------------------------------------

RegistrationForm RegistrationTab::read_form() const {
    // Texts are taken as they stand, untrimmed; checking is left to check_registration_form.
    RegistrationForm form;
    form.card_uid = line_entry(kUid)->text();
    form.name = line_entry(kName)->text();
    form.surname = line_entry(kSurname)->text();
    form.family = line_entry(kFamily)->text();
    form.gender = combo_entry(kGender)->currentText();
    form.age_group = combo_entry(kAgeGroup)->currentText();
    form.settlement = combo_entry(kSettlement)->currentText();
    form.custom_settlement = custom_settlement_entry->text();
    form.start_number = line_entry(kStartNumber)->text();
    return form;
}

void RegistrationTab::_clear_registration_fields(bool keep_uid) {
    for (const auto& [label, widget] : reg_entries) {
        // keep_uid is set when a new card arrives, so its UID stays in the form.
        if (keep_uid && label == kUid) {
            continue;
        }
        if (auto* entry = qobject_cast<QLineEdit*>(widget)) {
            entry->clear();
        } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            // Drop-downs keep their items and only lose their choice.
            combo->setCurrentIndex(-1);
        }
    }
    // The typed-settlement entry is not in reg_entries, so it is cleared and hidden here
    // separately.
    custom_settlement_entry->clear();
    show_custom_settlement(false);
}

void RegistrationTab::clear_registration_form() {
    _clear_registration_fields(false);
    // Clearing the form also leaves edit mode, so the next save inserts;
    // _clear_registration_fields alone keeps the mode.
    end_edit_mode();
}

void RegistrationTab::end_edit_mode() {
    edit_mode = false;
    // Resetting the card too means a card arriving later no longer keeps edit mode.
    current_edit_id.reset();
    current_edit_card.reset();
}

void RegistrationTab::new_registration() {
    clear_registration_form();
    app.prompts.information(app.root, kInformationTitle,
                            QStringLiteral("Режим на нова регистрация. Попълнете формата."));
}

void RegistrationTab::cancel_edit() {
    clear_registration_form();
    app.prompts.information(app.root, kInformationTitle,
                            QStringLiteral("Редактирането е отменено."));
}

void RegistrationTab::_fill_registration_form(const DbRow& user) {
    try {
        const auto text_of = [&user](const char* key) {
            return user.value(QString::fromLatin1(key)).to_text();
        };
        line_entry(kName)->setText(text_of("name"));
        line_entry(kFamily)->setText(text_of("family"));
        line_entry(kSurname)->setText(text_of("surname"));
        select_text(combo_entry(kGender), text_of("gender"));

        // The settlement is looked for in a fresh list, which the drop-down then shows; when it
        // cannot be read, in the list shown (never in "Друг" alone).
        QComboBox* settlement_combo = combo_entry(kSettlement);
        // The result is not checked: on a failed read the drop-down keeps its items, and those are
        // searched below.
        reload_settlements();
        QStringList settlements;
        for (int i = 0; i < settlement_combo->count(); ++i) {
            settlements.append(settlement_combo->itemText(i));
        }
        const QString settlement = text_of("settlement");
        custom_settlement_entry->clear();
        // Three cases: no stored settlement chooses nothing; a listed one is chosen; any other
        // name chooses the other-settlement item and goes into the typed line, which is shown.
        if (settlement.isEmpty()) {
            settlement_combo->setCurrentIndex(-1);
            show_custom_settlement(false);
        } else if (settlements.contains(settlement)) {
            select_text(settlement_combo, settlement);
            show_custom_settlement(false);
        } else {
            select_text(settlement_combo, kOtherSettlement);
            custom_settlement_entry->setText(settlement);
            show_custom_settlement(true);
        }

        // Only a missing start number is empty: a 0 is a number like any other.
        const DbValue start_number = user.value(QStringLiteral("start_number"));
        line_entry(kStartNumber)
            ->setText(start_number.is_null() ? QString() : start_number.to_text());

        const DbValue age = user.value(QStringLiteral("age_group"));
        // The age group is stored as the 1-based number of a drop-down item: 3 chooses index 2,
        // while 0, a number past the last item or a non-integer value chooses nothing.
        const std::int64_t number = age.is_integer() ? age.to_int() : 0;
        QComboBox* age_combo = combo_entry(kAgeGroup);
        age_combo->setCurrentIndex(
            number >= 1 && number <= age_combo->count() ? static_cast<int>(number - 1) : -1);
    } catch (const std::exception& error) {
        // An exception is only printed: fields filled before it keep their new texts and no box is
        // shown.
        Console::print(QStringLiteral("Грешка при попълване на форма: %1").arg(error_text(error)));
    }
}

void RegistrationTab::add_typed_settlement(const QString& name) {
    // A store that refuses the read or the write stops the save here, said in its box: going on
    // would only wait on the store again for the participant.
    const WaitCursor waiting;
    // value_or_throw turns a failed read into an exception, which reaches save_user's error box.
    const DbRows stored = app.db.read_all_settlements().value_or_throw();
    // A name already stored is used as it is: adding it again would only be refused.
    const bool known = std::any_of(stored.begin(), stored.end(), [&name](const DbRow& row) {
        // Names are compared exactly, so a name that differs only in case or spacing is added as
        // new.
        return row[QStringLiteral("settlement_name")].to_text() == name;
    });
    if (!known) {
        const WriteResult added = app.db.add_settlement(name);
        if (!added.ok) {
            Console::print(QStringLiteral("Грешка при добавяне на селище: %1").arg(added.error));
            // The failure goes to the console and, as the exception, to save_user's box.
            throw std::runtime_error(added.error.toStdString());
        }
    }
    // The drop-down is refilled with the new name while its current text stays chosen.
    refresh_settlements();
}

void RegistrationTab::save_user() {
    try {
        // add_typed_settlement is the callback check_registration_form is given for a typed
        // settlement name; whatever it throws is caught below.
        const auto checked = check_registration_form(
            read_form(), [this](const QString& name) { add_typed_settlement(name); });
        if (const auto* refused = std::get_if<QString>(&checked)) {
            // A refusal text is shown as a warning and nothing is written.
            app.prompts.warning(app.root, kWarningTitle, *refused);
            return;
        }
        // The variant holds the checked values whenever it holds no refusal text.
        write_user(std::get<RegistrationValues>(checked));
    } catch (const std::exception& error) {
        report_failure(app.prompts, app.root,
                       QStringLiteral("Грешка при запазване: %1").arg(error_text(error)));
    }
}

void RegistrationTab::write_user(const RegistrationValues& values) {
    const auto refuse_write = [this](const QString& error) {
        report_failure(app.prompts, app.root,
                       QStringLiteral("Грешка при запазване: %1").arg(error));
    };
    const QString who = values.name + QLatin1Char(' ') + values.family;
    // Both the mode and an id are needed to update; otherwise the values are inserted as a new
    // participant.
    if (edit_mode && current_edit_id) {
        const DbRow data{{QStringLiteral("name"), values.name},
                         {QStringLiteral("surname"), values.surname},
                         {QStringLiteral("family"), values.family},
                         {QStringLiteral("gender"), values.gender},
                         {QStringLiteral("age_group"), values.age_group},
                         {QStringLiteral("settlement"), values.settlement},
                         {QStringLiteral("start_number"), DbValue(values.start_number)}};
        // The card UID is not among the updated fields, so an edit never changes a participant's
        // card.
        const WriteResult updated = app.db.update_user(*current_edit_id, data);
        if (!updated.ok) {
            refuse_write(updated.error);
            return;
        }
        app.prompts.information(app.root, kSuccessTitle,
                                QStringLiteral("Потребителят %1 е актуализиран успешно!").arg(who));
    } else {
        // A failed lookup is no free card: nothing is inserted for it.
        const ReadResult<std::optional<DbRow>> holder =
            WaitCursor::during([&] { return app.db.read_user_by_card(values.card_uid); });
        // Only the lookup runs under the wait cursor; the boxes below and the insert do not.
        if (!holder) {
            refuse_write(holder.error);
            return;
        }
        // A card already held by any participant is refused with an error box.
        if (holder.value) {
            app.prompts.error(app.root, kErrorTitle,
                              QStringLiteral("Карта с този UID вече е регистрирана!"));
            return;
        }
        User user(values.card_uid, values.name);
        user.surname = values.surname;
        user.family = values.family;
        user.gender = values.gender;
        user.age_group = values.age_group;
        user.settlement = values.settlement;
        user.start_number = values.start_number;
        const WriteResult added = app.db.add_user(user);
        if (!added.ok) {
            refuse_write(added.error);
            return;
        }
        app.prompts.information(app.root, kSuccessTitle,
                                QStringLiteral("Потребителят %1 е регистриран успешно!").arg(who));
    }
    // Clearing the form empties the UID field, so the saved card is passed to refresh_reg_checkins
    // explicitly.
    refresh_users();
    clear_registration_form();
    refresh_reg_checkins(values.card_uid);
}

// --- the tables ------------------------------------------------------------------------------

void RegistrationTab::refresh_users() {
    // Rows are built in full before anything changes, so a failure at any step leaves the table's
    // lines as they were.
    std::vector<UserTableRow> rows;
    try {
        const WaitCursor waiting;
        // A failed read is neither an empty field nor an age without its label: the lines shown
        // stay.
        const AgeLabels ages(app.db.read_all_control_times().value_or_throw());
        DbRows users = app.db.read_all_users().value_or_throw();
        rows.reserve(users.size());
        for (DbRow& user : users) {
            QString age = ages.label(user.value(QStringLiteral("age_group")),
                                     user.value(QStringLiteral("gender")).to_text());
            // Each stored row moves into its table line along with its label.
            rows.push_back({std::move(user), std::move(age)});
        }
    } catch (const std::exception& error) {
        users_failures_.failed(app.prompts, app.root,
                               QStringLiteral("Грешка при обновяване на списъка с потребители: %1")
                                   .arg(error_text(error)));
        return;
    }
    users_failures_.succeeded();
    users_model->set_rows(std::move(rows));
}

void RegistrationTab::refresh_reg_checkins(std::optional<QString> card_uid,
                                           std::optional<std::chrono::milliseconds> busy_wait) {
    // Without a card given, the form's UID field is read, trimmed; an empty UID empties the panel
    // and records no card.
    const QString uid = card_uid ? *card_uid : line_entry(kUid)->text().trimmed();
    std::vector<RegCheckinRow> rows;
    if (!uid.isEmpty()) {
        try {
            ReadResult<DbRows> checkins;
            {
                // The wait cursor and the busy limit end with this block, before the rows are
                // built and before any failure box.
                const WaitCursor waiting;
                const BusyWaitLimit limit = app.db.limit_busy_wait(busy_wait);
                checkins = app.db.read_checkins_by_card(uid);
            }
            // A failed read is no card without check-ins.
            for (const DbRow& checkin : std::move(checkins).value_or_throw()) {
                rows.push_back(RegCheckinRow::of_checkin(checkin));
            }
        } catch (const std::exception& error) {
            checkins_failures_.failed(
                app.prompts, app.root,
                QStringLiteral("Грешка при обновяване на чеквания в регистрация: %1")
                    .arg(error_text(error)));
            // The panel keeps the card's lines, but never shows another card's for this one.
            if (uid != shown_checkins_card_) {
                // E.g. a failed refresh of card A while card A's lines show keeps them; while card
                // B's lines show, the panel is emptied.
                show_checkins(std::nullopt, {});
            }
            return;
        }
        checkins_failures_.succeeded();
        if (rows.empty()) {
            // A card without check-ins gets one placeholder line, so an empty panel always means
            // no card.
            rows.push_back(RegCheckinRow::no_checkins());
        }
    }
    show_checkins(uid.isEmpty() ? std::nullopt : std::optional<QString>(uid), std::move(rows));
}

void RegistrationTab::show_checkins(std::optional<QString> card_uid,
                                    std::vector<RegCheckinRow> rows) {
    // Records whose lines the panel shows, for the failure case of refresh_reg_checkins.
    shown_checkins_card_ = std::move(card_uid);
    checkins_model->set_rows(std::move(rows));
}

void RegistrationTab::edit_selected_user() {
    const std::vector<int> selected = user_tree->selected_rows();
    if (selected.empty()) {
        app.prompts.warning(app.root, kWarningTitle,
                            QStringLiteral("Моля, изберете потребител за редактиране!"));
        return;
    }
    // The topmost selected row is edited.
    edit_user(selected.front());
}

void RegistrationTab::on_user_double_click(const QModelIndex& index) {
    if (index.isValid()) {
        edit_user(index.row());
    }
}

void RegistrationTab::edit_user(int row) {
    try {
        // Rows outside the model are ignored silently.
        if (row < 0 || row >= users_model->rowCount()) {
            return;
        }
        // The card as the line shows it.
        const QString card_uid =
            users_model->index(row, UsersTableModel::CardUid).data().toString();
        // The lookup runs under the wait cursor; a failed read is reported and changes nothing in
        // the form.
        const ReadResult<std::optional<DbRow>> found =
            WaitCursor::during([&] { return app.db.read_user_by_card(card_uid); });
        if (!found) {
            report_failure(app.prompts, app.root,
                           QStringLiteral("Грешка при редактиране: %1").arg(found.error));
            return;
        }
        const std::optional<DbRow>& user = found.value;
        if (!user) {
            app.prompts.error(app.root, kErrorTitle, QStringLiteral("Потребителят не е намерен!"));
            return;
        }
        _fill_registration_form(*user);
        // _fill_registration_form leaves the UID field alone, so it is set here.
        line_entry(kUid)->setText(card_uid);
        edit_mode = true;
        // The stored id decides the update in write_user; the stored card is what
        // _fill_card_uid_field compares an arriving card against to keep editing.
        current_edit_id = (*user)[QStringLiteral("id")].to_int();
        current_edit_card = (*user)[QStringLiteral("card_uid")].to_text();
        refresh_reg_checkins(card_uid);
        app.prompts.information(app.root, kInformationTitle,
                                QStringLiteral("Режим на редактиране на потребител: %1 %2")
                                    .arg((*user)[QStringLiteral("name")].to_text(),
                                         (*user)[QStringLiteral("family")].to_text()));
    } catch (const std::exception& error) {
        report_failure(app.prompts, app.root,
                       QStringLiteral("Грешка при редактиране: %1").arg(error_text(error)));
    }
}

void RegistrationTab::delete_selected_user() {
    const std::vector<int> selected = user_tree->selected_rows();
    if (selected.empty()) {
        app.prompts.warning(app.root, kWarningTitle,
                            QStringLiteral("Моля, изберете потребител за изтриване!"));
        return;
    }
    try {
        // The id, card and name come from the table's line as last read, not from a fresh lookup.
        const UserTableRow& row = users_model->row(selected.front());
        const std::int64_t id = row.user.value(QStringLiteral("id")).to_int();
        const QString card_uid = row.user.value(QStringLiteral("card_uid")).to_text();
        const QString who = row.user.value(QStringLiteral("name")).to_text() + QLatin1Char(' ') +
                            row.user.value(QStringLiteral("family")).to_text();
        // Nothing is deleted unless the operator answers yes.
        if (!app.prompts.ask_yes_no(
                app.root, kConfirmTitle,
                QStringLiteral("Сигурни ли сте, че искате да изтриете потребителя:\nИме: %1\n"
                               "Card UID: %2")
                    .arg(who, card_uid))) {
            return;
        }
        const WriteResult deleted = app.db.delete_user(id);
        if (!deleted.ok) {
            report_failure(app.prompts, app.root,
                           QStringLiteral("Грешка при изтриване: %1").arg(deleted.error));
            return;
        }
        // Only after the store's delete succeeds is the card's entry dropped from the sync cache.
        app.drop_sync_cache_entry(card_uid);
        app.prompts.information(app.root, kSuccessTitle,
                                QStringLiteral("Потребителят %1 е изтрит успешно!").arg(who));
        refresh_users();
        clear_registration_form();
        // The panel is emptied and records no card, as the form no longer holds one.
        show_checkins(std::nullopt, {});
    } catch (const std::exception& error) {
        report_failure(app.prompts, app.root,
                       QStringLiteral("Грешка при изтриване: %1").arg(error_text(error)));
    }
}

// --- card capture ----------------------------------------------------------------------------

void RegistrationTab::show_error(const QString& text) {
    report_failure(app.prompts, app.root, text);
}

void RegistrationTab::log_to_serial_tab(const QString& message) {
    // Without the serial screen the message is dropped.
    if (app.serial_tab != nullptr) {
        app.serial_tab->log_status(message);
    }
}

void RegistrationTab::auto_fill_card_uid(const QString& card_uid) {
    // An empty UID or the text None is ignored.
    if (card_uid.isEmpty() || card_uid == QLatin1String("None")) {
        return;
    }
    if (app.notebook != nullptr) {
        // The registration page is brought to the front before the UID is filled.
        app.notebook->setCurrentIndex(AppInterface::RegistrationPageIndex);
    }
    // The fill runs 500 ms later through deferred; the card UID is captured by value.
    app.deferred.call_later(this, 500,
                            guarded([this, card_uid] { _fill_card_uid_field(card_uid); }));
}

void RegistrationTab::_fill_card_uid_field(const QString& card_uid) {
    try {
        // The form now belongs to the captured card: whatever else was being edited is left
        // alone. The edited participant's own card, compared as the lookup compares it, keeps
        // the editing: the card cannot change, and its fields are refilled from the store.
        if (card_uid != current_edit_card) {
            // E.g. while editing the participant of card A, card A arriving keeps edit mode and
            // refills the fields from the store, and card B ends it. With nothing edited,
            // current_edit_card is empty and never equals the card.
            end_edit_mode();
        }
        line_entry(kUid)->setText(card_uid);
        // A UID that is not hex text is still shown in the form but is only logged, never looked
        // up.
        if (!is_hex_text(card_uid)) {
            log_to_serial_tab(
                QStringLiteral("⚠️ Невалиден UID формат: %1").arg(card_uid));
            return;
        }
        // A failed lookup is not an unregistered card: the form is not prepared as for one.
        const ReadResult<std::optional<DbRow>> found = read_arriving_card(card_uid);
        if (!found) {
            const QString text =
                QStringLiteral("Грешка при търсене на потребител: %1").arg(found.error);
            log_to_serial_tab(QStringLiteral("❌ ") + text);
            // The failure is logged on the serial screen and also reported through
            // card_lookup_failures_.
            card_lookup_failures_.failed(app.prompts, app.root, text);
            return;
        }
        card_lookup_failures_.succeeded();
        const std::optional<DbRow>& user = found.value;
        if (user) {
            _fill_registration_form(*user);
            log_to_serial_tab(QStringLiteral("📋 Заредена карта: %1 %2")
                                  .arg((*user)[QStringLiteral("name")].to_text(),
                                       (*user)[QStringLiteral("family")].to_text()));
        } else {
            // An unregistered card clears every field but its UID, for a new registration.
            _clear_registration_fields(true);
            log_to_serial_tab(QStringLiteral("🆕 Нова карта за регистрация: %1").arg(card_uid));
        }
        // The check-ins follow 800 ms later, under the same busy limit as the card lookup.
        app.deferred.call_later(this, 800, guarded([this, card_uid] {
                                    refresh_reg_checkins(card_uid,
                                                         AppInterface::kCardLookupBusyTimeout);
                                }));
    } catch (const std::exception& error) {
        // Errors here reach only the console and the serial screen's log, never a box.
        Console::print(QStringLiteral("Грешка при попълване на UID: %1").arg(error_text(error)));
        log_to_serial_tab(
            QStringLiteral("❌ Грешка при попълване на UID: %1").arg(error_text(error)));
    }
}

void RegistrationTab::read_card_for_registration() {
    // Without a connected reader nothing is read.
    if (!app.rfid_reader.is_connected()) {
        app.prompts.error(app.root, kErrorTitle, QStringLiteral("Не сте свързани с COM порт"));
        return;
    }
    try {
        // read_once waits up to read_timeout; empty bytes mean no answer and give a warning.
        const QByteArray bytes = app.rfid_reader.read_once(read_timeout);
        if (bytes.isEmpty()) {
            app.prompts.warning(app.root, kWarningTitle,
                                QStringLiteral("Няма отговор от устройството.\n\nМоля, проверете "
                                               "дали картата е поставена правилно."));
            return;
        }
        Console::print(QStringLiteral("Прочетени данни: %1").arg(printable_bytes(bytes)));
        // Only a card of this read's own bytes counts, never one read before.
        const QStringList cards = app.process_serial_data(bytes);
        // The last card found in these bytes is used; none gives an empty UID, which
        // _check_and_fill_card_uid reports as unrecognised.
        const QString card = cards.isEmpty() ? QString() : cards.constLast();
        // The check runs 100 ms later through deferred.
        app.deferred.call_later(this, 100,
                                guarded([this, card] { _check_and_fill_card_uid(card); }));
    } catch (const std::exception& error) {
        report_failure(app.prompts, app.root,
                       QStringLiteral("Грешка при четене на карта: %1").arg(error_text(error)));
    }
}

ReadResult<std::optional<DbRow>> RegistrationTab::read_arriving_card(const QString& card_uid) {
    // A card arrives while the operator works: a held store must not freeze the window for it.
    const BusyWaitLimit limit = app.db.limit_busy_wait(AppInterface::kCardLookupBusyTimeout);
    return app.db.read_user_by_card(card_uid);
}

void RegistrationTab::_check_and_fill_card_uid(const QString& card_uid) {
    // An empty UID gives a warning and fills nothing.
    if (card_uid.isEmpty()) {
        app.prompts.warning(app.root, kWarningTitle,
                            QStringLiteral("Неуспешно разпознаване на UID."));
        return;
    }
    auto_fill_card_uid(card_uid);
    // The success box follows the request to fill, whose own fill runs later through deferred.
    app.prompts.information(app.root, kSuccessTitle,
                            QStringLiteral("Картата е прочетена: %1").arg(card_uid));
}

void RegistrationTab::on_rfid_error(const QString& error_message) {
    // The console line is printed on the calling thread; only the serial log line is posted.
    Console::print(QStringLiteral("RFID грешка: %1").arg(error_message));
    // Any thread may call this: the log line is posted to the UI thread, where the screen is
    // looked up again, so a screen gone meanwhile is simply skipped.
    const QPointer<RegistrationTab> self(this);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, error_message] {
            if (!self.isNull()) {
                self->log_to_serial_tab(QStringLiteral("⚠️ %1").arg(error_message));
            }
        },
        Qt::QueuedConnection);
}

// --- saved lists and the TXT list ------------------------------------------------------------

void RegistrationTab::save_user_list() {
    try {
        const std::optional<QString> name =
            app.prompts.ask_text(app.root, QStringLiteral("Запис на списък"),
                                 QStringLiteral("Въведете име на списъка:"));
        // A cancelled prompt or an empty name saves nothing.
        if (!name || name->isEmpty()) {
            return;
        }
        // A failed read is no empty table: nothing is stored for it.
        const ReadResult<DbRows> users = app.db.read_all_users();
        if (!users) {
            show_error(QStringLiteral("Грешка при запазване на списъка: %1").arg(users.error));
            return;
        }
        // Every participant read is passed to participants_list_json and the result is saved under
        // the given name.
        const WriteResult saved = app.db.save_list(*name, participants_list_json(users.value));
        if (!saved.ok) {
            show_error(QStringLiteral("Грешка при запазване на списъка: %1").arg(saved.error));
            return;
        }
        app.prompts.information(app.root, kSuccessTitle,
                                QStringLiteral("Списъкът '%1' е запазен успешно!").arg(*name));
    } catch (const std::exception& error) {
        show_error(QStringLiteral("Грешка при запазване на списъка: %1").arg(error_text(error)));
    }
}

void RegistrationTab::load_user_list() {
    try {
        // A failed read is said below, never taken for "no saved lists".
        const DbRows lists = app.db.read_saved_lists().value_or_throw();
        // With no saved lists only an information box shows, and no picker opens.
        if (lists.empty()) {
            app.prompts.information(app.root, kInformationTitle,
                                    QStringLiteral("Няма запазени списъци!"));
            return;
        }
        auto* picker = new QWidget(app.root, Qt::Window);
        // The picker is a top-level window owned by the main window and deleted when closed; its
        // object name lets close_list_picker find every open picker.
        picker->setAttribute(Qt::WA_DeleteOnClose);
        picker->setObjectName(QStringLiteral("list_picker"));
        picker->setWindowTitle(QStringLiteral("Избор на списък"));
        // Fitted before it is shown, so it opens whole on the owner's screen.
        fit_window_to_screen(picker, {400, 300});
        auto* layout = new QVBoxLayout(picker);
        const QString label = QStringLiteral("Изберете списък:");
        layout->addWidget(new QLabel(label, picker));
        auto* box = new QListWidget(picker);
        box->setAccessibleName(label);
        // At least ten lines of the list show, plus 8 px.
        box->setMinimumHeight(box->fontMetrics().lineSpacing() * 10 + 8);
        for (const DbRow& list : lists) {
            auto* item = new QListWidgetItem(
                QStringLiteral("%1 (%2)").arg(list[QStringLiteral("list_name")].to_text(),
                                              list[QStringLiteral("created_at")].to_text()));
            // Each item carries its list's id, which load_list_from reads back.
            item->setData(Qt::UserRole, list[QStringLiteral("id")].to_variant());
            box->addItem(item);
        }
        layout->addWidget(box, 1);
        const QString button_text = QStringLiteral("📖 Зареди списък");
        auto* button = new QPushButton(button_text, picker);
        button->setAccessibleName(button_text);
        // Each picker loads from its own list, also when the operator opened another meanwhile.
        const QPointer<QWidget> own_picker(picker);
        const QPointer<QListWidget> own_box(box);
        connect(button, &QPushButton::clicked, this,
                guarded([this, own_picker, own_box] { load_list_from(own_picker, own_box); }));
        layout->addWidget(button);
        // The last picker opened is remembered for load_selected_list and close_list_picker.
        list_picker = picker;
        list_picker_box = box;
        picker->show();
    } catch (const std::exception& error) {
        app.prompts.error(
            app.root, kErrorTitle,
            QStringLiteral("Грешка при зареждане на списъка: %1").arg(error_text(error)));
    }
}

void RegistrationTab::close_list_picker() {
    // Every picker opened, not only the last one: each loads by the ids it listed.
    if (app.root != nullptr) {
        // Only direct children of the main window named list_picker are closed, which is how
        // load_user_list creates them.
        for (QWidget* picker : app.root->findChildren<QWidget*>(QStringLiteral("list_picker"),
                                                                Qt::FindDirectChildrenOnly)) {
            picker->close();
        }
    }
    if (!list_picker.isNull()) {
        list_picker->close();
    }
}

void RegistrationTab::load_selected_list() {
    load_list_from(list_picker, list_picker_box);
}

void RegistrationTab::load_list_from(const QPointer<QWidget>& picker,
                                     const QPointer<QListWidget>& box) {
    // A picker closed meanwhile leaves a null box, and nothing happens.
    if (box.isNull()) {
        return;
    }
    QListWidgetItem* item = box->currentItem();
    // A current item must also be selected: an item left current after being deselected is
    // refused.
    if (item == nullptr || !item->isSelected()) {
        app.prompts.warning(app.root, kWarningTitle, QStringLiteral("Моля, изберете списък!"));
        return;
    }
    // The whole list is checked before anything changes; a refusal leaves the picker open.
    const std::variant<DbRows, QString> entries =
        saved_list_entries(item->data(Qt::UserRole).toLongLong());
    if (const auto* reason = std::get_if<QString>(&entries)) {
        show_error(QStringLiteral("Грешка при четене на списъка: %1").arg(*reason));
        return;
    }
    // The operator is asked only after the list has parsed, so a broken list never leads to a
    // question.
    if (!confirm_replacing_participants()) {
        return;
    }
    const WriteResult replaced = app.db.replace_participants(std::get<DbRows>(entries));
    if (!replaced.ok) {
        app.prompts.error(
            app.root, kErrorTitle,
            QStringLiteral("Грешка при зареждане на списъка: %1").arg(replaced.error));
        return;
    }
    // Every participant was replaced, so the whole card sync cache is cleared rather than single
    // entries.
    app.card_sync_cache.clear();
    refresh_users();
    // The picker closes only on success; every earlier return leaves it open for another choice.
    if (!picker.isNull()) {
        picker->close();
    }
    app.prompts.information(app.root, kSuccessTitle, QStringLiteral("Списъкът е зареден успешно!"));
}

std::variant<DbRows, QString> RegistrationTab::saved_list_entries(std::int64_t list_id) {
    // A failed read is no empty list.
    const ReadResult<std::optional<QString>> read = app.db.read_list_data(list_id);
    if (!read) {
        // A failed read passes its error text on as the refusal.
        return read.error;
    }
    const std::optional<QString>& text = read.value;
    // No stored text, or an empty one, is refused as an empty list.
    if (!text || text->isEmpty()) {
        return QStringLiteral("списъкът е празен");
    }
    try {
        return parse_saved_list(*text);
    } catch (const std::exception& error) {
        // A parse error becomes the refusal text instead of escaping.
        return error_text(error);
    }
}

bool RegistrationTab::confirm_replacing_participants() {
    const ReadResult<ParticipantCounts> counts = app.db.count_participants_and_checkins();
    if (!counts) {
        // A failed count stops the load with an error box, as false.
        app.prompts.error(app.root, kErrorTitle,
                          QStringLiteral("Грешка при зареждане на списъка: %1").arg(counts.error));
        return false;
    }
    // A load deletes every participant and their cards' check-ins: after a race that is its
    // results, so it is never done without the operator's yes.
    if (counts.value.participants == 0) {
        // With no participants there is nothing to lose, and no question is asked.
        return true;
    }
    // E.g. 40 participants and 120 check-ins are named in the question; only a yes goes on to the
    // load.
    return app.prompts.ask_yes_no(
        app.root, kConfirmTitle,
        QStringLiteral("Зареждането на списъка ще изтрие всички %1 участници и %2 чеквания на "
                       "техните карти. Продължаване?")
            .arg(counts.value.participants)
            .arg(counts.value.checkins));
}

void RegistrationTab::export_users_txt() {
    try {
        // The offered file name carries a timestamp from the application's clock and starts in the
        // user lists directory.
        const std::optional<std::filesystem::path> path = app.prompts.save_file(
            app.root, QStringLiteral("Експорт в TXT"), app.config.USER_LISTS_DIR,
            QStringLiteral("users_list_%1.txt").arg(FileUtils::get_timestamp(app.clock())),
            QStringLiteral(".txt"),
            {{QStringLiteral("Text files"), QStringLiteral("*.txt")},
             {QStringLiteral("All files"), QStringLiteral("*.*")}});
        if (!path) {
            // A cancelled dialog exports nothing.
            return;
        }
        // A failed read is no empty table: nothing is written for it.
        const ReadResult<DbRows> users = app.db.read_all_users();
        if (!users) {
            show_error(QStringLiteral("Грешка при експорт: %1").arg(users.error));
            return;
        }
        // A failed read of the control times throws and reaches the export error box below.
        const QString text = participants_txt(
            users.value, AgeLabels(app.db.read_all_control_times().value_or_throw()),
            app.clock().now());
        // The whole list or nothing: an earlier file of that name stays until the new one is
        // complete.
        if (const std::optional<QString> reason =
                WholeFileWriter::write(*path, text.toUtf8(), QIODevice::Text)) {
            // WholeFileWriter::write gives a reason only on failure.
            show_error(QStringLiteral("Грешка при експорт: %1").arg(*reason));
            return;
        }
        app.prompts.information(
            app.root, kSuccessTitle,
            QStringLiteral("Списъкът е експортиран във файл: %1").arg(path_to_qstring(*path)));
    } catch (const std::exception& error) {
        show_error(QStringLiteral("Грешка при експорт: %1").arg(error_text(error)));
    }
}

} // namespace tarvik
