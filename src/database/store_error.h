#pragma once

#include <QString>
#include <exception>
#include <filesystem>

namespace tarvik {

// The store's text for a caught failure of an operator's action. The failures the operator can
// meet read in Bulgarian first, the library's own text after it in brackets (left out where it
// says nothing), as the operator sees them in boxes and console lines: busy or locked, a full
// disk, a read or write error of the disk, read-only, cannot be opened, no permission, damaged
// or not a database. A busy store tells the operator what to do: close the other program that
// uses the database file, then try again. Any other failure keeps its own text.
QString store_error_text(const std::exception& error);

// The same, told more exactly by a look at the database's file and folder where SQLite's code
// alone cannot say it: a missing folder, a file in place of the folder, a folder in place of the
// file, a read-only disk, no permission on the folder or on the file.
QString store_error_text(const std::exception& error, const std::filesystem::path& database);

// The same by SQLite's (extended) result code and the library's text.
QString store_error_text(int result_code, const QString& library_text);
QString store_error_text(int result_code, const QString& library_text,
                         const std::filesystem::path& database);

// The same for a write the program tries again by itself (a check-in's): a busy store is said
// without the advice to try again.
QString store_wait_text(const std::exception& error, const std::filesystem::path& database);

// A write refused because the program's own longer operation (an archive, a restore) holds the
// store: a wait that ends by itself, with no library text.
QString own_operation_busy_text();

// The operator's reason of a store's error text, without the library's text in brackets and
// without the advice: the part that stays the same while the same fault goes on.
QString store_error_reason(const QString& text);

// Whether a store's error text says the database is busy, with another program or with the
// program's own longer operation: a wait that ends by itself (every other failure needs the
// operator).
bool is_busy_store_error(const QString& text);

// A database whose integrity_check or quick_check found damage: the damaged reason with the
// check's first findings in brackets.
QString damaged_database_text(const QString& verdict);

// The first findings of an integrity_check or quick_check verdict, joined on one line; the
// check's heading lines ("*** in database main ***") are left out.
QString integrity_findings(const QString& verdict);

} // namespace tarvik
