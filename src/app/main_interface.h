#pragma once

#include "gui/common/app_interface.h"
#include "gui/common/deferred_calls.h"
#include "gui/screen_factory.h"
#include "intake/card_router.h"
#include "intake/checkin_recorder.h"
#include "intake/message_queue.h"
#include "intake/reading_loop.h"
#include "intake/serial_intake.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

class QAbstractItemView;
class QLabel;
class QPushButton;
class QWidget;

namespace tarvik {

class Config;
class MainWindow;
class Prompts;
class TableSizeController;

// What the application object owns for its application interface: the store it opens itself
// when it is given none, and the deferred calls it runs on timers when it is given none. A base
// of its own, so both exist before the interface that refers to them is built.
struct ShellParts {
    std::unique_ptr<DatabaseManager> owned_db;
    TimerDeferredCalls timer_calls;
    DatabaseManager& store(DatabaseManager* given, const Config& config);
    DeferredCalls& deferred_calls(DeferredCalls* given);
};

// The application object: owns the store, the reader, the parser, the notebook of the five
// screens and the run's shared state (all reached by the screens through AppInterface). It wires
// the serial intake (src/intake: the reading thread, the line handling, the routing of card
// detections and the check-in recorder) to the screens; its intake operations hand over to it.
//
// Threads: everything runs on the UI thread except the reading thread, which touches only the
// intake (under its own lock), the store (under the store's lock), the reader (through its
// locked read) and posts everything else to the UI thread.
class RFIDMainInterface : public QObject, private ShellParts, public AppInterface {
    Q_OBJECT
public:
    // Builds everything in order and starts the card-event poll and the reading thread. Without
    // a store a new one is opened at the configured database path (it throws when it cannot);
    // without deferred calls they run on timers.
    RFIDMainInterface(MainWindow* root, const Config& config, Prompts& prompts,
                      ScreenFactory screens, DatabaseManager* db = nullptr,
                      const Clock& clock = system_clock(), DeferredCalls* deferred_calls = nullptr);
    // Stops and joins the reading thread before anything it uses goes away.
    ~RFIDMainInterface() override;
    RFIDMainInterface(const RFIDMainInterface&) = delete;
    RFIDMainInterface& operator=(const RFIDMainInterface&) = delete;

    // 1000 x 600, or the window's minimum where larger, centred in its screen's available area.
    void center_window();
    void create_interface();
    void refresh_all_data() override;
    void on_closing();

    // --- the intake ---------------------------------------------------------------------------
    void start_auto_reading() { reading_loop_.start(); }
    // Ends the reading thread and waits for it.
    void stop_auto_reading() { reading_loop_.stop(); }
    bool reading_thread_running() const { return reading_loop_.running(); }
    // Test seam: runs on the reading thread with the bytes of each of its rounds before they are
    // handed on, so a test can hold a round there. Set it while the reading thread is stopped.
    void set_hand_over_hook(std::function<void(const QByteArray& bytes)> hook) {
        hand_over_hook_ = std::move(hook);
    }
    // Told when a numbered read waits for its turn in the intake and when it takes it.
    void set_turn_hook(SerialIntake::TurnHook hook) { intake_.set_turn_hook(std::move(hook)); }
    // Test seam: runs with each check-in the store committed, on the thread that wrote it.
    void set_stored_hook(std::function<void(const QString& card_uid)> hook) {
        stored_hook_ = std::move(hook);
    }
    // Handles every line the bytes complete and routes accepted detections (at once on the UI
    // thread, posted from the reading thread). Returns the card UIDs this call itself parsed,
    // so a one-shot read can tell its own card from an earlier one.
    QStringList process_serial_data(const QByteArray& raw_data) override;
    void process_single_line(const QString& line);
    void process_message_queue() { router_.process_message_queue(); }
    // The check-in recorder: nothing when the guard refuses (empty UID, negative seconds),
    // otherwise whether the store committed it (false: it waits and is written later).
    std::optional<bool> save_checkin(const QString& card_uid, std::int64_t device_id,
                                     std::int64_t time_seconds, const CardInfo& card_info) {
        return recorder_.save_checkin(card_uid, device_id, time_seconds, card_info);
    }
    // Check-ins the store refused that wait to be written.
    int waiting_checkins() const { return recorder_.waiting(); }
    // Of those, how many the pending file does not hold (they are lost if the program ends).
    int waiting_checkins_outside_file() const { return recorder_.waiting_outside_file(); }
    // Attempts of waiting check-ins the store refused so far (each retry pass makes one).
    int checkin_refusals() const { return recorder_.refusals(); }
    // Whether the window may close: with check-ins waiting, the operator is asked first.
    bool may_close();
    QString current_card_uid() const override { return intake_.current_card_uid(); }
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

    // Forgets a card's sync-cache entry; from the reading thread the erase is posted.
    void drop_sync_cache_entry(const QString& card_uid) override;

    std::atomic<bool> auto_reading_enabled{true};
    const double processing_delay;
    MessageQueue message_queue;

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
    // process_serial_data for bytes of the given segment of the reader's stream.
    QStringList process_bytes(const QByteArray& raw_data, const InputSegment& segment);
    // What the router reaches: the COM port screen, the notebook's page and the two screens a
    // card is handed to.
    CardRouter::Screens routed_screens();
    void step_table_size(int delta);
    // The bytes of one round of the reading thread; a line among them retries what waits.
    void process_reading_round(const QByteArray& bytes, const InputSegment& segment);
    // Posts the count of waiting check-ins to the COM port screen.
    void post_waiting_checkins();
    // Posts the box of a fault of the check-in recorder that the operator must mend.
    void post_waiting_alert(const CheckinRecorder::Alert& alert);
    QString waiting_alert_text(const CheckinRecorder::Alert& alert) const;

    MainWindow* window_;
    ScreenFactory screens_;
    CheckinRecorder recorder_;
    SerialIntake intake_;
    CardRouter router_;
    std::function<void(const QByteArray& bytes)> hand_over_hook_;
    std::function<void(const QString& card_uid)> stored_hook_;
    // Last, so the reading thread ends before anything it uses goes away.
    ReadingLoop reading_loop_;
};

} // namespace tarvik
