#include "app/folder_problem.h"

#include "config.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

namespace tarvik {

namespace fs = std::filesystem;

namespace {

std::error_code write_bytes(const fs::path& file) {
    QFile probe(path_to_qstring(file));
    const QByteArray bytes(64, 'x');
    const bool written =
        probe.open(QIODevice::WriteOnly) && probe.write(bytes) == bytes.size() && probe.flush();
    const QFileDevice::FileError error = probe.error();
    probe.close();
    probe.remove();
    if (written) {
        return {};
    }
    return std::make_error_code(error == QFileDevice::ResourceError ? std::errc::no_space_on_device
                                                                    : std::errc::io_error);
}

} // namespace

QString native_path(const fs::path& path) {
    return QDir::toNativeSeparators(path_to_qstring(path));
}

QString folder_problem(const std::error_code& code) {
    if (code == std::errc::not_a_directory || code == std::errc::file_exists) {
        return QStringLiteral("на мястото на папка има файл");
    }
    if (code == std::errc::permission_denied || code == std::errc::operation_not_permitted ||
        code == std::errc::read_only_file_system) {
        return QStringLiteral("няма права за запис");
    }
    if (code == std::errc::no_space_on_device) {
        return QStringLiteral("дискът е пълен");
    }
    return QString::fromLocal8Bit(code.message().c_str());
}

std::error_code write_check(const fs::path& folder) {
    const fs::path probe = folder / ".tarvik.write_check";
    std::error_code code;
    fs::remove(probe, code);
    if (!code) {
        fs::create_directory(probe, code);
    }
    if (!code) {
        fs::remove(probe, code);
    }
    return code ? code : write_bytes(probe);
}

QString write_problem(const std::error_code& code) {
    if (code == std::errc::read_only_file_system) {
        return QStringLiteral("папката е само за четене");
    }
    if (code == std::errc::permission_denied || code == std::errc::operation_not_permitted) {
        return QStringLiteral("няма права за запис в папката");
    }
    return folder_problem(code);
}

} // namespace tarvik
