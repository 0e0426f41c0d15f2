#pragma once

#include <QString>
#include <stdexcept>

namespace tarvik {

// An error of the store that reaches its caller (opening the file, the first read of
// delete_user, the row counts of a closed store, the archive copy).
class DatabaseError : public std::runtime_error {
public:
    explicit DatabaseError(const QString& text)
        : std::runtime_error(text.toStdString()), text_(text) {}

    const QString& text() const { return text_; }

private:
    QString text_;
};

} // namespace tarvik
