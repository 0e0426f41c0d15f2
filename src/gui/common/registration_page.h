#pragma once

#include <QString>
#include <QWidget>

namespace tarvik {

// Page 1 of the notebook as the shell and the other screens see it; the registration screen
// derives from it. On its own it is an empty page (tests use it as a stand-in).
class RegistrationPage : public QWidget {
public:
    using QWidget::QWidget;

    // Brings the registration screen to the front and fills the card into its form.
    virtual void auto_fill_card_uid(const QString& card_uid) { (void)card_uid; }
    // Reloads the participants table.
    virtual void refresh_users() {}
    // Leaves edit mode, so no participant id of earlier data can be written (after a restore).
    virtual void end_edit_mode() {}
    // Closes the saved-list picker, whose list ids belong to earlier data (after a restore).
    virtual void close_list_picker() {}
};

} // namespace tarvik
