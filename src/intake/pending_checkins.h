#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>

class QFileDevice;

namespace tarvik {

// The file in data/ that keeps the check-ins the store refused, so a crash or a close loses none
// of them: one line per check-in, "{arrival, ISO 8601 UTC}\t{reader line}\t{checksum}". A line
// is appended whole with one write and synced to the disk before it counts as kept; a line cut
// short by a crash (no line feed, or a checksum that does not match) is handed back as damaged
// when the file is read, never fatal, and set aside in a file of its own; a line appended after
// it starts a line of its own. Replacing the whole file goes through the whole-file writer, so
// the old or the new content survives, never a mix.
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
        // Lines that were cut short or damaged, as they stand in the file.
        QList<QByteArray> damaged;
        // Set when the file exists but cannot be read.
        std::optional<QString> error;
    };

    // Which write a sync puts on the disk: an appended line, or a rewrite's new content before it
    // takes the file's place.
    enum class Step { append, rewrite };
    // Puts the written bytes on the disk; false (errno set) when the system refuses.
    using SyncToDisk = std::function<bool(QFileDevice& file, Step step)>;
    // Test seams: each disk step of the file, so a test can refuse it or stop the program there.
    struct Seams {
        // Replaces the system's sync of appends and rewrites.
        SyncToDisk sync;
        // Runs once a rewrite or a removal has taken effect.
        std::function<void()> replaced;
    };

    explicit PendingCheckins(std::filesystem::path path, Seams seams = {});
    // The file of a data folder.
    static std::filesystem::path in_folder(const std::filesystem::path& data_dir);

    const std::filesystem::path& path() const { return path_; }
    // Where damaged lines are set aside: pending_checkins.damaged.txt beside the file.
    std::filesystem::path damaged_path() const;

    // Appends one entry and syncs it; the reason when it is not on the disk whole.
    std::optional<QString> append(const Entry& entry) const;
    // Makes the file hold exactly these entries, after the given lines as they stood (damaged
    // lines that could not be set aside); with neither, removes it (which needs no free space).
    std::optional<QString> replace(const Entries& entries,
                                   const QList<QByteArray>& kept_lines = {}) const;
    // Every whole entry in the file, in order; nothing when there is no file.
    ReadResult read() const;
    // Appends damaged lines to the damaged-lines file (never emptied by the program); a line it
    // holds already is not added again (a file that could not be rewritten is read again at the
    // next start, with the same damaged lines).
    std::optional<QString> set_aside(const QList<QByteArray>& damaged) const;

private:
    std::optional<QString> append_bytes(const std::filesystem::path& path, const QByteArray& bytes,
                                        Step step) const;
    std::optional<QString> remove() const;
    bool sync(QFileDevice& file, Step step) const;

    std::filesystem::path path_;
    Seams seams_;
};

} // namespace tarvik
