/*
 * Opens and runs a serial line on a POSIX terminal device. open checks the path with stat, opens
 * it non-blocking, confirms it is a terminal, and then configure_line takes the exclusive lock and
 * sets raw 8N1 at a listed speed. read and write compute one deadline per call from the settings
 * and let wait_ready's poll do all the waiting, so no system call blocks on the line itself. fd_
 * of -1 means closed, and every failure leaves through fail as a SerialError carrying the system's
 * error text.
 */
#include "rfid/serial_port_posix.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace tarvik {

namespace {

// Only these standard rates are accepted; any other, such as 14400, throws inside configure_line,
// so open releases the descriptor and the port stays closed.
speed_t speed_for(int baudrate) {
    switch (baudrate) {
    case 1200:
        return B1200;
    case 2400:
        return B2400;
    case 4800:
        return B4800;
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    default:
        throw SerialError("unsupported baud rate " + std::to_string(baudrate));
    }
}

std::string system_text(int error_number) {
    return std::strerror(error_number);
}

using SteadyClock = std::chrono::steady_clock;

// Floored at 0 because poll waits without end on a negative time-out. For example, a deadline of
// 2000 ms with 2300 ms already gone gives 0, so poll only checks and returns.
int remaining_ms(SteadyClock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

} // namespace

PosixSerialPort::~PosixSerialPort() {
    try {
        close();
    } catch (...) {
        // Nothing more can be done about a port that fails to close while going away.
    }
}

// name_ and settings_ are stored first because open_fd, configure_line and fail read them. If
// configuring fails, the lock is dropped and the descriptor closed, so is_open stays false.
void PosixSerialPort::open(const std::string& name, const SerialSettings& settings) {
    if (is_open()) {
        throw SerialError("port is already open");
    }
    name_ = name;
    settings_ = settings;
    fd_ = open_fd();
    try {
        configure_line();
    } catch (...) {
        ::ioctl(fd_, TIOCNXCL);
        ::close(fd_);
        fd_ = -1;
        throw;
    }
}

int PosixSerialPort::open_fd() const {
    // Whatever is plainly no device (a file, a folder, a pipe) is refused without being opened.
    struct stat entry {};
    if (::stat(name_.c_str(), &entry) != 0) {
        fail("could not open port", errno);
    }
    if (!S_ISCHR(entry.st_mode)) {
        throw SerialError("could not open port " + name_ + ": not a serial port");
    }
    // Never created, never made the controlling terminal, never blocked on the carrier line.
    const int fd = ::open(name_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        fail("could not open port", errno);
    }
    // stat only proves a character device; isatty also refuses character devices that are not
    // terminals, such as /dev/null.
    if (!::isatty(fd)) {
        ::close(fd);
        throw SerialError("could not open port " + name_ + ": not a serial port");
    }
    return fd;
}

void PosixSerialPort::configure_line() {
    // Further opens of the device are refused while this descriptor holds the lock; close and
    // open's error path both release it.
    if (::ioctl(fd_, TIOCEXCL) != 0) {
        fail("could not lock port", errno);
    }
    termios tty{};
    if (::tcgetattr(fd_, &tty) != 0) {
        fail("could not read the line settings of", errno);
    }
    ::cfmakeraw(&tty);
    // cfmakeraw leaves some bits alone, so size, parity, stop bits and hardware flow are set
    // explicitly. CLOCAL ignores the modem lines and CREAD turns the receiver on.
    tty.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tty.c_cflag |= CS8 | CLOCAL | CREAD;
    tty.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    // With both at zero, read returns whatever is buffered at once; the time-outs come only from
    // wait_ready.
    tty.c_cc[VMIN] = 0;
    tty.c_cc[VTIME] = 0;
    const speed_t speed = speed_for(settings_.baudrate);
    if (::cfsetispeed(&tty, speed) != 0 || ::cfsetospeed(&tty, speed) != 0) {
        fail("could not set the speed of", errno);
    }
    if (::tcsetattr(fd_, TCSANOW, &tty) != 0) {
        fail("could not configure port", errno);
    }
}

void PosixSerialPort::close() {
    if (!is_open()) {
        return;
    }
    // fd_ is cleared before the calls that can fail, so the port counts as closed even when this
    // throws. An interrupted close is not reported.
    const int fd = fd_;
    fd_ = -1;
    ::ioctl(fd, TIOCNXCL); // a device that is already gone cannot refuse anything any more
    if (::close(fd) != 0 && errno != EINTR) {
        fail("could not close port", errno);
    }
}

std::size_t PosixSerialPort::bytes_waiting() {
    if (!is_open()) {
        throw SerialError("port not open");
    }
    int count = 0;
    if (::ioctl(fd_, FIONREAD, &count) != 0) {
        fail("could not count the bytes waiting on", errno);
    }
    // Only a zero count is probed, so a line that still holds unread bytes reports them before any
    // hang-up.
    if (count == 0) {
        // A hung-up line may still answer the count; its poll tells the truth.
        pollfd probe{fd_, POLLIN, 0};
        if (::poll(&probe, 1, 0) > 0 && (probe.revents & (POLLHUP | POLLERR | POLLNVAL))) {
            throw SerialError("device disconnected: " + name_);
        }
    }
    return static_cast<std::size_t>(count);
}

// EINTR retries with the full timeout_ms again. POLLERR and POLLNVAL always throw, while POLLHUP
// throws only when the wanted event is absent, so data left on a hung-up line can still be read.
bool PosixSerialPort::wait_ready(short events, int timeout_ms) {
    pollfd probe{fd_, events, 0};
    while (true) {
        const int ready = ::poll(&probe, 1, timeout_ms);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready < 0) {
            fail("could not wait on", errno);
        }
        if (ready == 0) {
            return false;
        }
        if (probe.revents & (POLLERR | POLLNVAL)) {
            throw SerialError("device error on " + name_);
        }
        if ((probe.revents & events) == 0 && (probe.revents & POLLHUP)) {
            throw SerialError("device disconnected: " + name_);
        }
        return true;
    }
}

// Collects bytes until max_bytes arrive or the deadline passes, and returns a partial result when
// the deadline ends it. With max_bytes 10, where 4 bytes come and then silence, it returns those 4
// after the read time-out. A max_bytes of 0 returns empty without polling.
SerialPort::Bytes PosixSerialPort::read(std::size_t max_bytes) {
    if (!is_open()) {
        throw SerialError("port not open");
    }
    Bytes result;
    const auto deadline = SteadyClock::now() + settings_.read_timeout;
    while (result.size() < max_bytes) {
        if (!wait_ready(POLLIN, remaining_ms(deadline))) {
            break;
        }
        char buffer[512];
        const std::size_t wanted = std::min(sizeof buffer, max_bytes - result.size());
        const ssize_t got = ::read(fd_, buffer, wanted);
        // EAGAIN can follow a poll wake-up on a non-blocking descriptor; the loop simply polls
        // again.
        if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
            continue;
        }
        if (got < 0) {
            fail("could not read from", errno);
        }
        // Poll reported data, yet the read found end of file, which on a tty means the device hung
        // up.
        if (got == 0) {
            throw SerialError("device disconnected: " + name_);
        }
        result.append(buffer, static_cast<std::size_t>(got));
    }
    return result;
}

// Unlike read, reaching the deadline throws rather than returning a short count, and partial
// writes resume from the written offset.
std::size_t PosixSerialPort::write(const Bytes& bytes) {
    if (!is_open()) {
        throw SerialError("port not open");
    }
    std::size_t written = 0;
    const auto deadline = SteadyClock::now() + settings_.write_timeout;
    while (written < bytes.size()) {
        if (!wait_ready(POLLOUT, remaining_ms(deadline))) {
            throw SerialError("write timeout on " + name_);
        }
        const ssize_t put = ::write(fd_, bytes.data() + written, bytes.size() - written);
        if (put < 0 && (errno == EAGAIN || errno == EINTR)) {
            continue;
        }
        if (put < 0) {
            fail("could not write to", errno);
        }
        written += static_cast<std::size_t>(put);
    }
    return written;
}

void PosixSerialPort::flush() {
    if (!is_open()) {
        throw SerialError("port not open");
    }
    // tcdrain returns only after the output queue has been sent.
    if (::tcdrain(fd_) != 0) {
        fail("could not flush", errno);
    }
}

void PosixSerialPort::discard_input() {
    if (!is_open()) {
        throw SerialError("port not open");
    }
    if (::tcflush(fd_, TCIFLUSH) != 0) {
        fail("could not discard the input of", errno);
    }
}

void PosixSerialPort::discard_output() {
    if (!is_open()) {
        throw SerialError("port not open");
    }
    if (::tcflush(fd_, TCOFLUSH) != 0) {
        fail("could not discard the output of", errno);
    }
}

// Builds messages of the form "could not open port /dev/ttyUSB0: " followed by the strerror text.
void PosixSerialPort::fail(const char* what, int error_number) const {
    throw SerialError(std::string(what) + " " + name_ + ": " + system_text(error_number));
}

#ifndef _WIN32
std::unique_ptr<SerialPort> make_system_serial_port() {
    return std::make_unique<PosixSerialPort>();
}
#endif

} // namespace tarvik
