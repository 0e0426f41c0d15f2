#include "gui/settings/settings_tab.h"

#include "base/console.h"
#include "classification/route_rules.h"
#include "config.h"
#include "database/database_error.h"
#include "database/db_manager.h"
#include "database/system_info.h"
#include "gui/common/app_interface.h"
#include "gui/common/guarded.h"
#include "gui/common/prompts.h"
#include "gui/common/registration_page.h"
#include "gui/common/scrolling_page.h"
#include "gui/common/start_page.h"
#include "gui/common/table_view.h"
#include "gui/settings/instructions_window.h"
#include "gui/settings/store_rows_model.h"
#include "rfid/reader.h"
#include "utils/text_columns.h"

#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tarvik {

namespace {

const QString kWarningTitle = QStringLiteral("Предупреждение");
const QString kErrorTitle = QStringLiteral("Грешка");
const QString kSuccessTitle = QStringLiteral("Успех");

const QStringList kTimezones = {"UTC-12", "UTC-11", "UTC-10", "UTC-9",  "UTC-8",
                                "UTC-7",  "UTC-6",  "UTC-5",  "UTC-4",  "UTC-3",
                                "UTC-2",  "UTC-1",  "UTC±0",  "UTC+1",  "UTC+2 (България)",
                                "UTC+3",  "UTC+4",  "UTC+5",  "UTC+6",  "UTC+7",
                                "UTC+8",  "UTC+9",  "UTC+10", "UTC+11", "UTC+12"};
const QString kDefaultTimezone = QStringLiteral("UTC+2 (България)");

enum RouteColumn {
    RouteId,
    RouteOption,
    RouteGender,
    RouteAge,
    RouteName,
    RouteDevices,
    RouteDescription
};
enum ControlTimeColumn {
    TimeId,
    TimeAgeGroup,
    TimeGender,
    TimeDescription,
    TimeMinutes,
    TimeAction
};
enum SettlementColumn { SettlementId, SettlementName, SettlementAction };

QString text_of(const DbRow& row, const char* name) {
    return row.value(QString::fromLatin1(name)).to_text();
}

QString route_cell(const DbRow& row, int column) {
    switch (column) {
    case RouteId:
        return text_of(row, "id");
    case RouteOption:
        return QStringLiteral("Маршрут %1").arg(text_of(row, "route_option"));
    case RouteGender:
        return text_of(row, "gender");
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

QString control_time_cell(const DbRow& row, int column) {
    switch (column) {
    case TimeId:
        return text_of(row, "id");
    case TimeAgeGroup:
        return text_of(row, "age_group");
    case TimeGender:
        return text_of(row, "gender");
    case TimeDescription:
        return text_of(row, "description");
    case TimeMinutes:
        return text_of(row, "control_time");
    case TimeAction:
        return QStringLiteral("✏️ Редактирай");
    default:
        return {};
    }
}

QString settlement_cell(const DbRow& row, int column) {
    switch (column) {
    case SettlementId:
        return text_of(row, "id");
    case SettlementName:
        return text_of(row, "settlement_name");
    case SettlementAction:
        return QStringLiteral("🗑️ Изтрий");
    default:
        return {};
    }
}

std::vector<ColumnSpec> equal_columns(const QStringList& headers, int width) {
    std::vector<ColumnSpec> columns;
    for (const QString& header : headers) {
        columns.push_back({header, width});
    }
    return columns;
}

// The width of `count` average characters of the widget's font, as the Parts size their fields.
int chars_wide(const QWidget* widget, int count) {
    return widget->fontMetrics().averageCharWidth() * count + 12;
}

QLabel* hint_label(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("color: #555555;"));
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.9);
    label->setFont(font);
    label->setWordWrap(true);
    return label;
}

QComboBox* fixed_choice(QWidget* parent, const char* name, const QString& accessible,
                        const QStringList& items, int width_chars) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    combo->setAccessibleName(accessible);
    combo->addItems(items);
    combo->setEditable(false);
    combo->setMinimumWidth(chars_wide(combo, width_chars) + 24);
    return combo;
}

// Selects the item of that text; a text the drop-down does not offer leaves it as it is.
void choose_text(QComboBox* combo, const QString& text) {
    const int index = combo->findText(text);
    if (index >= 0) {
        combo->setCurrentIndex(index);
    }
}

TableView* make_table(QWidget* parent, const char* name, const QString& accessible,
                      StoreRowsModel* model) {
    auto* view = new TableView(parent, accessible, QAbstractItemView::SingleSelection);
    view->setObjectName(QString::fromLatin1(name));
    view->set_table_model(model);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view->set_visible_rows(15);
    return view;
}

// The first selected row of a table, or nothing.
const DbRow* selected_row(const TableView* view, const StoreRowsModel* model) {
    const std::vector<int> rows = view->selected_rows();
    if (rows.empty() || rows.front() >= static_cast<int>(model->rows().size())) {
        return nullptr;
    }
    return &model->row(rows.front());
}

QFrame* separator(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace

SettingsTab::SettingsTab(QWidget* parent, AppInterface& app_) : SettingsPage(parent), app(app_) {
    setObjectName(QStringLiteral("settings_tab"));
    create_interface();
    refresh_control_times();
    refresh_settlements();
    refresh_route_view();
}

void SettingsTab::create_interface() {
    // The page's own stretch gives way to the notebook; the shell's table-size row goes below.
    QVBoxLayout* layout = page_layout();
    while (layout->count() > 0) {
        delete layout->takeAt(0);
    }
    layout->setContentsMargins(5, 5, 5, 5);
    inner_notebook = new QTabWidget(this);
    inner_notebook->setObjectName(QStringLiteral("settings_notebook"));
    inner_notebook->setAccessibleName(QStringLiteral("Настройки"));
    layout->addWidget(inner_notebook, 1);
    create_route_settings_tab(inner_notebook);
    create_times_frame(inner_notebook);
    create_settlements_frame(inner_notebook);
    create_system_frame(inner_notebook);
}

QPushButton* SettingsTab::make_button(QWidget* parent, const QString& text, const char* name,
                                      void (SettingsTab::*action)()) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAccessibleName(text);
    connect(button, &QPushButton::clicked, this, guarded([this, action] { (this->*action)(); }));
    return button;
}

void SettingsTab::information(const QString& text) {
    app.prompts.information(this, kSuccessTitle, text);
}

void SettingsTab::warning(const QString& text) {
    app.prompts.warning(this, kWarningTitle, text);
}

void SettingsTab::error(const QString& text) {
    app.prompts.error(this, kErrorTitle, text);
}

// --- routes ------------------------------------------------------------------------------------

void SettingsTab::create_route_settings_tab(QTabWidget* notebook) {
    auto* page = new QWidget(notebook);
    page->setObjectName(QStringLiteral("routes_page"));
    auto* layout = new QHBoxLayout(scrolling_content(page));
    layout->setContentsMargins(5, 5, 5, 5);
    layout->addWidget(create_route_editor(page));
    layout->addWidget(create_route_overview(page), 1);
    notebook->addTab(page, QStringLiteral("🛣️ Маршрути"));
}

QWidget* SettingsTab::create_route_editor(QWidget* page) {
    auto* group = new QGroupBox(
        QStringLiteral("✏️ Редактор на маршрутни настройки"), page);
    auto* column = new QVBoxLayout(group);
    column->setSpacing(3);
    auto add_labelled = [&](const QString& label_text, QWidget* field) {
        auto* label = new QLabel(label_text, group);
        label->setBuddy(field);
        column->addWidget(label);
        column->addWidget(field);
    };

    edit_route_option = fixed_choice(group, "edit_route_option", QStringLiteral("Маршрут:"),
                                     {QStringLiteral("1")}, 10);
    connect(edit_route_option, &QComboBox::activated, this,
            guarded([this] { load_route_settings_for_edit(); }));
    edit_gender = fixed_choice(group, "edit_gender", QStringLiteral("Пол:"),
                               {QStringLiteral("Мъж"), QStringLiteral("Жена")}, 10);
    QStringList ages{QStringLiteral("Всички")};
    ages.append(Config::AGE_GROUPS);
    edit_age_group =
        fixed_choice(group, "edit_age_group", QStringLiteral("Възрастова група:"), ages, 10);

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
    edit_route_name->setMinimumWidth(chars_wide(edit_route_name, 30));
    column->addSpacing(4);
    add_labelled(QStringLiteral("Име на маршрута:"), edit_route_name);
    column->insertWidget(
        column->count() - 1,
        hint_label(QStringLiteral("(напр. М14 Старт,1,2,3,4,МФ14,6,7,8,9,10,Финал)"), group));

    edit_required_devices = new QPlainTextEdit(group);
    edit_required_devices->setObjectName(QStringLiteral("edit_required_devices"));
    edit_required_devices->setAccessibleName(QStringLiteral("Задължителни устройства:"));
    edit_required_devices->setTabChangesFocus(true);
    edit_required_devices->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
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
                                   &SettingsTab::save_route_settings));
    buttons->addWidget(make_button(group, QStringLiteral("🔄 Зареди"), "load_route_button",
                                   &SettingsTab::load_route_settings_for_edit));
    buttons->addWidget(make_button(group, QStringLiteral("➕ Нов"), "new_route_button",
                                   &SettingsTab::new_route_setting));
    column->addSpacing(6);
    column->addLayout(buttons);
    column->addStretch(1);
    group->setMaximumWidth(chars_wide(group, 48));
    return group;
}

QWidget* SettingsTab::create_route_overview(QWidget* page) {
    auto* group = new QGroupBox(
        QStringLiteral("👁️ Преглед на маршрутни настройки"), page);
    auto* column = new QVBoxLayout(group);
    auto* buttons = new QHBoxLayout();
    buttons->addWidget(
        make_button(group, QStringLiteral("🗑️ Изтрий избран маршрут"),
                    "delete_route_button", &SettingsTab::delete_selected_route));
    buttons->addWidget(make_button(group, QStringLiteral("🔄 Обнови"), "refresh_routes_button",
                                   &SettingsTab::refresh_route_view));
    buttons->addStretch(1);
    column->addLayout(buttons);

    route_model_ = new StoreRowsModel({{QStringLiteral("ID"), 40},
                                       {QStringLiteral("Маршрут"), 70},
                                       {QStringLiteral("Пол"), 60},
                                       {QStringLiteral("Възрастова група"), 100},
                                       {QStringLiteral("Име на маршрута"), 200},
                                       {QStringLiteral("Задължителни устройства"), 200},
                                       {QStringLiteral("Описание"), 250}},
                                      route_cell, this);
    route_view_tree =
        make_table(group, "route_view_tree", QStringLiteral("Маршрутни настройки"), route_model_);
    connect(route_view_tree->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            guarded([this] { on_route_setting_select(); }));
    column->addWidget(route_view_tree, 1);
    return group;
}

int SettingsTab::route_option_of_editor() const {
    return edit_route_option->currentText().toInt();
}

int SettingsTab::age_group_of_editor() const {
    return Config::age_group_number(edit_age_group->currentText());
}

void SettingsTab::fill_route_fields(const QString& name, const QString& devices,
                                    const QString& description) {
    edit_route_name->setText(name);
    edit_required_devices->setPlainText(devices);
    edit_route_description->setText(description);
}

void SettingsTab::show_route_proposal() {
    const RouteProposal proposal =
        propose_route(route_option_of_editor(), edit_gender->currentText(), age_group_of_editor());
    fill_route_fields(proposal.route_name, proposal.required_devices, QString());
}

void SettingsTab::load_route_settings_for_edit() {
    try {
        const auto row = app.db.get_route_settings(
            route_option_of_editor(), edit_gender->currentText(), age_group_of_editor());
        if (row) {
            // The lookup carries no description.
            fill_route_fields((*row)[0].to_text(), (*row)[1].to_text(), QString());
        } else {
            show_route_proposal();
        }
    } catch (const std::exception& failure) {
        Console::print(QStringLiteral("Грешка при зареждане на настройки: %1")
                           .arg(QString::fromUtf8(failure.what())));
    }
}

void SettingsTab::new_route_setting() {
    show_route_proposal();
}

void SettingsTab::save_route_settings() {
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
    information(QStringLiteral("Маршрутните настройки са запазени!"));
    refresh_route_view();
}

void SettingsTab::refresh_route_view() {
    route_model_->set_rows(app.db.get_all_route_settings());
}

void SettingsTab::on_route_setting_select() {
    const DbRow* row = selected_row(route_view_tree, route_model_);
    if (row == nullptr) {
        return;
    }
    choose_text(edit_route_option, text_of(*row, "route_option"));
    choose_text(edit_gender, route_cell(*row, RouteGender));
    choose_text(edit_age_group, route_cell(*row, RouteAge));
    fill_route_fields(route_cell(*row, RouteName), route_cell(*row, RouteDevices),
                      route_cell(*row, RouteDescription));
}

void SettingsTab::delete_selected_route() {
    const DbRow* selected = selected_row(route_view_tree, route_model_);
    if (selected == nullptr) {
        warning(QStringLiteral("Моля, изберете маршрут за изтриване!"));
        return;
    }
    const DbRow row = *selected;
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
    const WriteResult result =
        app.db.delete_route_setting(row.value(QStringLiteral("id")).to_int());
    if (!result) {
        error(QStringLiteral("Грешка при изтриване на маршрут: %1").arg(result.error));
        return;
    }
    information(QStringLiteral("Маршрутът е изтрит успешно!"));
    refresh_route_view();
    fill_route_fields(QString(), QString(), QString());
}

// --- control times -----------------------------------------------------------------------------

void SettingsTab::create_times_frame(QTabWidget* notebook) {
    auto* page = new QWidget(notebook);
    page->setObjectName(QStringLiteral("control_times_page"));
    auto* layout = new QVBoxLayout(scrolling_content(page));
    layout->setContentsMargins(5, 5, 5, 5);
    control_time_model_ = new StoreRowsModel(
        equal_columns({QStringLiteral("ID"), QStringLiteral("Възрастова група"),
                       QStringLiteral("Пол"), QStringLiteral("Описание"),
                       QStringLiteral("Контролно време (мин)"), QStringLiteral("Действие")},
                      120),
        control_time_cell, this);
    control_time_tree = make_table(page, "control_time_tree", QStringLiteral("Контролни времена"),
                                   control_time_model_);
    layout->addWidget(control_time_tree, 1);
    auto* buttons = new QHBoxLayout();
    buttons->addWidget(make_button(page,
                                   QStringLiteral("✏️ Редактирай избрано"),
                                   "edit_control_time_button", &SettingsTab::edit_control_time));
    buttons->addStretch(1);
    layout->addLayout(buttons);
    notebook->addTab(page, QStringLiteral("⏱️ Контролни времена"));
}

void SettingsTab::refresh_control_times() {
    control_time_model_->set_rows(app.db.get_all_control_times());
}

void SettingsTab::edit_control_time() {
    const DbRow* selected = selected_row(control_time_tree, control_time_model_);
    if (selected == nullptr) {
        warning(QStringLiteral("Моля, изберете контролно време за редактиране!"));
        return;
    }
    const DbRow row = *selected;
    const QString description = text_of(row, "description");
    const QString gender = text_of(row, "gender");
    const auto minutes = app.prompts.ask_integer(
        this, QStringLiteral("Редактиране на контролно време"),
        QStringLiteral("Въведете ново контролно време (в минути) за %1 (%2):")
            .arg(description, gender),
        static_cast<int>(row.value(QStringLiteral("control_time")).to_int()), 1, 180);
    if (!minutes) {
        return;
    }
    const WriteResult result =
        app.db.update_control_time(row.value(QStringLiteral("id")).to_int(), *minutes);
    if (!result) {
        error(QStringLiteral("Грешка при обновяване: %1").arg(result.error));
        return;
    }
    information(QStringLiteral("Контролното време за %1 (%2) е променено на %3 минути!")
                    .arg(description, gender)
                    .arg(*minutes));
    refresh_control_times();
}

// --- settlements -------------------------------------------------------------------------------

void SettingsTab::create_settlements_frame(QTabWidget* notebook) {
    auto* page = new QWidget(notebook);
    page->setObjectName(QStringLiteral("settlements_page"));
    auto* layout = new QVBoxLayout(scrolling_content(page));
    layout->setContentsMargins(5, 5, 5, 5);
    settlement_model_ = new StoreRowsModel(
        equal_columns({QStringLiteral("ID"), QStringLiteral("Селище"), QStringLiteral("Действие")},
                      150),
        settlement_cell, this);
    settlement_tree =
        make_table(page, "settlement_tree", QStringLiteral("Селища"), settlement_model_);
    layout->addWidget(settlement_tree, 1);

    auto* entry_row = new QHBoxLayout();
    auto* label = new QLabel(QStringLiteral("Ново селище:"), page);
    new_settlement_entry = new QLineEdit(page);
    new_settlement_entry->setObjectName(QStringLiteral("new_settlement_entry"));
    new_settlement_entry->setAccessibleName(label->text());
    new_settlement_entry->setMinimumWidth(chars_wide(new_settlement_entry, 30));
    label->setBuddy(new_settlement_entry);
    entry_row->addWidget(label);
    entry_row->addWidget(new_settlement_entry, 1);
    entry_row->addWidget(make_button(page, QStringLiteral("➕ Добави"), "save_new_settlement_button",
                                     &SettingsTab::save_new_settlement));
    layout->addLayout(entry_row);

    auto* buttons = new QHBoxLayout();
    buttons->addWidget(make_button(page, QStringLiteral("➕ Добави селище"), "add_settlement_button",
                                   &SettingsTab::add_settlement));
    buttons->addWidget(make_button(page, QStringLiteral("🗑️ Изтрий избрано"),
                                   "delete_settlement_button", &SettingsTab::delete_settlement));
    buttons->addWidget(make_button(page, QStringLiteral("🔄 Обнови"), "refresh_settlements_button",
                                   &SettingsTab::refresh_settlements));
    buttons->addStretch(1);
    layout->addLayout(buttons);
    notebook->addTab(page, QStringLiteral("🏙️ Селища"));
}

void SettingsTab::refresh_settlements() {
    settlement_model_->set_rows(app.db.get_all_settlements());
}

bool SettingsTab::store_settlement(const QString& name, const QString& shown_name) {
    const WriteResult result = app.db.add_settlement(name);
    if (!result) {
        error(result.error.contains(QStringLiteral("UNIQUE constraint failed"))
                  ? QStringLiteral("Селището вече съществува!")
                  : QStringLiteral("Грешка при добавяне: %1").arg(result.error));
        return false;
    }
    information(QStringLiteral("Селището '%1' е добавено успешно!").arg(shown_name));
    return true;
}

void SettingsTab::save_new_settlement() {
    const QString name = new_settlement_entry->text().trimmed();
    if (name.isEmpty()) {
        warning(QStringLiteral("Моля, въведете име на селище!"));
        return;
    }
    if (store_settlement(name, name)) {
        new_settlement_entry->clear();
        refresh_settlements();
    }
}

void SettingsTab::add_settlement() {
    const auto typed = app.prompts.ask_text(this, QStringLiteral("Добавяне на селище"),
                                            QStringLiteral("Въведете име на новото селище:"));
    if (!typed || typed->trimmed().isEmpty()) {
        return;
    }
    // The box names the settlement as typed, surrounding spaces and all.
    if (store_settlement(typed->trimmed(), *typed)) {
        refresh_settlements();
    }
}

void SettingsTab::delete_settlement() {
    const DbRow* selected = selected_row(settlement_tree, settlement_model_);
    if (selected == nullptr) {
        warning(QStringLiteral("Моля, изберете селище за изтриване!"));
        return;
    }
    const DbRow row = *selected;
    const QString name = text_of(row, "settlement_name");
    if (!app.prompts.ask_yes_no(
            this, QStringLiteral("Потвърждение"),
            QStringLiteral("Сигурни ли сте, че искате да изтриете селището '%1'?").arg(name))) {
        return;
    }
    const WriteResult result = app.db.delete_settlement(row.value(QStringLiteral("id")).to_int());
    if (!result) {
        error(QStringLiteral("Грешка при изтриване: %1").arg(result.error));
        return;
    }
    information(QStringLiteral("Селището '%1' е изтрито успешно!").arg(name));
    refresh_settlements();
}

// --- system ------------------------------------------------------------------------------------

void SettingsTab::create_system_frame(QTabWidget* notebook) {
    auto* page = new QWidget(notebook);
    page->setObjectName(QStringLiteral("system_page"));
    auto* layout = new QVBoxLayout(scrolling_content(page));
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addWidget(create_timezone_group(page));
    layout->addWidget(separator(page));
    layout->addWidget(create_additional_info_group(page));
    layout->addWidget(separator(page));

    auto* buttons = new QHBoxLayout();
    const struct {
        QString text;
        const char* name;
        void (SettingsTab::*action)();
    } actions[] = {
        {QStringLiteral("💾 Резервно копие"), "backup_button", &SettingsTab::backup_database},
        {QStringLiteral("🔄 Възстановяване"), "restore_button", &SettingsTab::restore_database},
        {QStringLiteral("🔧 Поправи настройки"), "fix_routes_button",
         &SettingsTab::fix_route_settings_all_devices},
        {QStringLiteral("ℹ️ Системна информация"), "system_info_button",
         &SettingsTab::show_system_info},
        {QStringLiteral("📖 Инструкция за работа"), "instructions_button",
         &SettingsTab::show_instruction_all_devices},
    };
    for (const auto& action : actions) {
        QPushButton* button = make_button(page, action.text, action.name, action.action);
        button->setMinimumWidth(std::max(button->sizeHint().width(), chars_wide(button, 22)));
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    layout->addLayout(buttons);
    layout->addStretch(1);
    notebook->addTab(page, QStringLiteral("🔧 Системна"));
}

QWidget* SettingsTab::create_timezone_group(QWidget* page) {
    auto* group = new QGroupBox(QStringLiteral("🌍 Времева зона"), page);
    auto* row = new QHBoxLayout(group);
    auto* label = new QLabel(QStringLiteral("Изберете времева зона:"), group);
    timezone_combo = fixed_choice(group, "timezone_combo", label->text(), kTimezones, 25);
    timezone_combo->setCurrentText(kDefaultTimezone);
    label->setBuddy(timezone_combo);
    row->addWidget(label);
    row->addWidget(timezone_combo);
    row->addWidget(make_button(group, QStringLiteral("🕐 Приложи времева зона"),
                               "apply_timezone_button", &SettingsTab::apply_timezone));
    timezone_status = new QLabel(QStringLiteral("Текуща зона: %1").arg(kDefaultTimezone), group);
    timezone_status->setObjectName(QStringLiteral("timezone_status"));
    timezone_status->setStyleSheet(QStringLiteral("color: green;"));
    row->addSpacing(10);
    row->addWidget(timezone_status);
    row->addStretch(1);
    return group;
}

QWidget* SettingsTab::create_additional_info_group(QWidget* page) {
    auto* group = new QGroupBox(
        QStringLiteral(
            "ℹ️ Допълнителна информация (до 50 символа)"),
        page);
    auto* column = new QVBoxLayout(group);
    auto* label =
        new QLabel(QStringLiteral("Тази информация ще се показва при всички разпечатки:"), group);
    column->addWidget(label);

    additional_info_entry_ = new QLineEdit(group);
    additional_info_entry_->setObjectName(QStringLiteral("additional_info_entry"));
    additional_info_entry_->setAccessibleName(label->text());
    additional_info_entry_->setMinimumWidth(chars_wide(additional_info_entry_, 70));
    additional_info_entry_->setText(app.additional_info_var.get());
    label->setBuddy(additional_info_entry_);
    char_count_label_ = new QLabel(group);
    char_count_label_->setObjectName(QStringLiteral("char_count_label"));
    char_count_label_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto* entry_row = new QHBoxLayout();
    auto* entry_column = new QVBoxLayout();
    entry_column->addWidget(additional_info_entry_);
    entry_column->addWidget(char_count_label_);
    entry_row->addLayout(entry_column);
    entry_row->addStretch(1);
    column->addLayout(entry_row);

    // The entry writes the variable; the variable's watches cut and count; the entry then
    // shows the variable as it stands.
    connect(additional_info_entry_, &QLineEdit::textEdited, this,
            [this](const QString& text) { guarded([&] { app.additional_info_var.set(text); })(); });
    connect(&app.additional_info_var, &WatchedText::changed, this, [this](const QString& text) {
        if (additional_info_entry_->text() != text) {
            const int cursor =
                std::min(additional_info_entry_->cursorPosition(), static_cast<int>(text.size()));
            additional_info_entry_->setText(text);
            additional_info_entry_->setCursorPosition(cursor);
        }
    });
    const QPointer<SettingsTab> self(this);
    app.additional_info_var.add_watch([self] {
        if (self) {
            self->validate_additional_info();
        }
    });
    app.additional_info_var.add_watch([self] {
        if (self) {
            self->update_char_count();
        }
    });
    update_char_count();
    return group;
}

void SettingsTab::validate_additional_info() {
    const QString& text = app.additional_info_var.get();
    if (code_point_count(text) > kAdditionalInfoLimit) {
        app.additional_info_var.set(left_code_points(text, kAdditionalInfoLimit));
    }
}

void SettingsTab::update_char_count() {
    char_count_label_->setText(QStringLiteral("%1/%2 символа")
                                   .arg(code_point_count(app.additional_info_var.get()))
                                   .arg(kAdditionalInfoLimit));
}

void SettingsTab::apply_timezone() {
    const QString zone = timezone_combo->currentText();
    app.time_utils.set_timezone(zone);
    timezone_status->setText(QStringLiteral("Текуща зона: %1").arg(zone));
    timezone_status->setStyleSheet(QStringLiteral("color: green;"));
    information(QStringLiteral("Времевата зона е зададена на %1").arg(zone));
}

void SettingsTab::backup_database() {
    try {
        const std::filesystem::path archive = app.db.create_archive();
        information(QStringLiteral("Резервно копие създадено: %1")
                        .arg(QDir::toNativeSeparators(path_to_qstring(archive))));
    } catch (const std::exception& failure) {
        error(QStringLiteral("Грешка при създаване на резервно копие: %1")
                  .arg(QString::fromUtf8(failure.what())));
    }
}

void SettingsTab::restore_database() {
    // The dialogs come first: nothing holds the store while the operator decides.
    const auto source = app.prompts.open_file(
        this, QStringLiteral("Изберете резервно копие"), app.config.ARCHIVES_DIR,
        {{QStringLiteral("Database files"), QStringLiteral("*.db")},
         {QStringLiteral("All files"), QStringLiteral("*.*")}});
    if (!source) {
        return;
    }
    if (!app.prompts.ask_yes_no(this, QStringLiteral("Потвърждение"),
                                QStringLiteral("Сигурни ли сте, че искате да възстановите базата "
                                               "данни?\nТова ще презапише текущите данни!"))) {
        return;
    }
    // One store operation: checks the file, swaps it in under the store's lock and reconnects;
    // a refused or failed restore leaves the database as it was.
    const WriteResult result = app.db.restore_from(*source);
    if (!result) {
        error(QStringLiteral("Грешка при възстановяване: %1").arg(result.error));
        return;
    }
    // Ids held by an open form or window belong to the replaced data.
    app.registration_tab->end_edit_mode();
    app.registration_tab->close_list_picker();
    app.start_tab->close_edit_windows();
    app.card_sync_cache.clear();
    app.refresh_all_data();
    information(QStringLiteral("Базата данни е възстановена успешно!"));
}

void SettingsTab::fix_route_settings_all_devices() {
    const WriteResult result = app.db.init_route_settings();
    if (!result) {
        error(QStringLiteral("Грешка при поправка на настройките: %1").arg(result.error));
        return;
    }
    refresh_route_view();
    information(QStringLiteral("Настройките на маршрутите са поправени!"));
}

void SettingsTab::show_system_info() {
    SystemFacts facts = running_system_facts();
    facts.database_path = QDir::toNativeSeparators(path_to_qstring(app.config.DATABASE_PATH));
    facts.ports = RFIDReader::get_available_ports();
    try {
        facts.stats = app.db.get_database_stats();
    } catch (const std::exception& failure) {
        // The counts show as missing; the rest of the box still helps.
        Console::print(QStringLiteral("Грешка при получаване на статистика: %1")
                           .arg(QString::fromUtf8(failure.what())));
    }
    app.prompts.information(this, QStringLiteral("Системна информация"), system_info_text(facts));
}

void SettingsTab::show_instruction_all_devices() {
    auto* window = new InstructionsWindow(app.root);
    window->show();
}

} // namespace tarvik
