#pragma once

#include <QString>
#include <QWidget>

namespace tarvik {

// Page 1 of the notebook. On its own it is the empty page that stands until the registration
// screen is built; that screen derives from it and overrides what the shell calls.
class RegistrationPage : public QWidget {
public:
    using QWidget::QWidget;

    // Brings the registration screen to the front and fills the card into its form.
    virtual void auto_fill_card_uid(const QString& card_uid) { (void)card_uid; }
    // Reloads the participants table.
    virtual void refresh_users() {}
};

} // namespace tarvik
