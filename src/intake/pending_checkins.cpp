#include "intake/pending_checkins.h"

#include "config.h"

#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <cerrno>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace tarvik {

namespace {

// A power cut must not take what the program already counts as kept on disk.
bool sync_to_disk(QFile& file) {
#ifdef _WIN32
    return _commit(file.handle()) == 0;
#else
    return ::fsync(file.handle()) == 0;
#endif
}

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

PendingCheckins::PendingCheckins(std::filesystem::path path) : path_(std::move(path)) {}

std::filesystem::path PendingCheckins::in_folder(const std::filesystem::path& data_dir) {
    return data_dir / "pending_checkins.txt";
}

std::optional<QString> PendingCheckins::append(const Entry& entry) const {
    QFile file(path_to_qstring(path_));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        return file.errorString();
    }
    const QByteArray text = encoded(entry);
    if (file.write(text) != text.size()) {
        return file.errorString();
    }
    if (!sync_to_disk(file)) {
        return QStringLiteral("записът на диска не завърши (%1)")
            .arg(QString::fromStdString(std::generic_category().message(errno)));
    }
    return std::nullopt;
}

std::optional<QString> PendingCheckins::replace(const Entries& entries) const {
    if (entries.empty()) {
        std::error_code error;
        std::filesystem::remove(path_, error);
        if (error) {
            return QString::fromStdString(error.message());
        }
        return std::nullopt;
    }
    QSaveFile file(path_to_qstring(path_));
    if (!file.open(QIODevice::WriteOnly)) {
        return file.errorString();
    }
    for (const Entry& entry : entries) {
        file.write(encoded(entry));
    }
    if (!file.commit()) {
        return file.errorString();
    }
    return std::nullopt;
}

PendingCheckins::ReadResult PendingCheckins::read() const {
    ReadResult result;
    QFile file(path_to_qstring(path_));
    if (!file.exists()) {
        return result;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = file.errorString();
        return result;
    }
    const QByteArray content = file.readAll();
    QList<QByteArray> lines = content.split('\n');
    // What follows the last line feed is a line whose append never finished.
    if (!lines.constLast().isEmpty()) {
        ++result.skipped;
    }
    lines.removeLast();
    for (const QByteArray& line : lines) {
        if (std::optional<Entry> entry = decoded(line)) {
            result.entries.push_back(std::move(*entry));
        } else {
            ++result.skipped;
        }
    }
    return result;
}

} // namespace tarvik
