#pragma once

#include <QString>
#include <QWidget>

namespace tarvik {

// Page 0 of the notebook as the intake and the other screens see it: the COM port screen shows
// each accepted card and keeps the event log that other screens write to.
class SerialPage : public QWidget {
public:
    using QWidget::QWidget;

    virtual void display_card_in_ui(const QString& card_uid, const QString& message) = 0;
    // Appends "[HH:MM:SS] {message}" to the event log; safe from any thread.
    virtual void log_status(const QString& message) = 0;
    // Sets the connection labels from the reader's real state; safe from any thread. Pages
    // without labels ignore it.
    virtual void show_connection_state() {}
    // Shows the card usage mode in force ("registration", "classification" or "checkin") once
    // routing has set it. Pages without a mode label ignore it.
    virtual void show_card_usage_mode(const QString& /*mode*/) {}
    // Shows how many check-ins wait for the store (hidden at zero); UI thread only. Pages
    // without the line ignore it.
    virtual void show_waiting_checkins(int /*count*/) {}
};

} // namespace tarvik
