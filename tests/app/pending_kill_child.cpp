// Not a test by itself: the pending-check-in kill test runs this as its child. It is the
// program's application object with its real screens, offscreen, on the given base folder and
// connected to the fake reader, until the test kills it.
//
//   app_pending_kill_child <base folder> <port> <report file>
//
// "READY" is written to the report file once the reader is connected, then "COUNTS {waiting}
// {outside the file} {refused attempts}" at every change of the counts. When a file "close"
// appears in the base folder the window is closed, the question answered "Да", and "ASKED {its
// text}" written. When the base folder holds a file "kill_after_stored" with a number n, the
// program kills itself with SIGKILL right after the store has committed its n-th check-in.

#include "app/main_interface.h"
#include "app/main_window.h"
#include "base/console.h"
#include "config.h"
#include "database/db_manager.h"
#include "gui/screen_factory.h"
#include "prompts_script.h"
#include "support/child_start.h"

#include <QApplication>
#include <QFile>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>

namespace {

// The stored-check-in seam of the program stops it for good at the n-th commit; n is read at
// the first commit, so the test may set it while the store is held.
void kill_after_stored(tarvik::RFIDMainInterface& program, const std::filesystem::path& order) {
    if (!std::filesystem::exists(order)) {
        return;
    }
    auto stored = std::make_shared<std::atomic<int>>(0);
    auto after = std::make_shared<std::atomic<int>>(0);
    program.set_stored_hook([order, stored, after](const QString&) {
        if (*stored == 0) {
            QFile file(tarvik::path_to_qstring(order));
            if (file.open(QIODevice::ReadOnly)) {
                *after = file.readAll().trimmed().toInt();
            }
        }
        if (++*stored == *after) {
            std::raise(SIGKILL);
        }
    });
}

} // namespace

int main(int argc, char** argv) {
    if (!tarvik::test::start_child(argc, argv)) {
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    tarvik::ConsoleCapture quiet;
    const tarvik::Config config(argv[1]);
    tarvik::DatabaseManager db(config);
    // The test holds the store: each refused attempt costs this, not the program's 5 s.
    db.set_busy_timeout(std::chrono::milliseconds(20));
    tarvik::test::ScriptedPrompts prompts;
    tarvik::MainWindow window;
    tarvik::RFIDMainInterface program(&window, config, prompts, tarvik::default_screens(), &db);
    kill_after_stored(program, config.BASE_DIR / "kill_after_stored");
    tarvik::ReaderTiming timing;
    timing.connect_settle = std::chrono::milliseconds(20);
    program.rfid_reader.set_timing(timing);
    if (!program.rfid_reader.connect(QString::fromLocal8Bit(argv[2]))) {
        return 2;
    }
    QFile report(QString::fromLocal8Bit(argv[3]));
    if (!report.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        return 2;
    }
    report.write("READY\n");
    QByteArray counts;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const QByteArray now = QByteArray("COUNTS ") +
                               QByteArray::number(program.waiting_checkins()) + ' ' +
                               QByteArray::number(program.waiting_checkins_outside_file()) + ' ' +
                               QByteArray::number(program.checkin_refusals()) + '\n';
        if (now != counts) {
            counts = now;
            report.write(now);
        }
        if (std::filesystem::exists(config.BASE_DIR / "close")) {
            watch.stop();
            prompts.answer(true);
            window.close();
            for (const auto& call : prompts.calls()) {
                if (call.kind == tarvik::test::ScriptedPrompts::Kind::YesNo) {
                    report.write("ASKED " + call.text.toUtf8() + '\n');
                }
            }
        }
    });
    watch.start(20);
    return QApplication::exec();
}
