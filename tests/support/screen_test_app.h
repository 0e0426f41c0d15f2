#pragma once

#include "base/clock.h"
#include "config.h"
#include "database/db_manager.h"
#include "gui/common/app_interface.h"
#include "gui/common/serial_page.h"
#include "intake/checkin_recorder.h"
#include "intake/serial_intake.h"
#include "manual_deferred_calls.h"
#include "prompts_script.h"
#include "support/temp_folder.h"

#include <QMainWindow>
#include <QStringList>
#include <mutex>

class QTabWidget;

namespace tarvik::test {

// The COM port screen as a screen under test sees it: it keeps what it is shown and logged.
class LogSerialPage : public SerialPage {
public:
    using SerialPage::SerialPage;
    void display_card_in_ui(const QString& card_uid, const QString& message) override;
    // Safe from any thread, like the real event log.
    void log_status(const QString& message) override;
    QStringList logs() const;
    QStringList shown;

private:
    mutable std::mutex mutex_;
    QStringList logs_;
};

// What the screen holding the store needs before the application interface refers to it.
struct ScreenTestStore {
    ScreenTestStore();
    TempFolder folder_;
    Config config_;
    DatabaseManager db_;
    ScriptedPrompts prompts_;
    ManualDeferredCalls deferred_;
    QMainWindow window_;
};

// An application interface for testing one screen without the shell: a temporary store,
// scripted prompts, deferred calls advanced by hand, a main window with a real notebook of five
// stand-in pages, and the real intake (line assembly, parsing, duplicate filter, the check-in
// recorder, whose failures reach the COM port page's log) for the bytes of a one-shot read.
// Accepted detections are kept, not routed. No reading thread runs.
//
// A test builds its screen with the notebook as parent and puts it in place:
//     auto* tab = new RegistrationTab(app.notebook, app);
//     app.put_page(AppInterface::RegistrationPageIndex, tab);
class ScreenTestApp : private ScreenTestStore, public AppInterface {
public:
    explicit ScreenTestApp(const Clock& clock = system_clock());
    ~ScreenTestApp() override;

    // Replaces the stand-in page at the index (and the matching `*_tab` member).
    void put_page(int index, QWidget* page);

    QStringList process_serial_data(const QByteArray& raw_data) override;
    void refresh_all_data() override;
    void drop_sync_cache_entry(const QString& card_uid) override;
    QString current_card_uid() const override;

    LogSerialPage& log_page() { return *log_page_; }
    ScriptedPrompts& scripted() { return prompts_; }
    ManualDeferredCalls& manual_calls() { return deferred_; }
    const TempFolder& folder() const { return folder_; }
    QMainWindow& window() { return window_; }
    // Cards the intake's detections were accepted for, in order.
    QStringList accepted_detections;

private:
    LogSerialPage* log_page_ = nullptr;
    CheckinRecorder recorder_;
    SerialIntake intake_;
};

} // namespace tarvik::test
