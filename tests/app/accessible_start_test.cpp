// A screen reader reads the window while a start writes the check-ins an earlier run left in the
// pending file. The accessibility layer is not thread-safe: every change of a widget or a model
// must reach it on the UI thread, whatever the reading thread's recorder says meanwhile (its
// log, its waiting count, each stored check-in), or the reader's walk meets interfaces another
// thread is changing under it. The platform's accessibility is switched on without a bus, an
// update handler stands in for the bridge and reads each event's object as a screen reader
// does, and the window's tables are walked every 0.2 s.

#include "app/main_interface.h"
#include "app/main_window.h"
#include "base/console.h"
#include "config.h"
#include "database/db_manager.h"
#include "gui/screen_factory.h"
#include "intake/pending_checkins.h"
#include "model_checks.h"
#include "prompts_script.h"
#include "sample_event.h"
#include "support/printers.h"
#include "support/temp_folder.h"
#include "support/wait.h"

#include <QAbstractItemModel>
#include <QAccessible>
#include <QMetaEnum>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QtGui/private/qguiapplication_p.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

namespace tarvik {
namespace {

using namespace std::chrono_literals;

bool on_ui_thread() {
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

// What reached the accessibility layer or a model from a thread other than the UI thread.
class OffThreadLog {
public:
    void add(const QString& what) {
        std::lock_guard lock(mutex_);
        entries_.append(what);
    }
    QStringList entries() const {
        std::lock_guard lock(mutex_);
        return entries_;
    }

private:
    mutable std::mutex mutex_;
    QStringList entries_;
};

// Accessibility switched on as a screen reader switches it on, with this object in the bridge's
// place for as long as it lives.
class ScreenReader {
public:
    ScreenReader() {
        platform()->setActive(true);
        reader_ = this;
        previous_ = QAccessible::installUpdateHandler(&ScreenReader::on_update);
    }
    ~ScreenReader() {
        QAccessible::installUpdateHandler(previous_);
        reader_ = nullptr;
        platform()->setActive(false);
    }
    ScreenReader(const ScreenReader&) = delete;
    ScreenReader& operator=(const ScreenReader&) = delete;

    // Reads the first rows of every table of the window, cell by cell, with each cell's parent.
    void walk_tables(QWidget* window) {
        for (QTableView* view : window->findChildren<QTableView*>()) {
            QAccessibleInterface* table = QAccessible::queryAccessibleInterface(view);
            if (table == nullptr || table->tableInterface() == nullptr) {
                continue;
            }
            const int rows = std::min(table->tableInterface()->rowCount(), 25);
            const int columns = table->tableInterface()->columnCount();
            for (int row = 0; row < rows; ++row) {
                for (int column = 0; column < columns; ++column) {
                    read(table->tableInterface()->cellAt(row, column));
                }
            }
            read(table);
        }
        ++walks_;
    }

    int walks() const { return walks_; }
    int events() const { return events_; }
    OffThreadLog off_thread;

private:
    static QPlatformAccessibility* platform() {
        return QGuiApplicationPrivate::platformIntegration()->accessibility();
    }

    static void read(QAccessibleInterface* iface) {
        if (iface == nullptr || !iface->isValid()) {
            return;
        }
        (void)iface->text(QAccessible::Name);
        (void)iface->state();
        (void)iface->childCount();
        if (QAccessibleInterface* parent = iface->parent()) {
            (void)parent->text(QAccessible::Name);
        }
    }

    static void on_update(QAccessibleEvent* event) {
        if (reader_ == nullptr) {
            return;
        }
        if (!on_ui_thread()) {
            // Only noted: reading the object here would race with the UI thread.
            reader_->off_thread.add(
                QStringLiteral("accessibility event %1 of a %2")
                    .arg(QString::fromLatin1(
                        QMetaEnum::fromType<QAccessible::Event>().valueToKey(event->type())))
                    .arg(QString::fromLatin1(event->object() != nullptr
                                                 ? event->object()->metaObject()->className()
                                                 : "cell")));
            return;
        }
        ++reader_->events_;
        read(event->accessibleInterface());
    }

    static inline ScreenReader* reader_ = nullptr;
    QAccessible::UpdateHandler previous_ = nullptr;
    int walks_ = 0;
    int events_ = 0;
};

// Notes every change a model announces from another thread than the UI thread.
void watch_model_threads(QAbstractItemModel* model, OffThreadLog& log) {
    const QString name = model->metaObject()->className();
    auto note = [&log, name](const char* change) {
        return [&log, name, change] {
            if (!on_ui_thread()) {
                log.add(QStringLiteral("%1 of a %2").arg(QString::fromLatin1(change), name));
            }
        };
    };
    QObject::connect(model, &QAbstractItemModel::modelAboutToBeReset, note("reset"));
    QObject::connect(model, &QAbstractItemModel::rowsAboutToBeInserted, note("rows inserted"));
    QObject::connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, note("rows removed"));
    QObject::connect(model, &QAbstractItemModel::dataChanged, note("data changed"));
    QObject::connect(model, &QAbstractItemModel::layoutAboutToBeChanged, note("layout changed"));
}

// An earlier run's pending check-ins: later passages of the sample's cards.
void leave_pending_checkins(const Config& config, int count) {
    PendingCheckins::Entries entries;
    for (int i = 0; i < count; ++i) {
        entries.push_back({QStringLiteral("CHECKIN_FULL:A1B2%1:%2:%3:%4:1:C")
                               .arg(i % 300 + 1, 4, 10, QLatin1Char('0'))
                               .arg(2 + i / 300)
                               .arg(43200 + i)
                               .arg(30000000 + i),
                           QDateTime::currentDateTimeUtc()});
    }
    ASSERT_EQ(PendingCheckins(PendingCheckins::in_folder(config.DATA_DIR)).replace(entries),
              std::nullopt);
}

TEST(AccessibleStartTest, AScreenReaderReadsTheWindowWhileTheStartWritesThePendingCheckIns) {
    constexpr int kPending = 600;
    test::TempFolder folder;
    const Config config(folder.path());
    ConsoleCapture console;
    DatabaseManager db(config);
    ASSERT_TRUE(test::fill_sample_event(db));
    leave_pending_checkins(config, kPending);

    ScreenReader reader;
    test::ScriptedPrompts prompts;
    MainWindow window;
    RFIDMainInterface app(&window, config, prompts, default_screens(), &db);
    test::ModelChecks checks;
    for (QTableView* view : window.findChildren<QTableView*>()) {
        checks.check(view->model(), view->objectName());
        watch_model_threads(view->model(), reader.off_thread);
    }
    window.show();
    QTimer walking;
    QObject::connect(&walking, &QTimer::timeout, [&] { reader.walk_tables(&window); });
    walking.start(200);

    // Written while read: the file's check-ins are taken in, then stored by the reading thread's
    // passes, with the count shown and the log written on the way.
    EXPECT_TRUE(test::wait_until(
        [&] {
            return console.contains(QStringLiteral("📂 Чакащи чеквания от предишното стартиране: "
                                                   "%1")
                                        .arg(kPending)) &&
                   app.waiting_checkins() == 0;
        },
        120s));
    test::pump_events(500ms);
    walking.stop();
    app.stop_auto_reading();

    const QStringList off_thread = reader.off_thread.entries();
    EXPECT_EQ(off_thread.mid(0, 5), QStringList()) << off_thread.size() << " in all";
    EXPECT_GE(reader.walks(), 2);
    EXPECT_GT(reader.events(), 0);
    // Every one of them stored: the file that held them is gone.
    EXPECT_FALSE(std::filesystem::exists(PendingCheckins::in_folder(config.DATA_DIR)));
}

} // namespace
} // namespace tarvik
