/*
 * Builds the route settings page: an editor whose three drop-downs (route option, gender, age
 * group) make up the key of a route setting, beside a table of all stored settings. Picking a
 * table row copies its key and fields into the editor. Load reads the stored setting for the
 * editor's key and, when there is none, fills in the name and devices that propose_route suggests.
 * Save checks the name and the device list and then writes under the key shown in the drop-downs,
 * so the drop-downs decide which route is overwritten. Save and delete both read the table again
 * afterwards.
 */
#include "gui/settings/routes_page.h"

#include "base/console.h"
#include "base/error_text.h"
#include "classification/route_rules.h"
#include "config.h"
#include "database/db_manager.h"
#include "gui/common/app_interface.h"
#include "gui/common/guarded.h"
#include "gui/common/prompts.h"
#include "gui/common/scrolling_page.h"
#include "gui/common/table_view.h"
#include "gui/common/wait_cursor.h"
#include "gui/settings/settings_fields.h"
#include "gui/settings/store_rows_model.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvik {

namespace {

// Column order of the route table; it must match the ColumnSpec list in create_route_overview,
// since route_cell receives these numbers as column indexes.
enum RouteColumn {
    RouteId,
    RouteOption,
    RouteGender,
    RouteAge,
    RouteName,
    RouteDevices,
    RouteDescription
};
// The display text of one cell, read from the row by field name; option 3, for example, shows as
// "Маршрут 3". on_route_setting_select and delete_selected_route reuse these texts, so what they
// pick or show is what the table shows.
QString route_cell(const DbRow& row, int column) {
    switch (column) {
    case RouteId:
        return text_of(row, "id");
    case RouteOption:
        return QStringLiteral("Маршрут %1").arg(text_of(row, "route_option"));
    case RouteGender:
        return text_of(row, "gender");
    // An age group stored as a number is shown through route_age_text; any other value is shown as
    // stored.
    case RouteAge: {
        const DbValue age = row.value(QStringLiteral("age_group"));
        const auto number = age.to_optional_int();
        return number ? route_age_text(static_cast<int>(*number)) : age.to_text();
    }
    case RouteName:
        return text_of(row, "route_name");
    case RouteDevices:
        return text_of(row, "required_devices");
    case RouteDescription:
        return text_of(row, "description");
    default:
        return {};
    }
}

} // namespace

RoutesPage::RoutesPage(QWidget* parent, AppInterface& app_)
    : SettingsSection(parent, app_, "routes_page") {
    // The editor caps its own width, and stretch factor 1 gives the table all the remaining space.
    auto* layout = new QHBoxLayout(scrolling_content(this));
    layout->setContentsMargins(5, 5, 5, 5);
    layout->addWidget(create_route_editor(this));
    layout->addWidget(create_route_overview(this), 1);
}

QWidget* RoutesPage::create_route_editor(QWidget* page) {
    auto* group = new QGroupBox(
        QStringLiteral("✏️ Редактор на маршрутни настройки"), page);
    auto* column = new QVBoxLayout(group);
    column->setSpacing(3);
    // Puts a caption above its field and makes the field its buddy, so the caption's shortcut
    // moves focus to the field.
    auto add_labelled = [&](const QString& label_text, QWidget* field) {
        auto* label = new QLabel(label_text, group);
        label->setBuddy(field);
        column->addWidget(label);
        column->addWidget(field);
    };

    // Only option "1" is offered here; show_route_option adds any other option that a selected row
    // carries.
    edit_route_option = fixed_choice(group, "edit_route_option", QStringLiteral("Маршрут:"),
                                     {QStringLiteral("1")}, 10);
    // activated fires only when the user picks an item, not on setCurrentIndex, so choosing an
    // option loads its route while copying a table row into the editor does not.
    connect(edit_route_option, &QComboBox::activated, this,
            guarded([this] { load_route_settings_for_edit(); }));
    edit_gender = fixed_choice(group, "edit_gender", QStringLiteral("Пол:"),
                               {QStringLiteral("Мъж"), QStringLiteral("Жена")}, 10);
    // The first item comes before the groups from Config::AGE_GROUPS; age_group_of_editor turns
    // whichever text is chosen into a number through Config::age_group_number.
    QStringList ages{QStringLiteral("Всички")};
    ages.append(Config::AGE_GROUPS);
    edit_age_group =
        fixed_choice(group, "edit_age_group", QStringLiteral("Възрастова група:"), ages, 10);

    // The three key drop-downs share one grid: captions in column 0 and the drop-downs,
    // left-aligned, in the stretching column 1.
    auto* keys = new QGridLayout();
    keys->setColumnStretch(1, 1);
    int key_row = 0;
    for (auto [label_text, combo] :
         {std::pair{QStringLiteral("Маршрут:"), edit_route_option},
          std::pair{QStringLiteral("Пол:"), edit_gender},
          std::pair{QStringLiteral("Възрастова група:"), edit_age_group}}) {
        auto* label = new QLabel(label_text, group);
        label->setBuddy(combo);
        keys->addWidget(label, key_row, 0);
        keys->addWidget(combo, key_row, 1, Qt::AlignLeft);
        ++key_row;
    }
    column->addLayout(keys);

    edit_route_name = new QLineEdit(group);
    edit_route_name->setObjectName(QStringLiteral("edit_route_name"));
    edit_route_name->setAccessibleName(QStringLiteral("Име на маршрута:"));
    // Wide enough for about 30 characters: with a 7-pixel average character width this gives 7 *
    // 30 + 12 = 222 pixels.
    edit_route_name->setMinimumWidth(chars_wide(edit_route_name, 30));
    column->addSpacing(4);
    add_labelled(QStringLiteral("Име на маршрута:"), edit_route_name);
    // add_labelled has just appended the caption and then the field, so count() - 1 is the field's
    // index and the hint lands between caption and field.
    column->insertWidget(
        column->count() - 1,
        hint_label(QStringLiteral("(напр. М14 Старт,1,2,3,4,МФ14,6,7,8,9,10,Финал)"), group));

    edit_required_devices = new QPlainTextEdit(group);
    edit_required_devices->setObjectName(QStringLiteral("edit_required_devices"));
    edit_required_devices->setAccessibleName(QStringLiteral("Задължителни устройства:"));
    // Tab moves on to the next field instead of typing a tab into the device list.
    edit_required_devices->setTabChangesFocus(true);
    edit_required_devices->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Four text lines plus 12 pixels: with a line spacing of 16 pixels the box is 16 * 4 + 12 = 76
    // pixels high.
    edit_required_devices->setFixedHeight(edit_required_devices->fontMetrics().lineSpacing() * 4 +
                                          12);
    column->addSpacing(4);
    add_labelled(QStringLiteral("Задължителни устройства:"), edit_required_devices);
    column->insertWidget(
        column->count() - 1,
        hint_label(QStringLiteral("(разделени със запетая, напр.: 13,1,2,3,4,14,6,7,8,9,10,15)"),
                   group));

    edit_route_description = new QLineEdit(group);
    edit_route_description->setObjectName(QStringLiteral("edit_route_description"));
    edit_route_description->setAccessibleName(QStringLiteral("Описание:"));
    column->addSpacing(4);
    add_labelled(QStringLiteral("Описание:"), edit_route_description);

    auto* buttons = new QHBoxLayout();
    buttons->addWidget(make_button(group, QStringLiteral("💾 Запази"), "save_route_button",
                                   [this] { save_route_settings(); }));
    buttons->addWidget(make_button(group, QStringLiteral("🔄 Зареди"), "load_route_button",
                                   [this] { load_route_settings_for_edit(); }));
    buttons->addWidget(make_button(group, QStringLiteral("➕ Нов"), "new_route_button",
                                   [this] { new_route_setting(); }));
    column->addSpacing(6);
    column->addLayout(buttons);
    column->addStretch(1);
    // Caps the editor at about 48 average characters, so the table beside it takes the rest of the
    // width.
    group->setMaximumWidth(chars_wide(group, 48));
    return group;
}

QWidget* RoutesPage::create_route_overview(QWidget* page) {
    auto* group = new QGroupBox(
        QStringLiteral("👁️ Преглед на маршрутни настройки"), page);
    auto* column = new QVBoxLayout(group);
    auto* buttons = new QHBoxLayout();
    buttons->addWidget(
        make_button(group, QStringLiteral("🗑️ Изтрий избран маршрут"),
                    "delete_route_button", [this] { delete_selected_route(); }));
    buttons->addWidget(make_button(group, QStringLiteral("🔄 Обнови"), "refresh_routes_button",
                                   [this] { refresh_route_view(); }));
    buttons->addStretch(1);
    column->addLayout(buttons);

    route_model_ =
        new StoreRowsModel({ColumnSpec::whole(QStringLiteral("ID"), 40),
                            ColumnSpec::whole(QStringLiteral("Маршрут"), 70),
                            ColumnSpec::whole(QStringLiteral("Пол"), 60),
                            ColumnSpec::whole(QStringLiteral("Възрастова група"), 100),
                            ColumnSpec::text(QStringLiteral("Име на маршрута"), 200),
                            ColumnSpec::text(QStringLiteral("Задължителни устройства"), 200),
                            ColumnSpec::text(QStringLiteral("Описание"), 250)},
                           route_cell, this);
    route_view_tree =
        make_table(group, "route_view_tree", QStringLiteral("Маршрутни настройки"), route_model_);
    // Every change of the table's selection, by mouse or keyboard, copies the selected row into
    // the editor.
    connect(route_view_tree->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            guarded([this] { on_route_setting_select(); }));
    column->addWidget(route_view_tree, 1);
    return group;
}

// toInt gives 0 for text that is not a number; every item is a number, either from the fixed list
// or as written by show_route_option.
int RoutesPage::route_option_of_editor() const {
    return edit_route_option->currentText().toInt();
}

int RoutesPage::age_group_of_editor() const {
    return Config::age_group_number(edit_age_group->currentText());
}

// Normalises the option: " 07 " is trimmed, read as 7 and shown as "7", the form in which items
// are added and found. Text that is not a number leaves the drop-down unchanged.
void RoutesPage::show_route_option(const QString& option) {
    bool number = false;
    const QString option_text = QString::number(option.trimmed().toInt(&number));
    if (!number) {
        return;
    }
    // A restored or copied database may hold other options than the one offered; left unshown,
    // the drop-down would keep "1" and a Save would overwrite that route instead.
    if (edit_route_option->findText(option_text) < 0) {
        edit_route_option->addItem(option_text);
    }
    choose_text(edit_route_option, option_text);
}

void RoutesPage::fill_route_fields(const QString& name, const QString& devices,
                                   const QString& description) {
    edit_route_name->setText(name);
    edit_required_devices->setPlainText(devices);
    edit_route_description->setText(description);
}

// Fills the name and devices that propose_route suggests for the editor's key and clears the
// description.
void RoutesPage::show_route_proposal() {
    const RouteProposal proposal =
        propose_route(route_option_of_editor(), edit_gender->currentText(), age_group_of_editor());
    fill_route_fields(proposal.route_name, proposal.required_devices, QString());
}

// Reads the stored setting for the editor's key. A failed read goes to the console and an error
// box and leaves the fields unchanged; a thrown exception is only printed to the console.
void RoutesPage::load_route_settings_for_edit() {
    try {
        // A failed lookup is no key without a route: proposing one would let a save overwrite
        // the route that could not be read.
        const ReadResult<std::optional<DbRow>> read = WaitCursor::during([this] {
            return app.db.read_route_settings(route_option_of_editor(), edit_gender->currentText(),
                                              age_group_of_editor());
        });
        if (!read) {
            const QString text =
                QStringLiteral("Грешка при зареждане на настройки: %1").arg(read.error);
            Console::print(text);
            error(text);
            return;
        }
        const std::optional<DbRow>& row = read.value;
        if (row) {
            // The lookup carries no description.
            fill_route_fields((*row)[0].to_text(), (*row)[1].to_text(), QString());
        } else {
            show_route_proposal();
        }
    } catch (const std::exception& failure) {
        Console::print(
            QStringLiteral("Грешка при зареждане на настройки: %1").arg(error_text(failure)));
    }
}

void RoutesPage::new_route_setting() {
    show_route_proposal();
}

// The steps run in order: an empty name stops with a warning, a device list that
// read_route_devices refuses stops with a warning or an error as it marks, and only then is the
// setting written. The key comes from the drop-downs at the moment of saving, not from the row
// selected in the table.
void RoutesPage::save_route_settings() {
    const QString name = edit_route_name->text().trimmed();
    const QString description = edit_route_description->text().trimmed();
    if (name.isEmpty()) {
        warning(QStringLiteral("Моля, въведете име на маршрута!"));
        return;
    }
    const RouteDevicesReading devices = read_route_devices(edit_required_devices->toPlainText());
    if (devices.refusal == RouteDevicesReading::Refusal::Warning) {
        warning(devices.message);
        return;
    }
    if (devices.refusal == RouteDevicesReading::Refusal::Error) {
        error(devices.message);
        return;
    }
    const WriteResult result =
        app.db.save_route_setting(route_option_of_editor(), edit_gender->currentText(),
                                  age_group_of_editor(), name, devices.devices, description);
    if (!result) {
        error(QStringLiteral("Грешка при запазване: %1").arg(result.error));
        return;
    }
    // After a successful save the table is read again; the editor keeps what was typed.
    information(QStringLiteral("Маршрутните настройки са запазени!"));
    refresh_route_view();
}

void RoutesPage::refresh_route_view() {
    show_read(route_model_, WaitCursor::during([this] { return app.db.read_all_route_settings(); }),
              QStringLiteral("Грешка при обновяване на маршрутите"));
}

// Copies the selected row into the editor: the option through show_route_option, gender and age
// group through choose_text, where a text the drop-down lacks leaves it as it was, then the three
// fields. Nothing is read from the store, and an empty selection leaves the editor as it is.
void RoutesPage::on_route_setting_select() {
    const DbRow* row = selected_row(route_view_tree, route_model_);
    if (row == nullptr) {
        return;
    }
    show_route_option(text_of(*row, "route_option"));
    choose_text(edit_gender, route_cell(*row, RouteGender));
    choose_text(edit_age_group, route_cell(*row, RouteAge));
    fill_route_fields(route_cell(*row, RouteName), route_cell(*row, RouteDevices),
                      route_cell(*row, RouteDescription));
}

void RoutesPage::delete_selected_route() {
    const DbRow* selected = selected_row(route_view_tree, route_model_);
    if (selected == nullptr) {
        warning(QStringLiteral("Моля, изберете маршрут за изтриване!"));
        return;
    }
    // A copy, because the pointer refers into the model, which the refresh after deletion fills
    // again.
    const DbRow row = *selected;
    // A row with fewer than seven fields, the number of table columns, is refused before the
    // confirmation is asked.
    if (row.size() < 7) {
        error(QStringLiteral("Невалидни данни за маршрут!"));
        return;
    }
    const QString question =
        QStringLiteral("Сигурни ли сте, че искате да изтриете този маршрут?\n\n"
                       "Маршрут: %1\nПол: %2\nВъзрастова група: %3\nИме: %4")
            .arg(route_cell(row, RouteOption), route_cell(row, RouteGender),
                 route_cell(row, RouteAge), route_cell(row, RouteName));
    if (!app.prompts.ask_yes_no(this, QStringLiteral("Потвърждение за изтриване"), question)) {
        return;
    }
    // Deletion goes by the row's id, not by the key in the drop-downs.
    const WriteResult result =
        app.db.delete_route_setting(row.value(QStringLiteral("id")).to_int());
    if (!result) {
        error(QStringLiteral("Грешка при изтриване на маршрут: %1").arg(result.error));
        return;
    }
    information(QStringLiteral("Маршрутът е изтрит успешно!"));
    refresh_route_view();
    // The editor's text fields are cleared after deletion, while the drop-downs keep the deleted
    // route's key.
    fill_route_fields(QString(), QString(), QString());
}

} // namespace tarvik
