#pragma once

#include "rfid/serial_port.h"

namespace tarvik {

// A serial line on a POSIX terminal device (termios): raw bytes, 8N1, no flow control, opened
// without becoming the controlling terminal and held exclusively while open.
class PosixSerialPort final : public SerialPort {
public:
    PosixSerialPort() = default;
    ~PosixSerialPort() override;
    PosixSerialPort(const PosixSerialPort&) = delete;
    PosixSerialPort& operator=(const PosixSerialPort&) = delete;

    void open(const std::string& name, const SerialSettings& settings) override;
    void close() override;
    bool is_open() const override { return fd_ >= 0; }

    std::size_t bytes_waiting() override;
    Bytes read(std::size_t max_bytes) override;
    std::size_t write(const Bytes& bytes) override;
    void flush() override;
    void discard_input() override;
    void discard_output() override;

private:
    void configure_line();
    int open_fd() const;
    // Waits until the device is ready for the given poll events; false at the deadline.
    bool wait_ready(short events, int timeout_ms);
    [[noreturn]] void fail(const char* what, int error_number) const;

    int fd_ = -1;
    std::string name_;
    SerialSettings settings_;
};

} // namespace tarvik
