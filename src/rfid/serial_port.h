#pragma once

// The serial layer under the reader driver: a blocking, polled port that one party at a time
// uses under the reader's lock. Kept free of Qt so the Windows implementation can be checked
// with a plain cross compiler.

#include <chrono>
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>

namespace tarvik {

// Any failure of the serial layer: the port is absent, busy, refused, not a serial line, or the
// device went away while open. The text is meant for the operator's log.
class SerialError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Line settings of an open port. The data format is always 8 data bits, no parity, 1 stop bit,
// no flow control, raw bytes.
struct SerialSettings {
    int baudrate = 9600;
    std::chrono::milliseconds read_timeout{2000};
    std::chrono::milliseconds write_timeout{2000};
};

class SerialPort {
public:
    // Bytes as they travel on the line; std::string is only the container.
    using Bytes = std::string;

    virtual ~SerialPort() = default;

    // Opens the named device (UTF-8 name such as "/dev/ttyUSB0" or "COM3"); never creates a file
    // and refuses anything that is not a serial line.
    virtual void open(const std::string& name, const SerialSettings& settings) = 0;
    // Releases the device; the port counts as closed afterwards even when this throws.
    virtual void close() = 0;
    virtual bool is_open() const = 0;

    // Bytes received and not read yet; throws SerialError when the device is gone.
    virtual std::size_t bytes_waiting() = 0;
    // Reads up to max_bytes, waiting at most the read time-out for them; returns what came.
    virtual Bytes read(std::size_t max_bytes) = 0;
    // Writes the bytes within the write time-out; returns the number written.
    virtual std::size_t write(const Bytes& bytes) = 0;
    // Waits until everything written has left the computer.
    virtual void flush() = 0;
    virtual void discard_input() = 0;
    virtual void discard_output() = 0;
};

// The port implementation of the platform the program runs on.
std::unique_ptr<SerialPort> make_system_serial_port();

} // namespace tarvik
