#pragma once

#include "gui/common/serial_page.h"

#include <QString>
#include <chrono>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace tarvik {

class AppInterface;

// The COM port screen: lists the serial ports, connects the reader, shows the last detected card
// with its participant, keeps the event log, tests the link, reads a card once, restarts the
// link, chooses where queued cards go and hands the last card to another screen.
class SerialTab : public SerialPage {
    Q_OBJECT
public:
    SerialTab(QWidget* parent, AppInterface& app);

    void refresh_ports();
    void connect_serial();
    void disconnect_serial();
    void test_communication();
    void manual_read_card();
    void restart_reading();
    void set_registration_mode();
    void set_checkin_mode();
    void use_for_registration();
    void use_for_classification();
    void display_card_in_ui(const QString& card_uid, const QString& message) override;
    void log_status(const QString& message) override;
    void show_connection_state() override;
    void show_card_usage_mode(const QString& mode) override;
    void show_waiting_checkins(int count) override;

    AppInterface& app;

    QListWidget* port_listbox = nullptr;
    QLabel* connection_status = nullptr;
    QPlainTextEdit* card_info_text = nullptr;
    QLabel* auto_read_status = nullptr;
    QLabel* card_usage_status = nullptr;
    QLabel* waiting_checkins_label = nullptr;
    QPlainTextEdit* status_text = nullptr;

    // The waits this screen makes on the UI thread; tests shorten them.
    double manual_read_timeout = 5;
    std::chrono::milliseconds restart_pause{1000};

private:
    void create_interface();
    QWidget* create_port_group();
    QWidget* create_card_group();
    QWidget* create_log_group();
    QPushButton* add_button(const QString& text, const char* name, void (SerialTab::*action)());
    void show_disconnected();
    // Sets the card usage mode and shows it.
    void use_mode(const QString& mode);
    // False when the card's participant or its check-ins could not be read (the text then says so).
    bool write_card_text(const QString& card_uid);
    QString now_text(const char* format) const;
};

} // namespace tarvik
