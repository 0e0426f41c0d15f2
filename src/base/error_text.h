#pragma once

#include <QString>
#include <exception>

namespace tarvik {

// The text of a caught failure as the console and the message boxes show it.
inline QString error_text(const std::exception& error) {
    return QString::fromUtf8(error.what());
}

} // namespace tarvik
