/*
 * Shows the control time, in minutes, of each age group and gender in a table and lets the
 * operator change one value. refresh_control_times reads every row from the store into the table
 * model. edit_control_time asks for the selected row's new minutes, writes them by the row's id
 * and then reads the table again. Only the minutes can be changed; the other columns are shown as
 * stored.
 */
#include "gui/settings/control_times_page.h"

#include "database/db_manager.h"
#include "gui/common/app_interface.h"
#include "gui/common/prompts.h"
#include "gui/common/scrolling_page.h"
#include "gui/common/table_view.h"
#include "gui/common/wait_cursor.h"
#include "gui/settings/settings_fields.h"
#include "gui/settings/store_rows_model.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvik {

namespace {

// Column order of the table; it must match the ColumnSpec list built in the constructor, since
// control_time_cell receives these numbers as column indexes.
enum ControlTimeColumn {
    TimeId,
    TimeAgeGroup,
    TimeGender,
    TimeDescription,
    TimeMinutes,
    TimeAction
};
// The action column shows the same label in every row; editing itself is started by the button
// under the table, which works on the selected row.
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

} // namespace

ControlTimesPage::ControlTimesPage(QWidget* parent, AppInterface& app_)
    : SettingsSection(parent, app_, "control_times_page") {
    QWidget* page = this;
    auto* layout = new QVBoxLayout(scrolling_content(page));
    layout->setContentsMargins(5, 5, 5, 5);
    control_time_model_ =
        new StoreRowsModel({ColumnSpec::whole(QStringLiteral("ID"), 120),
                            ColumnSpec::whole(QStringLiteral("Възрастова група"), 120),
                            ColumnSpec::whole(QStringLiteral("Пол"), 120),
                            ColumnSpec::text(QStringLiteral("Описание"), 120),
                            ColumnSpec::whole(QStringLiteral("Контролно време (мин)"), 120),
                            ColumnSpec::whole(QStringLiteral("Действие"), 120)},
                           control_time_cell, this);
    control_time_tree = make_table(page, "control_time_tree", QStringLiteral("Контролни времена"),
                                   control_time_model_);
    layout->addWidget(control_time_tree, 1);
    auto* buttons = new QHBoxLayout();
    buttons->addWidget(make_button(page,
                                   QStringLiteral("✏️ Редактирай избрано"),
                                   "edit_control_time_button", [this] { edit_control_time(); }));
    buttons->addStretch(1);
    layout->addLayout(buttons);
}

void ControlTimesPage::refresh_control_times() {
    // Reads all control times under a wait cursor; show_read either replaces the model's rows or
    // reports the failure and keeps the rows already shown.
    show_read(control_time_model_,
              WaitCursor::during([this] { return app.db.read_all_control_times(); }),
              QStringLiteral("Грешка при обновяване на контролните времена"));
}

void ControlTimesPage::edit_control_time() {
    // With no row selected only a warning is shown and nothing is written.
    const DbRow* selected = selected_row(control_time_tree, control_time_model_);
    if (selected == nullptr) {
        warning(QStringLiteral("Моля, изберете контролно време за редактиране!"));
        return;
    }
    // A copy, because the pointer refers into the model, whose rows the refresh at the end sets
    // anew.
    const DbRow row = *selected;
    const QString description = text_of(row, "description");
    const QString gender = text_of(row, "gender");
    // The prompt starts at the current minutes and accepts 1 to 180; an empty result, when the
    // prompt is not confirmed, ends without writing anything.
    const auto minutes = app.prompts.ask_integer(
        this, QStringLiteral("Редактиране на контролно време"),
        QStringLiteral("Въведете ново контролно време (в минути) за %1 (%2):")
            .arg(description, gender),
        static_cast<int>(row.value(QStringLiteral("control_time")).to_int()), 1, 180);
    if (!minutes) {
        return;
    }
    // The write is made by the row's id; a failed write shows its error and leaves the table as it
    // was, without a refresh.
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

} // namespace tarvik
