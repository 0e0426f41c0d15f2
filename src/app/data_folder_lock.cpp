#include "app/data_folder_lock.h"

#include "app/folder_problem.h"
#include "app/start_refusal.h"
#include "base/console.h"
#include "config.h"
#include "gui/common/prompts.h"

#include <QByteArrayList>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <stdexcept>

namespace tarvik {

namespace fs = std::filesystem;

namespace {

QString running_elsewhere(const fs::path& lock_path) {
    return QStringLiteral("Програмата вече работи с тази папка с данни (файл за заключване %1).")
        .arg(native_path(lock_path));
}

QString modified_at(const fs::path& path) {
    return QFileInfo(path_to_qstring(path))
        .lastModified()
        .toLocalTime()
        .toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

enum class LockOwner { NoLock, Unreadable, Readable };

// QLockFile writes its owner one item a line: the process id, the program, the computer, then
// the machine's ids. An empty or garbled file, or one cut before the computer's line ends (a
// power cut right after a start), names no owner.
LockOwner owner_of(const fs::path& lock_path) {
    QFile file(path_to_qstring(lock_path));
    if (!file.exists()) {
        return LockOwner::NoLock;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        return LockOwner::Unreadable;
    }
    const QByteArrayList lines = file.read(4096).split('\n');
    bool is_number = false;
    const bool whole =
        lines.size() > 3 && lines[0].toLongLong(&is_number) > 0 && is_number && !lines[2].isEmpty();
    return whole ? LockOwner::Readable : LockOwner::Unreadable;
}

// True when the start must end because the data folder cannot keep the lock.
bool refused_for_the_folder(const fs::path& data_dir, Prompts& prompts) {
    const std::error_code code = write_check(data_dir);
    if (!code) {
        return false;
    }
    refuse_start(prompts, QStringLiteral("Програмата не може да работи с папката с данни %1: %2")
                              .arg(native_path(data_dir), write_problem(code)));
    return true;
}

// Whether a lock nobody can name is gone or may go: only the operator knows whether a copy of
// the program still runs on the folder. True to go on and lock.
bool unreadable_lock_given_up(const fs::path& lock_path, Prompts& prompts) {
    const QString question =
        QStringLiteral("Файлът за заключване %1 от %2 не може да бъде прочетен. Ако програмата "
                       "не работи с тази папка с данни, продължете. Продължаване?")
            .arg(native_path(lock_path), modified_at(lock_path));
    if (!prompts.ask_yes_no(nullptr, kConfirmTitle, question)) {
        Console::print(QStringLiteral("❌ Файлът за заключване %1 не може да бъде прочетен.")
                           .arg(native_path(lock_path)));
        return false;
    }
    // A copy starting meanwhile has written its owner by now: its lock stays, and the lock
    // below is refused as any live copy's.
    if (owner_of(lock_path) == LockOwner::Unreadable && QFile::remove(path_to_qstring(lock_path))) {
        Console::print(QStringLiteral("🔓 Нечетимият файл за заключване %1 е премахнат.")
                           .arg(native_path(lock_path)));
    }
    return true;
}

// The owner of a refused lock runs on another computer (the data folder on a USB stick or a
// shared folder): the toolkit cannot test a process there, and the lock never goes stale by
// age, so only the operator can tell it was left by a crash. True when the lock is ours.
bool take_over_after_question(QLockFile& lock, const fs::path& lock_path, const QString& host,
                              Prompts& prompts) {
    const QString question =
        QStringLiteral("Папката с данни е заета от програмата на компютъра %1 от %2. Ако там "
                       "програмата не работи, продължете. Продължаване?")
            .arg(host, modified_at(lock_path));
    if (!prompts.ask_yes_no(nullptr, kConfirmTitle, question)) {
        Console::print(
            QStringLiteral("❌ Папката с данни е заета от програмата на компютъра %1.").arg(host));
        return false;
    }
    if (lock.removeStaleLockFile() && lock.tryLock(0)) {
        Console::print(
            QStringLiteral("🔓 Заключването на папката с данни от компютъра %1 е поето.").arg(host));
        return true;
    }
    refuse_start(prompts, running_elsewhere(lock_path));
    return false;
}

} // namespace

// QLockFile tells a live owner by its process id and its executable's name, which is why the
// program keeps the toolkit's default application name.
std::unique_ptr<QLockFile> lock_data_folder(const fs::path& data_dir, Prompts& prompts) {
    const fs::path lock_path = data_dir / "tarvik.lock";
    auto lock = std::make_unique<QLockFile>(path_to_qstring(lock_path));
    // However long this copy runs, its lock never counts as stale by age.
    lock->setStaleLockTime(0);
    // Read before the toolkit looks at it: the toolkit takes a cut record whose process is gone
    // for a crashed copy of this computer, though the record names no computer.
    if (owner_of(lock_path) == LockOwner::Unreadable &&
        (refused_for_the_folder(data_dir, prompts) ||
         !unreadable_lock_given_up(lock_path, prompts))) {
        return nullptr;
    }
    if (lock->tryLock(0)) {
        return lock;
    }
    // A crashed copy's lock that cannot be removed, or a new one that cannot be written, is
    // the folder's fault: that is what the operator must hear.
    if (refused_for_the_folder(data_dir, prompts)) {
        return nullptr;
    }
    if (lock->error() != QLockFile::LockFailedError) {
        throw std::runtime_error(QStringLiteral("файлът %1 не може да бъде създаден: "
                                                "неизвестна грешка")
                                     .arg(native_path(lock_path))
                                     .toStdString());
    }
    qint64 pid = 0;
    QString host;
    QString application;
    if (lock->getLockInfo(&pid, &host, &application) && !host.isEmpty() &&
        host != QSysInfo::machineHostName()) {
        return take_over_after_question(*lock, lock_path, host, prompts) ? std::move(lock)
                                                                         : nullptr;
    }
    refuse_start(prompts, running_elsewhere(lock_path));
    return nullptr;
}

} // namespace tarvik
