#pragma once

#include "base/clock.h"
#include "config.h"
#include "database/db_manager.h"
#include "rfid/parser.h"
#include "rfid/reader.h"
#include "utils/time_utils.h"
#include "utils/watched_text.h"

#include <QByteArray>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <map>
#include <vector>

class QTabWidget;

namespace tarvik {

class ClassificationPage;
class DeferredCalls;
class Prompts;
class RegistrationPage;
class SerialPage;
class SettingsPage;
class StartPage;
class TableView;

// One card's entry of the sync cache: its check-ins that carry a device time, and when the
// entry was made (epoch seconds).
struct CardSyncEntry {
    DbRows sync_records;
    double last_update = 0;
};

// What every screen reaches as its `app`: the store, the reader, the shared state of the run and
// the operations the shell offers the screens. The program's application object implements it;
// screen tests implement it over a temporary store without the shell.
//
// Everything here belongs to the UI thread except `db` (locked inside), `rfid_reader` (locked
// inside) and `route_option` (atomic).
class AppInterface {
public:
    // Notebook page indexes: routing and page selection use them.
    enum Page {
        SerialPageIndex = 0,
        RegistrationPageIndex,
        StartPageIndex,
        ClassificationPageIndex,
        SettingsPageIndex
    };

    // How long a look-up at a card's arrival waits for a database another program holds: as
    // long as a retry of the check-in recorder waits, so a card held to the reader holds the
    // window no longer than that.
    static constexpr std::chrono::milliseconds kCardLookupBusyTimeout{100};

    AppInterface(QMainWindow* root_window, const Config& config, Prompts& prompts,
                 DatabaseManager& db, DeferredCalls& deferred, const Clock& clock);
    virtual ~AppInterface();
    AppInterface(const AppInterface&) = delete;
    AppInterface& operator=(const AppInterface&) = delete;

    // Handles every line the bytes complete (the bytes of a one-shot read); returns the card
    // UIDs this call itself parsed, so a read can tell its own card from an earlier one.
    virtual QStringList process_serial_data(const QByteArray& raw_data) = 0;
    // Reloads every screen's tables and empties the sync cache.
    virtual void refresh_all_data() = 0;
    // Forgets one card's sync-cache entry; safe from any thread (the erase runs on the UI thread).
    virtual void drop_sync_cache_entry(const QString& card_uid) = 0;
    // The last card UID the intake parsed.
    virtual QString current_card_uid() const = 0;

    // A screen offers the table that follows the table-size preference ("−"/"+" on the
    // settings page); the view may go away at any time.
    void offer_sized_table(TableView* view);
    // Applies a height in rows to every offered table that still exists.
    void resize_offered_tables(int rows);
    std::vector<TableView*> offered_tables() const;

    const Clock& clock() const { return clock_; }

    QMainWindow* root;
    const Config& config;
    Prompts& prompts;
    DatabaseManager& db;
    DeferredCalls& deferred;
    TimeUtils time_utils;
    RFIDReader rfid_reader;
    RFIDParser rfid_parser;
    QTabWidget* notebook = nullptr;
    SerialPage* serial_tab = nullptr;
    RegistrationPage* registration_tab = nullptr;
    StartPage* start_tab = nullptr;
    ClassificationPage* classification_tab = nullptr;
    SettingsPage* settings_tab = nullptr;

    // "registration", "classification" or "checkin".
    QString card_usage_mode = QStringLiteral("registration");
    std::atomic<int> route_option{1};
    QString current_route_name = Config::ROUTE_1_LABEL;
    QString current_route_devices = Config::FULL_COURSE;
    std::map<QString, CardSyncEntry> card_sync_cache;
    // The additional-information line of the start lists and the classification PDF: at most 50
    // characters (code points), edited only on the settings page, never saved. Readers take
    // additional_info_var.get().trimmed() when they write a file.
    WatchedText additional_info_var;

private:
    const Clock& clock_;
    std::vector<QPointer<TableView>> sized_tables_;
};

} // namespace tarvik
