#pragma once

#include <QString>
#include <stdexcept>

namespace tarvik {

// An error of the store that reaches its caller (opening the file, the first read of
// delete_user, the row counts of a closed store, the archive copy).
class DatabaseError : public std::runtime_error {
public:
    explicit DatabaseError(const QString& text)
        : std::runtime_error(text.toStdString()), text_(text), reason_(text) {}
    // A failure of one file: the text is "{reason}: {file}", and each stays readable apart, so
    // no caller has to cut the path back out of the text.
    DatabaseError(const QString& reason, const QString& file)
        : DatabaseError(QStringLiteral("%1: %2").arg(reason, file)) {
        reason_ = reason;
        file_ = file;
    }

    const QString& text() const { return text_; }
    const QString& reason() const { return reason_; }
    // Empty when the failure names no file.
    const QString& file() const { return file_; }

private:
    QString text_;
    QString reason_;
    QString file_;
};

} // namespace tarvik
