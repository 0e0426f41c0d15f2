#pragma once

#include <QByteArray>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace tarvik::test {

// Appends a line to a child process's report file with one write(2), so what the child reported
// survives its death at any moment (the file is open with O_APPEND).
inline void report_line(int fd, const QByteArray& line) {
    const QByteArray text = line + '\n';
    if (::write(fd, text.constData(), static_cast<size_t>(text.size())) != text.size()) {
        std::perror("report");
        std::_Exit(3);
    }
}

} // namespace tarvik::test
