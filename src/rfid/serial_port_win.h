#pragma once

#include "rfid/serial_port.h"

namespace tarvik {

// A serial line on a Windows COM port: raw bytes, 8N1, no flow control, opened exclusively.
class Win32SerialPort final : public SerialPort {
public:
    Win32SerialPort() = default;
    ~Win32SerialPort() override;
    Win32SerialPort(const Win32SerialPort&) = delete;
    Win32SerialPort& operator=(const Win32SerialPort&) = delete;

    void open(const std::string& name, const SerialSettings& settings) override;
    void close() override;
    bool is_open() const override { return handle_ != nullptr; }

    std::size_t bytes_waiting() override;
    Bytes read(std::size_t max_bytes) override;
    std::size_t write(const Bytes& bytes) override;
    void flush() override;
    void discard_input() override;
    void discard_output() override;

private:
    void configure_line();
    void require_open() const;
    [[noreturn]] void fail(const char* what) const;

    void* handle_ = nullptr; // a HANDLE; kept as void* so this header needs no windows.h
    std::string name_;
    SerialSettings settings_;
};

} // namespace tarvik
