/*
 * Base of the settings pages: it names the page widget, builds buttons whose clicks run guarded
 * actions, shows message boxes through app.prompts with a title for each kind, and puts a store
 * read into a table model. A failed read is passed to refresh_failures_, which the page keeps for
 * its lifetime, so it can tell a new run of failures from one already reported.
 */
#include "gui/settings/settings_section.h"

#include "gui/common/app_interface.h"
#include "gui/common/guarded.h"
#include "gui/common/prompts.h"
#include "gui/settings/store_rows_model.h"

#include <QPushButton>

namespace tarvik {

SettingsSection::SettingsSection(QWidget* parent, AppInterface& app_, const char* name)
    : QWidget(parent), app(app_) {
    setObjectName(QString::fromLatin1(name));
}

QPushButton* SettingsSection::make_button(QWidget* parent, const QString& text, const char* name,
                                          std::function<void()> action) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAccessibleName(text);
    // With `this` as the connection's context, the click stops reaching the action once the
    // section is destroyed.
    connect(button, &QPushButton::clicked, this, guarded(std::move(action)));
    return button;
}

void SettingsSection::information(const QString& text) {
    app.prompts.information(this, kSuccessTitle, text);
}

void SettingsSection::warning(const QString& text) {
    app.prompts.warning(this, kWarningTitle, text);
}

void SettingsSection::error(const QString& text) {
    app.prompts.error(this, kErrorTitle, text);
}

void SettingsSection::show_read(StoreRowsModel* model, const ReadResult<DbRows>& read,
                                const QString& failure) {
    // On failure the model keeps its rows and refresh_failures_ decides whether a box is shown; on
    // success succeeded() ends any run of failures before the rows are replaced.
    if (!read) {
        refresh_failures_.failed(app.prompts, this,
                                 QStringLiteral("%1: %2").arg(failure, read.error));
        return;
    }
    refresh_failures_.succeeded();
    model->set_rows(read.value);
}

} // namespace tarvik
