/*
 * Builds the settlements page: a table of stored settlements, an entry row for typing a new name,
 * and buttons to add through a dialog, delete the selected row or reload. Both ways of adding end
 * in store_settlement, which writes to the store and reports the outcome in a message box; only a
 * successful write reloads the table. Reloading reads every settlement under a wait cursor and
 * hands the result, with an error title, to show_read. Deleting needs a selected row and a
 * confirmation, then deletes by the row's id and reloads.
 */
#include "gui/settings/settlements_page.h"

#include "database/db_manager.h"
#include "gui/common/app_interface.h"
#include "gui/common/prompts.h"
#include "gui/common/scrolling_page.h"
#include "gui/common/table_view.h"
#include "gui/common/wait_cursor.h"
#include "gui/settings/settings_fields.h"
#include "gui/settings/store_rows_model.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvik {

namespace {

// Column indexes read by settlement_cell; their order must match the order of the ColumnSpec list
// given to the model in the constructor.
enum SettlementColumn { SettlementId, SettlementName, SettlementAction };

// The cell-text function handed to the model: the first two columns come from the row's id and
// settlement_name fields, and the action column shows the same fixed label on every row.
QString settlement_cell(const DbRow& row, int column) {
    switch (column) {
    case SettlementId:
        return text_of(row, "id");
    case SettlementName:
        return text_of(row, "settlement_name");
    case SettlementAction:
        return QStringLiteral("🗑️ Изтрий");
    default:
        // Any column outside the three gets empty text.
        return {};
    }
}

} // namespace

SettlementsPage::SettlementsPage(QWidget* parent, AppInterface& app_)
    : SettingsSection(parent, app_, "settlements_page") {
    QWidget* page = this;
    auto* layout = new QVBoxLayout(scrolling_content(page));
    layout->setContentsMargins(5, 5, 5, 5);
    // Three columns in SettlementColumn order (ID, name, action); settlement_cell fills them.
    settlement_model_ = new StoreRowsModel({ColumnSpec::whole(QStringLiteral("ID"), 150),
                                            ColumnSpec::text(QStringLiteral("Селище"), 150),
                                            ColumnSpec::whole(QStringLiteral("Действие"), 150)},
                                           settlement_cell, this);
    settlement_tree =
        make_table(page, "settlement_tree", QStringLiteral("Селища"), settlement_model_);
    // Stretch 1 lets the table take the page's spare height; the rows below keep their natural
    // height.
    layout->addWidget(settlement_tree, 1);

    auto* entry_row = new QHBoxLayout();
    auto* label = new QLabel(QStringLiteral("Ново селище:"), page);
    new_settlement_entry = new QLineEdit(page);
    new_settlement_entry->setObjectName(QStringLiteral("new_settlement_entry"));
    // The entry's accessible name is the label's own text, and the buddy link lets the label focus
    // the entry.
    new_settlement_entry->setAccessibleName(label->text());
    new_settlement_entry->setMinimumWidth(chars_wide(new_settlement_entry, 30));
    label->setBuddy(new_settlement_entry);
    entry_row->addWidget(label);
    entry_row->addWidget(new_settlement_entry, 1);
    // This button takes the name from the entry beside it; the "add settlement" button below asks
    // for it in a dialog instead.
    entry_row->addWidget(make_button(page, QStringLiteral("➕ Добави"), "save_new_settlement_button",
                                     [this] { save_new_settlement(); }));
    layout->addLayout(entry_row);

    auto* buttons = new QHBoxLayout();
    buttons->addWidget(make_button(page, QStringLiteral("➕ Добави селище"), "add_settlement_button",
                                   [this] { add_settlement(); }));
    buttons->addWidget(make_button(page, QStringLiteral("🗑️ Изтрий избрано"),
                                   "delete_settlement_button", [this] { delete_settlement(); }));
    buttons->addWidget(make_button(page, QStringLiteral("🔄 Обнови"), "refresh_settlements_button",
                                   [this] { refresh_settlements(); }));
    buttons->addStretch(1);
    layout->addLayout(buttons);
}

void SettlementsPage::refresh_settlements() {
    show_read(settlement_model_,
              WaitCursor::during([this] { return app.db.read_all_settlements(); }),
              QStringLiteral("Грешка при обновяване на селищата"));
}

// Returns false on any failed write so that callers keep the entry's text and skip the reload.
bool SettlementsPage::store_settlement(const QString& name, const QString& shown_name) {
    const WriteResult result = app.db.add_settlement(name);
    if (!result) {
        // A duplicate is recognised only by the store's error text containing the
        // unique-constraint message; any other error is shown as the generic add error followed by
        // the store's text.
        error(result.error.contains(QStringLiteral("UNIQUE constraint failed"))
                  ? QStringLiteral("Селището вече съществува!")
                  : QStringLiteral("Грешка при добавяне: %1").arg(result.error));
        return false;
    }
    information(QStringLiteral("Селището '%1' е добавено успешно!").arg(shown_name));
    return true;
}

void SettlementsPage::save_new_settlement() {
    // Surrounding spaces are dropped, so "  Vidin " is stored as "Vidin"; an entry of only spaces
    // counts as empty and gets the warning.
    const QString name = new_settlement_entry->text().trimmed();
    if (name.isEmpty()) {
        warning(QStringLiteral("Моля, въведете име на селище!"));
        return;
    }
    // The entry is cleared only after a successful write, so a rejected name stays there to be
    // corrected.
    if (store_settlement(name, name)) {
        new_settlement_entry->clear();
        refresh_settlements();
    }
}

void SettlementsPage::add_settlement() {
    const auto typed = app.prompts.ask_text(this, QStringLiteral("Добавяне на селище"),
                                            QStringLiteral("Въведете име на новото селище:"));
    // A cancelled dialog or a blank answer ends quietly, with no warning, unlike the entry path.
    if (!typed || typed->trimmed().isEmpty()) {
        return;
    }
    // The box names the settlement as typed, surrounding spaces and all.
    if (store_settlement(typed->trimmed(), *typed)) {
        refresh_settlements();
    }
}

void SettlementsPage::delete_settlement() {
    // Null when no row is selected; otherwise it points at the selected row held by the model.
    const DbRow* selected = selected_row(settlement_tree, settlement_model_);
    if (selected == nullptr) {
        warning(QStringLiteral("Моля, изберете селище за изтриване!"));
        return;
    }
    // The row is copied, so its id and name keep their values through the confirmation dialog, the
    // delete and the refresh that replaces the model's rows.
    const DbRow row = *selected;
    const QString name = text_of(row, "settlement_name");
    if (!app.prompts.ask_yes_no(
            this, kConfirmTitle,
            QStringLiteral("Сигурни ли сте, че искате да изтриете селището '%1'?").arg(name))) {
        return;
    }
    const WriteResult result = app.db.delete_settlement(row.value(QStringLiteral("id")).to_int());
    if (!result) {
        error(QStringLiteral("Грешка при изтриване: %1").arg(result.error));
        return;
    }
    // The name comes from the copy taken before the delete, so the message can still name the
    // removed settlement.
    information(QStringLiteral("Селището '%1' е изтрито успешно!").arg(name));
    refresh_settlements();
}

} // namespace tarvik
