#include "intake/pending_checkins.h"

#include "base/file_error.h"
#include "config.h"
#include "utils/whole_file_writer.h"

#include <QByteArray>
#include <QFile>
#include <cerrno>
#include <system_error>

namespace tarvik {

namespace {

QByteArray checksum_of(const QByteArray& body) {
    return QByteArray::number(qChecksum(body), 16).rightJustified(4, '0');
}

QByteArray encoded(const PendingCheckins::Entry& entry) {
    const QByteArray body =
        entry.arrival.toUTC().toString(Qt::ISODateWithMs).toUtf8() + '\t' + entry.line.toUtf8();
    return body + '\t' + checksum_of(body) + '\n';
}

// The entry of one whole line, or nothing when the line is damaged.
std::optional<PendingCheckins::Entry> decoded(const QByteArray& line) {
    const qsizetype first_tab = line.indexOf('\t');
    const qsizetype last_tab = line.lastIndexOf('\t');
    if (first_tab <= 0 || last_tab <= first_tab) {
        return std::nullopt;
    }
    const QByteArray body = line.left(last_tab);
    if (line.mid(last_tab + 1) != checksum_of(body)) {
        return std::nullopt;
    }
    const QDateTime arrival =
        QDateTime::fromString(QString::fromUtf8(body.left(first_tab)), Qt::ISODateWithMs);
    if (!arrival.isValid()) {
        return std::nullopt;
    }
    return PendingCheckins::Entry{QString::fromUtf8(body.mid(first_tab + 1)), arrival};
}

} // namespace

PendingCheckins::PendingCheckins(std::filesystem::path path, Seams seams)
    : path_(std::move(path)), seams_(std::move(seams)) {}

std::filesystem::path PendingCheckins::in_folder(const std::filesystem::path& data_dir) {
    return data_dir / "pending_checkins.txt";
}

std::filesystem::path PendingCheckins::damaged_path() const {
    return path_.parent_path() / "pending_checkins.damaged.txt";
}

bool PendingCheckins::sync(QFileDevice& file, Step step) const {
    return seams_.sync ? seams_.sync(file, step) : WholeFileWriter::sync_to_disk(file);
}

std::optional<QString> PendingCheckins::append(const Entry& entry) const {
    return append_bytes(path_, encoded(entry), Step::append);
}

std::optional<QString> PendingCheckins::set_aside(const QList<QByteArray>& damaged) const {
    QFile aside(path_to_qstring(damaged_path()));
    QList<QByteArray> there;
    if (aside.exists()) {
        errno = 0;
        if (!aside.open(QIODevice::ReadOnly)) {
            return file_read_error_text(errno, aside.errorString());
        }
        there = aside.readAll().split('\n');
    }
    QByteArray bytes;
    for (const QByteArray& line : damaged) {
        if (!there.contains(line)) {
            bytes += line + '\n';
            there.append(line);
        }
    }
    return bytes.isEmpty() ? std::nullopt : append_bytes(damaged_path(), bytes, Step::append);
}

std::optional<QString> PendingCheckins::append_bytes(const std::filesystem::path& path,
                                                     const QByteArray& bytes, Step step) const {
    QFile file(path_to_qstring(path));
    errno = 0;
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered)) {
        return file_error_text(errno, file.errorString());
    }
    // After a line cut short (a crash, or an append the full disk took only part of) the new
    // line starts a line of its own: joined to the cut one, both would read as damaged.
    char last = '\n';
    errno = 0;
    if (file.size() > 0 && (!file.seek(file.size() - 1) || !file.getChar(&last))) {
        return file_error_text(errno, file.errorString());
    }
    const QByteArray written = last == '\n' ? bytes : '\n' + bytes;
    errno = 0;
    if (file.write(written) != written.size()) {
        return file_error_text(errno, file.errorString());
    }
    errno = 0;
    if (!sync(file, step)) {
        const int error_number = errno;
        return file_error_text(error_number, {});
    }
    return std::nullopt;
}

std::optional<QString> PendingCheckins::replace(const Entries& entries,
                                                const QList<QByteArray>& kept_lines) const {
    if (entries.empty() && kept_lines.isEmpty()) {
        return remove();
    }
    QByteArray bytes;
    for (const QByteArray& line : kept_lines) {
        bytes += line + '\n';
    }
    for (const Entry& entry : entries) {
        bytes += encoded(entry);
    }
    if (std::optional<QString> error = WholeFileWriter::write(
            path_, bytes, {}, [this](QFileDevice& file) { return sync(file, Step::rewrite); })) {
        return error;
    }
    if (seams_.replaced) {
        seams_.replaced();
    }
    return std::nullopt;
}

std::optional<QString> PendingCheckins::remove() const {
    std::error_code error;
    // A folder in the file's place is not the file (and an empty one would go with remove()).
    if (std::filesystem::is_directory(path_, error)) {
        return file_error_text(EISDIR, {});
    }
    std::filesystem::remove(path_, error);
    if (error) {
        return file_error_text(error.value(), QString::fromStdString(error.message()));
    }
    if (seams_.replaced) {
        seams_.replaced();
    }
    return std::nullopt;
}

PendingCheckins::ReadResult PendingCheckins::read() const {
    ReadResult result;
    QFile file(path_to_qstring(path_));
    if (!file.exists()) {
        return result;
    }
    errno = 0;
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = file_read_error_text(errno, file.errorString());
        return result;
    }
    const QByteArray content = file.readAll();
    QList<QByteArray> lines = content.split('\n');
    // What follows the last line feed is a line whose append never finished.
    const QByteArray unfinished = lines.takeLast();
    for (const QByteArray& line : lines) {
        if (line.isEmpty()) {
            continue;
        }
        if (std::optional<Entry> entry = decoded(line)) {
            result.entries.push_back(std::move(*entry));
        } else {
            result.damaged.append(line);
        }
    }
    if (!unfinished.isEmpty()) {
        result.damaged.append(unfinished);
    }
    return result;
}

} // namespace tarvik
