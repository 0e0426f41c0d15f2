// Not a test by itself: the crash test runs this as its child. It is the program's intake and
// store as the reading thread drives them (read the port, assemble and parse lines, record
// check-ins), fed by the fake reader, until the test kills it.
//
//   intake_crash_child <base folder> <port> <report file>
//
// After each check-in the store has committed, the line is appended to the report file with one
// write(2), so what the child reported survives its death; "READY" comes first, once connected.

#include "config.h"
#include "database/db_manager.h"
#include "intake/serial_intake.h"
#include "rfid/parser.h"
#include "rfid/reader.h"
#include "utils/clock.h"
#include "utils/console.h"

#include <QByteArray>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

void report(int fd, const QByteArray& line) {
    const QByteArray text = line + '\n';
    if (::write(fd, text.constData(), static_cast<size_t>(text.size())) != text.size()) {
        std::perror("report");
        std::_Exit(3);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <base folder> <port> <report file>\n", argv[0]);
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
    tarvik::SerialIntake intake(
        tarvik::system_clock(), 500ms,
        [](const QString& line, bool debug) { return tarvik::RFIDParser::parse_data(line, debug); },
        [&](const tarvik::CardInfo& record) {
            if (db.save_checkin(record.card_id, record.device_id, record.time_seconds, record)) {
                report(report_fd, record.raw_data.toUtf8());
            }
        });
    report(report_fd, "READY");
    while (true) {
        const tarvik::RFIDReader::IntakeRead round = reader.read_for_intake();
        if (!round.bytes.isEmpty()) {
            intake.process_serial_data(round.bytes, round.connection);
        }
        std::this_thread::sleep_for(100ms);
    }
}
