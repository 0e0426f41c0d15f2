/*
 * Runs a serial line on a Windows COM handle opened for synchronous access. open forms a
 * device-namespace path, opens it without sharing and checks that it is a character device, and
 * configure_line sets 8N1 and the driver's time-outs. Timing is left to the driver here: ReadFile
 * and WriteFile each wait up to the configured constant, read returns whatever came, and a short
 * write throws. A null handle_ means closed, and fail reports GetLastError as text.
 */
#include "rfid/serial_port_win.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <algorithm>
#include <string>
#include <windows.h>

namespace tarvik {

namespace {

HANDLE as_handle(void* handle) {
    return static_cast<HANDLE>(handle);
}

// The first call measures the UTF-16 length and the second fills a string of that size; an empty
// name skips both calls.
std::wstring widen(const std::string& utf8) {
    if (utf8.empty()) {
        return {};
    }
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                        length);
    return wide;
}

// FormatMessageA allocates the buffer, which LocalFree releases. Trailing CR, LF and periods are
// trimmed so the text ends cleanly after the port name, and an unknown code reads as "error N".
std::string system_text(DWORD error) {
    char* buffer = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<char*>(&buffer), 0, nullptr);
    std::string text = length ? std::string(buffer, length) : "error " + std::to_string(error);
    LocalFree(buffer);
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == '.')) {
        text.pop_back();
    }
    return text;
}

// Negative durations become 0 and very long ones are capped to fit a DWORD; for example, -5 ms
// gives 0.
DWORD clamp_ms(std::chrono::milliseconds duration) {
    return static_cast<DWORD>(std::clamp<long long>(duration.count(), 0, MAXDWORD - 1));
}

} // namespace

Win32SerialPort::~Win32SerialPort() {
    try {
        close();
    } catch (...) {
        // Nothing more can be done about a port that fails to close while going away.
    }
}

void Win32SerialPort::open(const std::string& name, const SerialSettings& settings) {
    if (is_open()) {
        throw SerialError("port is already open");
    }
    name_ = name;
    settings_ = settings;
    // The device namespace reaches COM10 and above; OPEN_EXISTING never creates a file.
    const std::wstring wide_name = widen(name);
    // "COM3" becomes \\.\COM3, while a name that already starts with two backslashes is passed
    // unchanged.
    const std::wstring path = wide_name.rfind(L"\\\\", 0) == 0 ? wide_name : L"\\\\.\\" + wide_name;
    // Share mode 0 makes the open exclusive. With no overlapped flag, ReadFile and WriteFile block
    // within the COMMTIMEOUTS limits.
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        fail("could not open port");
    }
    handle_ = handle;
    // A name that opens a disk file or pipe is refused here.
    if (GetFileType(handle) != FILE_TYPE_CHAR) {
        CloseHandle(handle);
        handle_ = nullptr;
        throw SerialError("could not open port " + name_ + ": not a serial port");
    }
    try {
        configure_line();
    } catch (...) {
        CloseHandle(handle);
        handle_ = nullptr;
        throw;
    }
}

// GetCommState comes first so fields not set here keep the driver's values. The baud rate is
// passed through as given, and SetCommState decides whether it is accepted.
void Win32SerialPort::configure_line() {
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(as_handle(handle_), &dcb)) {
        fail("could not read the line settings of");
    }
    dcb.BaudRate = static_cast<DWORD>(settings_.baudrate);
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fParity = FALSE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    // DTR and RTS are held on and play no part in flow control.
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fNull = FALSE;
    // With FALSE, a line error does not abort pending reads and writes until ClearCommError is
    // called.
    dcb.fAbortOnError = FALSE;
    if (!SetCommState(as_handle(handle_), &dcb)) {
        fail("could not configure port");
    }
    // With the interval and multipliers at 0, each ReadFile ends when all requested bytes arrive
    // or the constant elapses, whichever comes first. It returns whatever came, possibly nothing.
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = 0;
    timeouts.ReadTotalTimeoutMultiplier = 0;
    timeouts.ReadTotalTimeoutConstant = clamp_ms(settings_.read_timeout);
    timeouts.WriteTotalTimeoutMultiplier = 0;
    timeouts.WriteTotalTimeoutConstant = clamp_ms(settings_.write_timeout);
    if (!SetCommTimeouts(as_handle(handle_), &timeouts)) {
        fail("could not set the time-outs of");
    }
}

void Win32SerialPort::close() {
    if (!is_open()) {
        return;
    }
    // handle_ is cleared before CloseHandle, so the port counts as closed even when this throws.
    HANDLE handle = as_handle(handle_);
    handle_ = nullptr;
    if (!CloseHandle(handle)) {
        fail("could not close port");
    }
}

void Win32SerialPort::require_open() const {
    if (!is_open()) {
        throw SerialError("port not open");
    }
}

std::size_t Win32SerialPort::bytes_waiting() {
    require_open();
    DWORD errors = 0;
    COMSTAT status{};
    // This also clears the line's error flags. cbInQue is the driver's count of received bytes,
    // and a vanished device makes the call fail into SerialError.
    if (!ClearCommError(as_handle(handle_), &errors, &status)) {
        fail("could not count the bytes waiting on");
    }
    return status.cbInQue;
}

SerialPort::Bytes Win32SerialPort::read(std::size_t max_bytes) {
    require_open();
    // The buffer is sized for max_bytes and cut back to the count received. A request of 0 skips
    // ReadFile and returns empty.
    Bytes result(max_bytes, '\0');
    DWORD got = 0;
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(max_bytes, MAXDWORD));
    if (wanted > 0 && !ReadFile(as_handle(handle_), result.data(), wanted, &got, nullptr)) {
        fail("could not read from");
    }
    result.resize(got);
    return result;
}

std::size_t Win32SerialPort::write(const Bytes& bytes) {
    require_open();
    DWORD put = 0;
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), MAXDWORD));
    if (wanted > 0 && !WriteFile(as_handle(handle_), bytes.data(), wanted, &put, nullptr)) {
        fail("could not write to");
    }
    // A short count means the write time-out expired; for example, 6 of 10 bytes sent throws,
    // matching the POSIX port.
    if (put < wanted) {
        throw SerialError("write timeout on " + name_);
    }
    return put;
}

void Win32SerialPort::flush() {
    require_open();
    if (!FlushFileBuffers(as_handle(handle_))) {
        fail("could not flush");
    }
}

void Win32SerialPort::discard_input() {
    require_open();
    // RXABORT also ends any read still pending on the handle.
    if (!PurgeComm(as_handle(handle_), PURGE_RXCLEAR | PURGE_RXABORT)) {
        fail("could not discard the input of");
    }
}

void Win32SerialPort::discard_output() {
    require_open();
    if (!PurgeComm(as_handle(handle_), PURGE_TXCLEAR | PURGE_TXABORT)) {
        fail("could not discard the output of");
    }
}

void Win32SerialPort::fail(const char* what) const {
    // GetLastError is read before building strings, since later calls may overwrite it.
    const DWORD error = GetLastError();
    throw SerialError(std::string(what) + " " + name_ + ": " + system_text(error));
}

std::unique_ptr<SerialPort> make_system_serial_port() {
    return std::make_unique<Win32SerialPort>();
}

} // namespace tarvik
