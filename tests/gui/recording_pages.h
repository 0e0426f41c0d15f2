#pragma once

// Screens that record what the shell hands them, for tests of routing and refreshing. The waits
// these tests use (wait_until, pump_events) come with them.

#include "app/main_interface.h"
#include "gui/common/classification_page.h"
#include "gui/common/registration_page.h"
#include "gui/common/serial_page.h"
#include "gui/common/settings_page.h"
#include "gui/common/start_page.h"
#include "gui/screen_factory.h"
#include "gui/serial/serial_tab.h"
#include "support/wait.h"

#include <QCoreApplication>
#include <QStringList>
#include <QThread>
#include <stdexcept>

namespace tarvik::test {

// Everything the screens were handed, in order, as "kind:uid" texts.
struct Journal {
    QStringList entries;
    bool displays_on_ui_thread = true;
};

class RecordingSerialPage : public SerialPage {
public:
    RecordingSerialPage(QWidget* parent, Journal& journal)
        : SerialPage(parent), journal_(journal) {}
    void display_card_in_ui(const QString& card_uid, const QString& message) override {
        if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
            journal_.displays_on_ui_thread = false;
        }
        journal_.entries.append(QStringLiteral("shown:%1:%2").arg(card_uid, message));
    }
    void log_status(const QString& message) override {
        journal_.entries.append(QStringLiteral("log:%1").arg(message));
    }

private:
    Journal& journal_;
};

class RecordingRegistrationPage : public RegistrationPage {
public:
    RecordingRegistrationPage(QWidget* parent, Journal& journal)
        : RegistrationPage(parent), journal_(journal) {}
    void auto_fill_card_uid(const QString& card_uid) override {
        journal_.entries.append(QStringLiteral("registration:%1").arg(card_uid));
    }
    void refresh_users() override {
        journal_.entries.append(QStringLiteral("refresh_users"));
        if (fail_refresh) {
            throw std::runtime_error("participants unavailable");
        }
    }
    bool fail_refresh = false;

private:
    Journal& journal_;
};

class RecordingStartPage : public StartPage {
public:
    RecordingStartPage(QWidget* parent, Journal& journal) : StartPage(parent), journal_(journal) {}
    void refresh_start_groups() override { journal_.entries.append("refresh_start_groups"); }

private:
    Journal& journal_;
};

class RecordingClassificationPage : public ClassificationPage {
public:
    RecordingClassificationPage(QWidget* parent, Journal& journal)
        : ClassificationPage(parent), journal_(journal) {}
    void process_card_for_classification(const QString& card_uid) override {
        journal_.entries.append(QStringLiteral("classification:%1").arg(card_uid));
    }

private:
    Journal& journal_;
};

class RecordingSettingsPage : public SettingsPage {
public:
    RecordingSettingsPage(QWidget* parent, Journal& journal)
        : SettingsPage(parent), journal_(journal) {}
    void refresh_control_times() override { journal_.entries.append("refresh_control_times"); }
    void refresh_settlements() override { journal_.entries.append("refresh_settlements"); }
    void refresh_route_view() override { journal_.entries.append("refresh_route_view"); }

private:
    Journal& journal_;
};

// Recording screens; with real_serial the COM port screen is the real one.
inline ScreenFactory recording_screens(Journal& journal, bool real_serial = false) {
    ScreenFactory screens;
    if (real_serial) {
        screens.serial = [](QWidget* parent, AppInterface& app) -> SerialPage* {
            return new SerialTab(parent, app);
        };
    } else {
        screens.serial = [&journal](QWidget* parent, AppInterface&) -> SerialPage* {
            return new RecordingSerialPage(parent, journal);
        };
    }
    screens.registration = [&journal](QWidget* parent, AppInterface&) {
        return new RecordingRegistrationPage(parent, journal);
    };
    screens.start = [&journal](QWidget* parent, AppInterface&) {
        return new RecordingStartPage(parent, journal);
    };
    screens.classification = [&journal](QWidget* parent, AppInterface&) {
        return new RecordingClassificationPage(parent, journal);
    };
    screens.settings = [&journal](QWidget* parent, AppInterface&) {
        return new RecordingSettingsPage(parent, journal);
    };
    return screens;
}

} // namespace tarvik::test
