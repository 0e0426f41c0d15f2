#pragma once

#include <QString>
#include <exception>

namespace tarvik {

// The store's text for a caught failure. The common failures of SQLite read in Bulgarian first,
// the library's own text after it in brackets, as the operator sees them in boxes and console
// lines: busy or locked, full, read-only or cannot be opened, damaged or not a database. Any
// other failure keeps its own text.
QString store_error_text(const std::exception& error);

// The same by SQLite's (extended) result code and the library's text.
QString store_error_text(int result_code, const QString& library_text);

} // namespace tarvik
