#include "rfid/reader.h"

#include "base/console.h"
#include "base/error_text.h"

#include <QSerialPortInfo>
#include <algorithm>
#include <cmath>
#include <exception>
#include <system_error>
#include <utility>

namespace tarvik {

namespace {

using std::chrono::milliseconds;

constexpr qsizetype read_once_chunk = 128;
constexpr qsizetype read_once_enough = 50;
constexpr qsizetype own_loop_chunk = 256;
constexpr std::size_t drop_chunk = 4096;
constexpr std::size_t drop_limit = 65536;
constexpr int own_loop_lost_after_idle_errors = 2;
constexpr int debug_pass_interval = 1000;

milliseconds seconds_to_ms(double seconds) {
    if (!(seconds > 0)) {
        return milliseconds(0);
    }
    return milliseconds(std::llround(std::min(seconds, 1e9) * 1000));
}

QByteArray to_qbytes(const SerialPort::Bytes& bytes) {
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

void sleep_for(milliseconds duration) {
    if (duration.count() > 0) {
        std::this_thread::sleep_for(duration);
    }
}

std::mutex enumerator_mutex;
RFIDReader::PortEnumerator installed_enumerator;

} // namespace

RFIDReader::RFIDReader(QString port, int baudrate, double timeout, double write_timeout)
    : port_(std::move(port)), baudrate_(baudrate), timeout_(timeout), write_timeout_(write_timeout),
      port_factory_(make_system_serial_port), clock_(&system_clock()) {
    note_successful_read();
}

RFIDReader::~RFIDReader() {
    is_reading_ = false;
    wake_loop();
    join_loop_thread();
    std::lock_guard guard(lock_);
    close_port_quietly_locked();
}

void RFIDReader::set_port_factory(PortFactory factory) {
    port_factory_ = std::move(factory);
}

void RFIDReader::set_timing(const ReaderTiming& timing) {
    timing_ = timing;
}

void RFIDReader::set_clock(const Clock& clock) {
    clock_ = &clock;
    note_successful_read();
}

QString RFIDReader::port() const {
    std::lock_guard guard(state_mutex_);
    return port_;
}

bool RFIDReader::has_open_port() const {
    return has_open_port_;
}

SerialSettings RFIDReader::line_settings() const {
    SerialSettings settings;
    settings.baudrate = baudrate_;
    settings.read_timeout = seconds_to_ms(timeout_);
    settings.write_timeout = seconds_to_ms(write_timeout_);
    return settings;
}

// --- messages ---

void RFIDReader::set_error_callback(MessageCallback callback) {
    std::lock_guard guard(state_mutex_);
    error_callback_ = std::move(callback);
}

void RFIDReader::_safe_error_callback(const QString& message) {
    MessageCallback callback;
    {
        std::lock_guard guard(state_mutex_);
        callback = error_callback_;
    }
    if (!callback) {
        return;
    }
    try {
        callback(message);
    } catch (const std::exception& error) {
        Console::print(
            QStringLiteral("Грешка при извикване на error_callback: %1").arg(error_text(error)));
    } catch (...) {
        Console::print(QStringLiteral("Грешка при извикване на error_callback: unknown error"));
    }
}

void RFIDReader::report_failure(const QString& message, const QString& context) {
    _safe_error_callback(message);
    if (debug_mode_) {
        Console::print(QStringLiteral("[%1] %2").arg(context, message));
    }
}

void RFIDReader::set_debug_mode(bool enabled) {
    debug_mode_ = enabled;
}

void RFIDReader::note_successful_read() {
    std::lock_guard guard(state_mutex_);
    last_successful_read_ = clock_->now();
    last_successful_read_monotonic_ = clock_->monotonic();
}

// --- the port under the lock ---

void RFIDReader::open_port_locked(const QString& name) {
    std::unique_ptr<SerialPort> opened = port_factory_ ? port_factory_() : nullptr;
    if (!opened) {
        throw std::runtime_error("no serial port implementation");
    }
    opened->open(name.toStdString(), line_settings());
    serial_conn_ = std::move(opened);
    has_open_port_ = true;
}

void RFIDReader::close_port_locked() {
    has_open_port_ = false;
    std::unique_ptr<SerialPort> port = std::move(serial_conn_);
    if (port) {
        port->close();
    }
}

void RFIDReader::close_port_quietly_locked() {
    try {
        close_port_locked();
    } catch (...) {
        // The port is released either way; whoever called has reported the failure that led here.
    }
}

void RFIDReader::mark_connected_locked(Dropped dropped) {
    // The reader was silent for the whole settle, or stopped between lines, unless what was
    // thrown away ended inside one.
    begin_segment(dropped.inside_line);
    reopen_pending_ = false;
    is_connected_ = true;
    consecutive_errors_ = 0;
    note_successful_read();
    bad_card_counter_ = 0;
    bad_card_detected_ = false;
}

RFIDReader::Dropped RFIDReader::discard_both_locked() {
    const Dropped dropped = drop_waiting_input_locked();
    serial_conn_->discard_output();
    return dropped;
}

// The waiting input is read and dropped rather than purged: what was dropped tells where the
// reader stands in its stream, which a purge cannot. Bytes that come meanwhile wait for the next
// read, so the answer is exact. Input that outruns the limit is purged at last, and the reader then
// counts as stopped inside a line.
RFIDReader::Dropped RFIDReader::drop_waiting_input_locked() {
    Dropped dropped;
    std::size_t total = 0;
    while (const std::size_t waiting = serial_conn_->bytes_waiting()) {
        if (total >= drop_limit) {
            serial_conn_->discard_input();
            dropped.inside_line = true;
            break;
        }
        const SerialPort::Bytes bytes = serial_conn_->read(std::min(waiting, drop_chunk));
        if (bytes.empty()) {
            break;
        }
        total += bytes.size();
        dropped.anything = true;
        dropped.inside_line = bytes.back() != '\n';
    }
    return dropped;
}

void RFIDReader::begin_segment(bool mid_line) {
    std::lock_guard guard(state_mutex_);
    ++segment_.number;
    segment_.begins_mid_line = mid_line;
}

void RFIDReader::note_dropped_locked(Dropped dropped) {
    // Nothing thrown away: the stream goes on where the last read left it.
    if (dropped.anything) {
        begin_segment(dropped.inside_line);
    }
}

InputSegment RFIDReader::input_segment() const {
    std::lock_guard guard(state_mutex_);
    return segment_;
}

InputSegment RFIDReader::number_read_locked() {
    InputSegment read = input_segment();
    read.read = ++reads_;
    return read;
}

std::optional<InputSegment> RFIDReader::take_one_shot_segment() {
    std::lock_guard guard(state_mutex_);
    return std::exchange(one_shot_, std::nullopt);
}

void RFIDReader::send_command_locked(const char* command) {
    serial_conn_->write(SerialPort::Bytes(command) + '\n');
    serial_conn_->flush();
}

// --- the operations ---

bool RFIDReader::connect(const QString& port) {
    std::lock_guard guard(lock_);
    QString name;
    {
        std::lock_guard state(state_mutex_);
        if (!port.isEmpty()) {
            port_ = port;
        }
        name = port_;
    }
    // The operator's choice replaces any wait for a lost port, whatever this attempt gives.
    reopen_pending_ = false;
    if (name.isEmpty()) {
        _safe_error_callback(QStringLiteral("❌ Не е зададен COM порт"));
        return false;
    }
    try {
        if (serial_conn_) {
            is_connected_ = false;
            close_port_locked();
            sleep_for(timing_.reopen_pause);
        }
        _safe_error_callback(QStringLiteral("🔄 Опит за свързване към %1...").arg(name));
        open_port_locked(name);
        sleep_for(timing_.connect_settle);
        mark_connected_locked(discard_both_locked());
    } catch (const SerialError& error) {
        is_connected_ = false;
        close_port_quietly_locked();
        _safe_error_callback(
            QStringLiteral("❌ Грешка при свързване (Serial): %1").arg(error_text(error)));
        return false;
    } catch (const std::exception& error) {
        is_connected_ = false;
        close_port_quietly_locked();
        report_failure(QStringLiteral("❌ Грешка при свързване: %1").arg(error_text(error)),
                       QStringLiteral("connect"));
        return false;
    }
    _safe_error_callback(QStringLiteral("✅ Успешно свързване към %1").arg(name));
    return true;
}

void RFIDReader::disconnect() {
    std::lock_guard guard(lock_);
    reopen_pending_ = false;
    is_reading_ = false;
    wake_loop();
    sleep_for(timing_.disconnect_pause);
    if (serial_conn_) {
        _safe_error_callback(QStringLiteral("🔄 Прекъсване на връзката с %1").arg(port()));
        try {
            (void)discard_both_locked(); // the port closes: the next connection begins anew
            sleep_for(timing_.disconnect_pause);
            close_port_locked();
            _safe_error_callback(QStringLiteral("✅ Връзката прекъсната"));
        } catch (const std::exception& error) {
            report_failure(QStringLiteral("❌ Грешка при затваряне: %1").arg(error_text(error)),
                           QStringLiteral("disconnect"));
        }
    }
    // A port that failed to close properly is still released.
    close_port_quietly_locked();
    is_connected_ = false;
    consecutive_errors_ = 0;
    bad_card_counter_ = 0;
    bad_card_detected_ = false;
}

QByteArray RFIDReader::read_once(double timeout) {
    std::lock_guard guard(lock_);
    if (!serial_conn_) {
        _safe_error_callback(QStringLiteral("❌ Няма отворена връзка"));
        return {};
    }
    try {
        _safe_error_callback(QStringLiteral("🔄 Еднократно четене (timeout=%1 сек)...")
                                 .arg(QString::number(timeout)));
        note_dropped_locked(discard_both_locked());
        try {
            send_command_locked("READ");
            _safe_error_callback(QStringLiteral("📤 Изпратена команда READ"));
        } catch (const std::exception&) {
            // A reader that did not take the command simply stays silent; the wait shows it.
        }
        QByteArray collected;
        const auto limit = seconds_to_ms(timeout);
        const auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < limit) {
            try {
                const std::size_t waiting = serial_conn_->bytes_waiting();
                if (waiting > 0) {
                    const QByteArray chunk = to_qbytes(
                        serial_conn_->read(std::min<std::size_t>(waiting, read_once_chunk)));
                    collected += chunk;
                    if (debug_mode_) {
                        _safe_error_callback(
                            QStringLiteral("📥 Прочетени %1 байта").arg(chunk.size()));
                    }
                    if (collected.contains('\n') || collected.size() > read_once_enough) {
                        break;
                    }
                }
            } catch (const std::exception& error) {
                report_failure(QStringLiteral("⚠️ Грешка при четене: %1")
                                   .arg(error_text(error)),
                               QStringLiteral("read_once"));
            }
            sleep_for(timing_.read_poll);
        }
        if (collected.isEmpty()) {
            _safe_error_callback(QStringLiteral("⚠️ Няма получени данни"));
            return {};
        }
        note_successful_read();
        {
            const InputSegment read = number_read_locked();
            std::lock_guard state(state_mutex_);
            one_shot_ = read;
        }
        _safe_error_callback(QStringLiteral("✅ Успешно прочетени %1 байта").arg(collected.size()));
        return collected;
    } catch (const std::exception& error) {
        report_failure(QStringLiteral("❌ Грешка при еднократно четене: %1").arg(error_text(error)),
                       QStringLiteral("read_once"));
        return {};
    }
}

bool RFIDReader::test_communication() {
    std::lock_guard guard(lock_);
    if (!serial_conn_) {
        _safe_error_callback(QStringLiteral("❌ Няма отворена връзка за тест"));
        return false;
    }
    try {
        _safe_error_callback(QStringLiteral("🔄 Тестване на комуникацията..."));
        note_dropped_locked(discard_both_locked());
        send_command_locked("TEST");
        sleep_for(timing_.test_reply_wait);
        const std::size_t waiting = serial_conn_->bytes_waiting();
        if (waiting > 0) {
            const SerialPort::Bytes reply = serial_conn_->read(waiting);
            // The reply reaches no line assembly: the stream goes on after it.
            if (!reply.empty()) {
                note_dropped_locked(Dropped{true, reply.back() != '\n'});
            }
            _safe_error_callback(
                QStringLiteral("✅ Получен отговор: %1 байта").arg(qsizetype(reply.size())));
            return true;
        }
        _safe_error_callback(
            QStringLiteral("⚠️ Няма отговор от устройството"));
        return false;
    } catch (const std::exception& error) {
        report_failure(QStringLiteral("❌ Грешка при тест: %1").arg(error_text(error)),
                       QStringLiteral("test_communication"));
        return false;
    }
}

bool RFIDReader::write(const QByteArray& data) {
    std::lock_guard guard(lock_);
    if (!serial_conn_) {
        _safe_error_callback(QStringLiteral("❌ Няма отворена връзка за запис"));
        return false;
    }
    try {
        const std::size_t written =
            serial_conn_->write(SerialPort::Bytes(data.constData(), std::size_t(data.size())));
        serial_conn_->flush();
        _safe_error_callback(QStringLiteral("📤 Записани %1 байта").arg(qsizetype(written)));
        return true;
    } catch (const std::exception& error) {
        report_failure(QStringLiteral("❌ Грешка при запис: %1").arg(error_text(error)),
                       QStringLiteral("write"));
        return false;
    }
}

QByteArray RFIDReader::read_available(qsizetype max_bytes) {
    std::lock_guard guard(lock_);
    return read_available_locked(max_bytes);
}

RFIDReader::IntakeRead RFIDReader::read_for_intake(qsizetype max_bytes) {
    std::lock_guard guard(lock_);
    IntakeRead round;
    round.segment = input_segment();
    try {
        round.bytes = read_available_locked(max_bytes);
        if (!round.bytes.isEmpty()) {
            round.segment = number_read_locked();
        }
    } catch (const SerialError& error) {
        // A port that fails while connected does not come back by itself: it is closed, so the
        // labels and the operator learn of it, and opened again when the device is back.
        close_port_quietly_locked();
        is_connected_ = false;
        reopen_pending_ = true;
        round.lost = true;
        const QString name = port();
        report_failure(QStringLiteral("⚠️ Загуба на връзка с %1").arg(name),
                       QStringLiteral("read_for_intake: %1").arg(error_text(error)));
        _safe_error_callback(QStringLiteral("🔄 Опит за възстановяване на връзката..."));
    }
    return round;
}

bool RFIDReader::reopen_lost_port() {
    std::lock_guard guard(lock_);
    if (!reopen_pending_ || serial_conn_) {
        return false;
    }
    const QString name = port();
    try {
        open_port_locked(name);
        sleep_for(timing_.connect_settle);
        mark_connected_locked(discard_both_locked());
    } catch (const std::exception&) {
        // Still gone; the next attempt comes at the reading thread's next pause.
        is_connected_ = false;
        close_port_quietly_locked();
        return false;
    }
    _safe_error_callback(QStringLiteral("✅ Връзката с %1 е възстановена").arg(name));
    return true;
}

QByteArray RFIDReader::read_available_locked(qsizetype max_bytes) {
    if (!is_connected_ || !serial_conn_ || max_bytes <= 0) {
        return {};
    }
    const std::size_t waiting = serial_conn_->bytes_waiting();
    if (waiting == 0) {
        return {};
    }
    return to_qbytes(serial_conn_->read(std::min(waiting, std::size_t(max_bytes))));
}

// --- port list ---

QStringList RFIDReader::get_available_ports() {
    PortEnumerator enumerator;
    {
        std::lock_guard guard(enumerator_mutex);
        enumerator = installed_enumerator;
    }
    try {
        QStringList names = enumerator ? enumerator() : system_port_names();
        names.removeDuplicates();
        names.sort(Qt::CaseSensitive);
        return names;
    } catch (const std::exception& error) {
        Console::print(
            QStringLiteral("Грешка при получаване на списък с портове: %1").arg(error_text(error)));
    } catch (...) {
        Console::print(QStringLiteral("Грешка при получаване на списък с портове: unknown error"));
    }
    return {};
}

RFIDReader::PortEnumerator RFIDReader::set_port_enumerator(PortEnumerator enumerator) {
    std::lock_guard guard(enumerator_mutex);
    std::swap(installed_enumerator, enumerator);
    return enumerator;
}

QStringList RFIDReader::system_port_names(const std::filesystem::path& dev_folder) {
    QStringList names;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
#ifdef _WIN32
        names << info.portName();
#else
        names << info.systemLocation();
#endif
    }
#ifdef __linux__
    std::error_code error;
    for (std::filesystem::directory_iterator it(dev_folder, error), end; !error && it != end;
         it.increment(error)) {
        const std::string file = it->path().filename().string();
        if (file.starts_with("ttyUSB") || file.starts_with("ttyACM")) {
            names << QString::fromStdString(it->path().string());
        }
    }
#else
    (void)dev_folder;
#endif
    names.removeDuplicates();
    return names;
}

// --- the own loop ---

void RFIDReader::set_connection_lost_callback(ConnectionLostCallback callback) {
    std::lock_guard guard(state_mutex_);
    connection_lost_callback_ = std::move(callback);
}

void RFIDReader::_safe_connection_lost_callback() {
    ConnectionLostCallback callback;
    {
        std::lock_guard guard(state_mutex_);
        callback = connection_lost_callback_;
    }
    if (!callback) {
        return;
    }
    try {
        callback();
    } catch (const std::exception& error) {
        Console::print(QStringLiteral("Грешка при извикване на connection_lost_callback: %1")
                           .arg(error_text(error)));
    } catch (...) {
        Console::print(
            QStringLiteral("Грешка при извикване на connection_lost_callback: unknown error"));
    }
}

bool RFIDReader::pause_while_reading(milliseconds duration) {
    std::unique_lock guard(loop_mutex_);
    return !loop_wake_.wait_for(guard, duration, [this] { return !is_reading_; });
}

void RFIDReader::wake_loop() {
    {
        // Taking the mutex orders the cleared flag before the loop's next look at it.
        std::lock_guard guard(loop_mutex_);
    }
    loop_wake_.notify_all();
}

void RFIDReader::join_loop_thread() {
    std::thread finished;
    {
        std::lock_guard guard(thread_mutex_);
        if (read_thread_.get_id() == std::this_thread::get_id()) {
            return;
        }
        finished = std::move(read_thread_);
    }
    if (finished.joinable()) {
        finished.join();
    }
}

void RFIDReader::start_reading(DataCallback callback) {
    {
        std::lock_guard guard(state_mutex_);
        data_callback_ = std::move(callback);
    }
    is_reading_ = true;
    {
        std::lock_guard guard(thread_mutex_);
        if (loop_alive_ || read_thread_.get_id() == std::this_thread::get_id()) {
            return;
        }
        if (read_thread_.joinable()) {
            read_thread_.join(); // a loop that has ended; joining it cannot wait long
        }
        loop_alive_ = true;
        read_thread_ = std::thread([this] { _reading_loop(); });
    }
    _safe_error_callback(QStringLiteral("🔄 Стартиране на четене..."));
}

void RFIDReader::stop_reading() {
    _safe_error_callback(QStringLiteral("🔄 Спиране на четене..."));
    is_reading_ = false;
    wake_loop();
    sleep_for(timing_.stop_reading_pause);
}

void RFIDReader::_reading_loop() {
    _safe_error_callback(QStringLiteral("✅ Четенето стартира успешно"));
    int errors = 0;
    long long passes = 0;
    while (is_reading_) {
        try {
            ++passes;
            if (debug_mode_ && passes % debug_pass_interval == 0) {
                _safe_error_callback(QStringLiteral("📡 Четене... (%1)").arg(passes));
            }
            if (errors >= max_consecutive_errors) {
                _safe_error_callback(
                    QStringLiteral(
                        "⚠️ Твърде много грешки (%1), спиране на "
                        "четенето")
                        .arg(errors));
                _handle_connection_lost();
                break;
            }
            LoopStep step;
            {
                std::lock_guard guard(lock_);
                step = loop_pass_locked(errors);
            }
            if (step == LoopStep::lost) {
                _handle_connection_lost();
                break;
            }
        } catch (const std::exception& error) {
            ++errors;
            report_failure(QStringLiteral("❌ Критична грешка в цикъла: %1").arg(error_text(error)),
                           QStringLiteral("reading loop"));
            pause_while_reading(timing_.loop_failure_pause);
        }
    }
    _safe_error_callback(QStringLiteral("⏹️ Четенето спря"));
    loop_alive_ = false;
}

RFIDReader::LoopStep RFIDReader::loop_pass_locked(int& errors) {
    if (!serial_conn_) {
        _safe_error_callback(QStringLiteral("⚠️ Загуба на връзка"));
        return LoopStep::lost;
    }
    try {
        const std::size_t waiting = serial_conn_->bytes_waiting();
        if (waiting == 0) {
            pause_while_reading(timing_.loop_idle);
            Clock::Monotonic idle;
            {
                std::lock_guard guard(state_mutex_);
                idle = clock_->monotonic() - last_successful_read_monotonic_;
            }
            if (is_connected_ && idle > timing_.idle_warning) {
                const double seconds = std::chrono::duration<double>(idle).count();
                _safe_error_callback(
                    QStringLiteral(
                        "⚠️ Няма данни от устройството (%1 сек)")
                        .arg(seconds, 0, 'f', 1));
                ++errors;
                if (errors >= own_loop_lost_after_idle_errors) {
                    return LoopStep::lost;
                }
            }
            return LoopStep::go_on;
        }
        const QByteArray bytes =
            to_qbytes(serial_conn_->read(std::min<std::size_t>(waiting, own_loop_chunk)));
        DataCallback callback;
        {
            std::lock_guard guard(state_mutex_);
            callback = data_callback_;
        }
        if (bytes.isEmpty() || !callback) {
            return LoopStep::go_on;
        }
        if (debug_mode_) {
            _safe_error_callback(QStringLiteral("📥 Получени %1 байта").arg(bytes.size()));
        }
        try {
            callback(bytes);
            bad_card_counter_ = 0;
            bad_card_detected_ = false;
        } catch (const std::exception& error) {
            ++bad_card_counter_;
            report_failure(
                QStringLiteral(
                    "⚠️ Грешка при обработка на карта (опит %1): "
                    "%2")
                    .arg(bad_card_counter_)
                    .arg(error_text(error)),
                QStringLiteral("reading loop"));
            try {
                serial_conn_->discard_input();
            } catch (...) {
                // The next pass meets a failing port by itself.
            }
            if (bad_card_counter_ >= max_bad_card_attempts) {
                _safe_error_callback(
                    QStringLiteral("⚠️ Проблемна карта - пропускам"));
                bad_card_detected_ = true;
                bad_card_counter_ = 0;
            }
        }
        note_successful_read();
        errors = 0;
    } catch (const SerialError& error) {
        ++errors;
        report_failure(QStringLiteral("❌ Грешка при четене: %1").arg(error_text(error)),
                       QStringLiteral("reading loop"));
        try {
            serial_conn_->discard_input();
        } catch (...) {
            // Already reported as the read failure.
        }
        pause_while_reading(timing_.loop_error_pause);
    } catch (const std::exception& error) {
        ++errors;
        report_failure(QStringLiteral("❌ Неочаквана грешка: %1").arg(error_text(error)),
                       QStringLiteral("reading loop"));
        try {
            serial_conn_->discard_input();
        } catch (...) {
            // Already reported.
        }
        pause_while_reading(timing_.loop_error_pause);
    }
    return LoopStep::go_on;
}

void RFIDReader::_handle_connection_lost() {
    bool was_connected = false;
    {
        std::lock_guard guard(lock_);
        close_port_quietly_locked();
        was_connected = is_connected_.exchange(false);
    }
    if (!was_connected) {
        return;
    }
    _safe_connection_lost_callback();
    if (!is_reading_) {
        return;
    }
    _safe_error_callback(QStringLiteral("🔄 Опит за възстановяване на връзката..."));
    for (int attempt = 0; attempt < reconnect_attempts; ++attempt) {
        if (!is_reading_ || !pause_while_reading(timing_.reconnect_delay)) {
            return;
        }
        if (connect()) {
            _safe_error_callback(QStringLiteral("✅ Връзката е възстановена"));
            note_successful_read();
            return;
        }
    }
    _safe_error_callback(QStringLiteral("❌ Неуспешно възстановяване на връзката"));
}

QVariantMap RFIDReader::connection_status() {
    std::lock_guard guard(lock_);
    std::size_t waiting = 0;
    if (serial_conn_) {
        try {
            waiting = serial_conn_->bytes_waiting();
        } catch (...) {
            waiting = 0; // a failing port has nothing readable waiting
        }
    }
    QVariantMap status;
    status.insert(QStringLiteral("connected"), bool(is_connected_));
    status.insert(QStringLiteral("port"), port());
    status.insert(QStringLiteral("reading"), bool(is_reading_));
    status.insert(QStringLiteral("baudrate"), baudrate_);
    status.insert(QStringLiteral("thread_alive"), bool(loop_alive_));
    {
        std::lock_guard state(state_mutex_);
        status.insert(QStringLiteral("last_successful_read"),
                      double(last_successful_read_.toMSecsSinceEpoch()) / 1000.0);
    }
    status.insert(QStringLiteral("consecutive_errors"), consecutive_errors_);
    status.insert(QStringLiteral("buffer_size"), qulonglong(waiting));
    status.insert(QStringLiteral("bad_card_detected"), bad_card_detected_);
    status.insert(QStringLiteral("bad_card_counter"), bad_card_counter_);
    return status;
}

bool RFIDReader::reset_connection() {
    const bool was_reading = is_reading_;
    stop_reading();
    DataCallback callback;
    {
        std::lock_guard guard(lock_);
        try {
            if (serial_conn_) {
                close_port_locked();
                sleep_for(timing_.reset_settle);
            }
            is_connected_ = false;
            const QString name = port();
            if (name.isEmpty()) {
                return false;
            }
            _safe_error_callback(QStringLiteral("🔄 Нулиране на връзката към %1...").arg(name));
            open_port_locked(name);
            sleep_for(timing_.reset_settle);
            mark_connected_locked(discard_both_locked());
        } catch (const std::exception& error) {
            is_connected_ = false;
            close_port_quietly_locked();
            report_failure(QStringLiteral("❌ Грешка при нулиране: %1").arg(error_text(error)),
                           QStringLiteral("reset_connection"));
            return false;
        }
        std::lock_guard state(state_mutex_);
        callback = data_callback_;
    }
    if (was_reading && callback) {
        start_reading(callback);
    }
    _safe_error_callback(QStringLiteral("✅ Връзката е нулирана успешно"));
    return true;
}

} // namespace tarvik
