#pragma once

#include "config.h"

#include <QString>
#include <filesystem>
#include <stdexcept>

namespace tarvik {

// An error of the store that reaches its caller (opening the file, the first read of
// delete_user, the row counts of a closed store, the archive copy, the start's check). The
// reason and the file it concerns are kept apart, so a caller that names the file itself (the
// start's box) never has to cut it back out of the text.
class DatabaseError : public std::runtime_error {
public:
    explicit DatabaseError(const QString& reason, std::filesystem::path file = {})
        : std::runtime_error(joined(reason, file).toStdString()), reason_(reason),
          file_(std::move(file)), text_(joined(reason_, file_)) {}

    // "{reason}: {file}", or the reason alone when no file is named.
    const QString& text() const { return text_; }
    const QString& reason() const { return reason_; }
    const std::filesystem::path& file() const { return file_; }

private:
    static QString joined(const QString& reason, const std::filesystem::path& file) {
        return file.empty() ? reason : QStringLiteral("%1: %2").arg(reason, path_to_qstring(file));
    }

    QString reason_;
    std::filesystem::path file_;
    QString text_;
};

} // namespace tarvik
