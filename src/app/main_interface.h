#pragma once

#include "app/message_queue.h"
#include "app/serial_intake.h"
#include "database/db_manager.h"
#include "gui/screen_factory.h"
#include "rfid/parser.h"
#include "rfid/reader.h"
#include "utils/clock.h"
#include "utils/time_utils.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

class QAbstractItemView;
class QLabel;
class QPushButton;
class QTabWidget;
class QWidget;

namespace tarvik {

class Config;
class MainWindow;
class Prompts;
class TableSizeController;

// One card's entry of the sync cache: its check-ins that carry a device time, and when the
// entry was made (epoch seconds).
struct CardSyncEntry {
    DbRows sync_records;
    double last_update = 0;
};

// The application object: owns the store, the reader, the parser, the notebook of the five
// screens and the run's shared state; every screen reaches the rest through it. It also runs the
// serial intake: the background reading thread, the routing of card detections and the
// check-in recorder.
//
// Threads: everything runs on the UI thread except the reading thread, which touches only the
// intake (under its own lock), the store (under the store's lock), the reader (through its
// locked read) and posts everything else to the UI thread.
class RFIDMainInterface : public QObject {
    Q_OBJECT
public:
    // Notebook page indexes: routing and page selection use them.
    enum Page {
        SerialPageIndex = 0,
        RegistrationPageIndex,
        StartPageIndex,
        ClassificationPageIndex,
        SettingsPageIndex
    };

    // Builds everything in order and starts the card-event poll and the reading thread. Without
    // a store a new one is opened at the configured database path (it throws when it cannot).
    RFIDMainInterface(MainWindow* root, const Config& config, Prompts& prompts,
                      ScreenFactory screens, DatabaseManager* db = nullptr,
                      const Clock& clock = system_clock());
    // Stops and joins the reading thread before anything it uses goes away.
    ~RFIDMainInterface() override;
    RFIDMainInterface(const RFIDMainInterface&) = delete;
    RFIDMainInterface& operator=(const RFIDMainInterface&) = delete;

    void center_window();
    void create_interface();
    void refresh_all_data();
    void on_closing();

    // --- the intake ---------------------------------------------------------------------------
    void start_auto_reading();
    // Ends the reading thread and waits for it.
    void stop_auto_reading();
    bool reading_thread_running() const;
    // Handles every line the bytes complete and routes accepted detections (at once on the UI
    // thread, posted from the reading thread). Returns the card UIDs this call itself parsed,
    // so a one-shot read can tell its own card from an earlier one.
    QStringList process_serial_data(const QByteArray& raw_data);
    void process_single_line(const QString& line);
    void process_message_queue();
    // The check-in recorder: nothing when the guard refuses (empty UID, negative seconds),
    // otherwise whether the store committed it.
    std::optional<bool> save_checkin(const QString& card_uid, std::int64_t device_id,
                                     std::int64_t time_seconds, const CardInfo& card_info);
    QString current_card_uid() const { return intake_.current_card_uid(); }
    QString serial_buffer() const { return intake_.serial_buffer(); }
    QString last_processed_card() const { return intake_.last_processed_card(); }
    bool debug_mode() const { return intake_.debug_mode(); }
    void set_debug_mode(bool on) { intake_.set_debug_mode(on); }

    // --- the table-size row on the settings page ----------------------------------------------
    void add_table_size_controls_to_settings();
    void create_compact_size_controls(QWidget* strip);
    void decrease_table_size();
    void increase_table_size();
    void update_all_table_sizes();
    void save_current_table_size();
    // Attaches the controller made at start-up and shows its height in the row.
    void attach_table_controller(TableSizeController* controller);

    const Clock& clock() const { return clock_; }

    MainWindow* root;
    const Config& config;
    Prompts& prompts;

private:
    std::unique_ptr<DatabaseManager> owned_db_;

public:
    DatabaseManager& db;
    TimeUtils time_utils;
    RFIDReader rfid_reader;
    RFIDParser rfid_parser;
    QTabWidget* notebook = nullptr;
    SerialPage* serial_tab = nullptr;
    RegistrationPage* registration_tab = nullptr;
    StartPage* start_tab = nullptr;
    ClassificationPage* classification_tab = nullptr;
    SettingsPage* settings_tab = nullptr;

    // "registration", "classification" or "checkin"; UI thread only.
    QString card_usage_mode = QStringLiteral("registration");
    std::atomic<int> route_option{1};
    QString current_route_name = QStringLiteral("Маршрут 1: Старт-1-2-3-4-5-МФ14-6-7-8-9-10-Финал");
    QString current_route_devices = QStringLiteral("13,1,2,3,4,5,14,6,7,8,9,10,15");
    std::atomic<bool> auto_reading_enabled{true};
    const double processing_delay;
    MessageQueue message_queue;
    // UI thread only: the recorder posts its drops here.
    std::map<QString, CardSyncEntry> card_sync_cache;
    QString additional_info_var;

    QAbstractItemView* treeview = nullptr;
    TableSizeController* table_controller = nullptr;
    std::function<TableSizeController*()> get_table_controller;
    QString selected_font;
    std::filesystem::path app_data_dir;
    double scaling = 1.0;

    QLabel* current_size_label = nullptr;
    QPushButton* btn_table_down = nullptr;
    QPushButton* btn_table_up = nullptr;
    QPushButton* btn_table_save = nullptr;

private:
    bool on_ui_thread() const;
    void route_detections(const QStringList& card_uids);
    void route_detection(const QString& card_uid);
    void hand_over(const QString& mode, const QString& card_uid);
    void drop_sync_cache_entry(const QString& card_uid);
    void reading_loop(std::stop_token stop);
    // Sleeps on the reading thread; wakes at once when the thread is told to stop.
    void pause_reading(std::stop_token& stop, std::chrono::milliseconds duration);
    void step_table_size(int delta);

    const Clock& clock_;
    ScreenFactory screens_;
    SerialIntake intake_;
    std::mutex pause_mutex_;
    std::condition_variable_any pause_wake_;
    std::jthread reading_thread_;
};

} // namespace tarvik
