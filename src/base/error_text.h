#pragma once

#include <QString>
#include <exception>

namespace tarvik {

// The text of a caught failure as the console and the message boxes show it.
inline QString error_text(const std::exception& error) {
    return QString::fromUtf8(error.what());
}

// Whether a library's text for a failure tells nothing: empty, or "Unknown error" (the toolkit's
// word for a failure it has no text for, in English or translated, and SQLite's).
bool says_nothing(const QString& library_text);

// The operator's reason with the library's own text after it in brackets, the one form of every
// reason the program joins with a library's text. A library text that says nothing is left out
// ("дискът е пълен (Неизвестна грешка)" would read as a contradiction); without a reason the
// library's text stands alone.
QString with_library_text(const QString& reason, const QString& library_text);

} // namespace tarvik
