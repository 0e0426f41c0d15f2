// Not a test by itself: the crash test runs this as its child. It is the program's intake and
// store as the reading thread drives them (read the port, assemble and parse lines, record
// check-ins), fed by the fake reader, until the test kills it.
//
//   intake_crash_child <base folder> <port> <report file>
//
// After each check-in the store has committed, the line is appended to the report file with one
// write(2), so what the child reported survives its death; "READY" comes first, once connected.

#include "base/clock.h"
#include "base/console.h"
#include "config.h"
#include "database/db_manager.h"
#include "intake/checkin_recorder.h"
#include "intake/reading_loop.h"
#include "intake/serial_intake.h"
#include "rfid/reader.h"
#include "support/child_start.h"
#include "support/report_line.h"

#include <QByteArray>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using tarvik::test::report_line;

} // namespace

int main(int argc, char** argv) {
    if (!tarvik::test::start_child(argc, argv)) {
        return 2;
    }
    const int report_fd = ::open(argv[3], O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (report_fd < 0) {
        std::perror(argv[3]);
        return 2;
    }
    tarvik::ConsoleCapture quiet;
    const tarvik::Config config(argv[1]);
    tarvik::DatabaseManager db(config);
    tarvik::RFIDReader reader;
    tarvik::ReaderTiming timing;
    timing.connect_settle = 20ms;
    reader.set_timing(timing);
    if (!reader.connect(QString::fromLocal8Bit(argv[2]))) {
        return 2;
    }
    const std::atomic<int> route_option{1};
    tarvik::CheckinRecorder recorder(db, route_option,
                                     [&](const QString&, const tarvik::CardInfo& record) {
                                         report_line(report_fd, record.raw_data.toUtf8());
                                     },
                                     {});
    tarvik::SerialIntake intake(tarvik::system_clock(),
                                [&](const tarvik::CardInfo& record) { recorder.record(record); });
    const std::atomic<bool> reading{true};
    tarvik::ReadingLoop loop(reader, reading,
                             [&](const QByteArray& bytes, const tarvik::InputSegment& segment) {
                                 intake.process_serial_data(bytes, segment);
                             },
                             {}, {});
    report_line(report_fd, "READY");
    loop.start();
    while (true) {
        std::this_thread::sleep_for(1s);
    }
}
