/*
 * Builds the system page from two groups (time zone and additional information) and a row of five
 * buttons, each bound to one of this class's actions. The additional-information line lives in
 * app.additional_info_var: the entry writes it, two watches cut it to the limit and update the
 * counter, and its changed signal copies the value back into the entry. A restore picks a source,
 * makes one store call, then closes open forms and reloads every screen, even when the restored
 * file failed its check. The route reset refreshes the routes page passed to the constructor.
 */
#include "gui/settings/system_page.h"

#include "base/error_text.h"
#include "database/db_manager.h"
#include "database/system_info.h"
#include "gui/common/app_interface.h"
#include "gui/common/guarded.h"
#include "gui/common/prompts.h"
#include "gui/common/registration_page.h"
#include "gui/common/scrolling_page.h"
#include "gui/common/start_page.h"
#include "gui/common/wait_cursor.h"
#include "gui/settings/instructions_window.h"
#include "gui/settings/routes_page.h"
#include "gui/settings/settings_fields.h"
#include "rfid/reader.h"
#include "utils/text_columns.h"

#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvik {

namespace {

// The 25 choices offered in the combo, UTC-12 to UTC+12; apply_timezone passes the chosen text,
// suffix included, to time_utils.
const QStringList kTimezones = {"UTC-12", "UTC-11", "UTC-10", "UTC-9",  "UTC-8",
                                "UTC-7",  "UTC-6",  "UTC-5",  "UTC-4",  "UTC-3",
                                "UTC-2",  "UTC-1",  "UTC±0",  "UTC+1",  "UTC+2 (България)",
                                "UTC+3",  "UTC+4",  "UTC+5",  "UTC+6",  "UTC+7",
                                "UTC+8",  "UTC+9",  "UTC+10", "UTC+11", "UTC+12"};
// Repeats one entry of kTimezones exactly. The status label starts with this text, not with
// whatever time_utils currently holds.
const QString kDefaultTimezone = QStringLiteral("UTC+2 (България)");

} // namespace

SystemPage::SystemPage(QWidget* parent, AppInterface& app_, RoutesPage& routes)
    : SettingsSection(parent, app_, "system_page"), routes_(routes) {
    QWidget* page = this;
    auto* layout = new QVBoxLayout(scrolling_content(page));
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addWidget(create_timezone_group(page));
    layout->addWidget(separator(page));
    layout->addWidget(create_additional_info_group(page));
    layout->addWidget(separator(page));

    auto* buttons = new QHBoxLayout();
    // One entry per button: its text, object name and the member function it runs.
    const struct {
        QString text;
        const char* name;
        void (SystemPage::*action)();
    } actions[] = {
        {QStringLiteral("💾 Резервно копие"), "backup_button", &SystemPage::backup_database},
        {QStringLiteral("🔄 Възстановяване"), "restore_button", &SystemPage::restore_database},
        {QStringLiteral("🔧 Поправи настройки"), "fix_routes_button",
         &SystemPage::fix_route_settings_all_devices},
        {QStringLiteral("ℹ️ Системна информация"), "system_info_button",
         &SystemPage::show_system_info},
        {QStringLiteral("📖 Инструкция за работа"), "instructions_button",
         &SystemPage::show_instruction_all_devices},
    };
    for (const auto& action : actions) {
        QPushButton* button = make_button(page, action.text, action.name,
                                          [this, run = action.action] { (this->*run)(); });
        // The larger of the natural width and 22 characters; with a hint of 150 px and 22
        // characters measuring 180 px, the button gets 180 px.
        button->setMinimumWidth(std::max(button->sizeHint().width(), chars_wide(button, 22)));
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    layout->addLayout(buttons);
    layout->addStretch(1);
}

QWidget* SystemPage::create_timezone_group(QWidget* page) {
    auto* group = new QGroupBox(QStringLiteral("🌍 Времева зона"), page);
    auto* row = new QHBoxLayout(group);
    auto* label = new QLabel(QStringLiteral("Изберете времева зона:"), group);
    timezone_combo = fixed_choice(group, "timezone_combo", label->text(), kTimezones, 25);
    // Only selects the default in the combo; nothing reaches time_utils until the apply button is
    // pressed.
    timezone_combo->setCurrentText(kDefaultTimezone);
    label->setBuddy(timezone_combo);
    row->addWidget(label);
    row->addWidget(timezone_combo);
    row->addWidget(make_button(group, QStringLiteral("🕐 Приложи времева зона"),
                               "apply_timezone_button", [this] { apply_timezone(); }));
    timezone_status = new QLabel(QStringLiteral("Текуща зона: %1").arg(kDefaultTimezone), group);
    timezone_status->setObjectName(QStringLiteral("timezone_status"));
    timezone_status->setStyleSheet(QStringLiteral("color: green;"));
    row->addSpacing(10);
    row->addWidget(timezone_status);
    row->addStretch(1);
    return group;
}

QWidget* SystemPage::create_additional_info_group(QWidget* page) {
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
    // The entry starts from the variable's current value, so it shows any text set before the page
    // was built.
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
    // Rewrites the entry only when its text differs, so an ordinary keystroke keeps the cursor.
    // After a cut the cursor is clamped: a cursor at 51 in a line cut to 50 lands at 50.
    connect(&app.additional_info_var, &WatchedText::changed, this, [this](const QString& text) {
        if (additional_info_entry_->text() != text) {
            const int cursor =
                std::min(additional_info_entry_->cursorPosition(), static_cast<int>(text.size()));
            additional_info_entry_->setText(text);
            additional_info_entry_->setCursorPosition(cursor);
        }
    });
    // The watches are added to an app-wide variable, so they hold a guarded pointer; a watch that
    // runs after the page is gone does nothing.
    const QPointer<SystemPage> self(this);
    // Added before the counter watch, so the counter can show the already cut text.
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
    // Fills the counter label once from the current value when the page is built.
    update_char_count();
    return group;
}

void SystemPage::validate_additional_info() {
    const QString& text = app.additional_info_var.get();
    // Length is counted in code points, so a character outside the Basic Multilingual Plane counts
    // as 1. A 53-code-point line is set back to its first 50.
    if (code_point_count(text) > kAdditionalInfoLimit) {
        app.additional_info_var.set(left_code_points(text, kAdditionalInfoLimit));
    }
}

void SystemPage::update_char_count() {
    // Shows, for example, "12/50 символа" for a 12-code-point line.
    char_count_label_->setText(QStringLiteral("%1/%2 символа")
                                   .arg(code_point_count(app.additional_info_var.get()))
                                   .arg(kAdditionalInfoLimit));
}

void SystemPage::apply_timezone() {
    const QString zone = timezone_combo->currentText();
    app.time_utils.set_timezone(zone);
    timezone_status->setText(QStringLiteral("Текуща зона: %1").arg(zone));
    timezone_status->setStyleSheet(QStringLiteral("color: green;"));
    information(QStringLiteral("Времевата зона е зададена на %1").arg(zone));
}

void SystemPage::backup_database() {
    try {
        // create_archive reports failure by throwing; on success the archive path is shown with
        // the platform's separators.
        const std::filesystem::path archive = app.db.create_archive();
        information(QStringLiteral("Резервно копие създадено: %1")
                        .arg(QDir::toNativeSeparators(path_to_qstring(archive))));
    } catch (const std::exception& failure) {
        error(
            QStringLiteral("Грешка при създаване на резервно копие: %1").arg(error_text(failure)));
    }
}

void SystemPage::restore_database() {
    // The dialogs come first: nothing holds the store while the operator decides.
    const auto source = choose_restore_source(app.prompts, this, app.config.ARCHIVES_DIR);
    if (!source) {
        return;
    }
    // One store operation: checks the file, swaps it in under the store's lock and reconnects;
    // a refused restore leaves the database as it was.
    const RestoreResult result = app.db.restore_from(*source);
    // replaced_database() being false means the earlier database is still in place, so only the
    // error is shown and the screens are left alone.
    if (!result.replaced_database()) {
        error(QStringLiteral("Грешка при възстановяване: %1").arg(result.error));
        return;
    }
    // Whatever its check found, the earlier data are gone: the screens show the archive's.
    show_restored_data();
    if (!result) {
        // Reached when the archive replaced the database but its check failed; the message is
        // built from the chosen source and the store's error text.
        error(restored_but_damaged_text(*source, result.error));
        return;
    }
    information(QStringLiteral("Базата данни е възстановена успешно!"));
}

void SystemPage::show_restored_data() {
    // Ids held by an open form or window belong to the replaced data.
    app.registration_tab->end_edit_mode();
    app.registration_tab->close_list_picker();
    app.start_tab->close_edit_windows();
    app.card_sync_cache.clear();
    app.refresh_all_data();
}

void SystemPage::fix_route_settings_all_devices() {
    const WriteResult result = app.db.init_route_settings();
    if (!result) {
        error(QStringLiteral("Грешка при поправка на настройките: %1").arg(result.error));
        return;
    }
    // Only after a successful rewrite is the routes page reloaded, before the success box appears.
    routes_.refresh_route_view();
    information(QStringLiteral("Настройките на маршрутите са поправени!"));
}

void SystemPage::show_system_info() {
    // Gathers the running-system facts, then adds the database path, the available RFID ports and
    // the database counts read under a wait cursor.
    SystemFacts facts = running_system_facts();
    facts.database_path = QDir::toNativeSeparators(path_to_qstring(app.config.DATABASE_PATH));
    facts.ports = RFIDReader::get_available_ports();
    facts.stats = WaitCursor::during([this] { return app.db.read_database_stats(); });
    // Counts that could not be read are a failure to see, never "no data"; the rest of the box
    // still helps.
    if (!facts.stats) {
        // The same full text goes into an error box, so the other facts are still shown.
        error(system_info_text(facts));
        return;
    }
    app.prompts.information(this, QStringLiteral("Системна информация"), system_info_text(facts));
}

void SystemPage::show_instruction_all_devices() {
    // Each click opens a new manual window; earlier ones stay open.
    auto* window = new InstructionsWindow(app.root);
    window->show();
}

} // namespace tarvik
