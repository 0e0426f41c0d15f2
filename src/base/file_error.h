#pragma once

#include <QString>

namespace tarvik {

// Whether a refused file operation read the file or wrote it: missing rights, an I/O error and a
// missing path each read differently for the two.
enum class FileAccess { Read, Write };

// The operator's text for a file write the system refused with `error_number` (errno): the
// common failures read in Bulgarian first, the library's own text after them in brackets (I/O
// error, read-only file system, missing folder, a file in place of a folder, a folder in place
// of the file, no permission, full disk). Any other failure keeps the library's text; where the
// library says nothing (no text, or "Unknown error"), the system's own text for the number
// stands in brackets.
QString file_error_text(int error_number, const QString& library_text);

// The same for a file read: no permission to read, a read error of the disk, a missing file.
QString file_read_error_text(int error_number, const QString& library_text);

// The reason alone, or an empty text when the number is none of the common failures.
QString file_error_reason(int error_number, FileAccess access);

} // namespace tarvik
