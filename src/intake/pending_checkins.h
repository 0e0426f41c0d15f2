#pragma once

#include <QDateTime>
#include <QString>
#include <deque>
#include <filesystem>
#include <optional>

namespace tarvik {

// The file in data/ that keeps the check-ins the store refused, so a crash or a close loses none
// of them: one line per check-in, "{arrival, ISO 8601 UTC}\t{reader line}\t{checksum}". A line
// is appended whole with one write; a line cut short by a crash (no line feed, or a checksum that
// does not match) is skipped when the file is read, never fatal. Replacing the whole file goes
// through a temporary file and a rename, so the old or the new content survives, never a mix.
class PendingCheckins {
public:
    struct Entry {
        QString line;
        QDateTime arrival;
        bool operator==(const Entry&) const = default;
    };
    using Entries = std::deque<Entry>;

    struct ReadResult {
        Entries entries;
        // Lines that were cut short or damaged, skipped.
        int skipped = 0;
        // Set when the file exists but cannot be read.
        std::optional<QString> error;
    };

    explicit PendingCheckins(std::filesystem::path path);
    // The file of a data folder.
    static std::filesystem::path in_folder(const std::filesystem::path& data_dir);

    const std::filesystem::path& path() const { return path_; }

    // Appends one entry; the error text when it could not be written whole.
    std::optional<QString> append(const Entry& entry) const;
    // Makes the file hold exactly these entries; with none, removes it.
    std::optional<QString> replace(const Entries& entries) const;
    // Every whole entry in the file, in order; nothing when there is no file.
    ReadResult read() const;

private:
    std::filesystem::path path_;
};

} // namespace tarvik
