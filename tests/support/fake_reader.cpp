/*
 * Imitates a serial card reader on a pseudo-terminal, so the program under test can open the
 * slave's name as its port. A background thread polls the master side, records every byte, splits
 * the bytes into lines with the CR dropped, and answers each line that has a configured reply. The
 * reply is written in chunks with a gap between them. Tests read or wait on the recorded bytes and
 * commands through a mutex and condition variable shared with that thread. unplug stops the thread
 * before closing both descriptors, so serve never polls a closed master.
 */
#include "support/fake_reader.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <unistd.h>

namespace tarvik::test {

namespace {

// This also bounds how long serve and write_master take to notice stopping_ or a drained buffer.
constexpr int poll_interval_ms = 10;
// write_master gives up after this long if the program never reads, and the rest of the bytes is
// dropped.
constexpr auto write_deadline = std::chrono::seconds(2);

[[noreturn]] void fail(const char* what) {
    // errno is read here, so this must be called right after the call that failed.
    throw std::runtime_error(std::string("FakeReader: ") + what + ": " + std::strerror(errno));
}

void set_raw(int fd) {
    termios settings{};
    if (::tcgetattr(fd, &settings) != 0) {
        fail("tcgetattr");
    }
    ::cfmakeraw(&settings);
    if (::tcsetattr(fd, TCSANOW, &settings) != 0) {
        fail("tcsetattr");
    }
}

} // namespace

FakeReader::FakeReader(Line initial) {
    char name[PATH_MAX] = {};
    // Both ends get close-on-exec so a spawned child does not inherit them.
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
        fail("openpty");
    }
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    if (initial == Line::raw) {
        set_raw(slave_);
    }
    port_name_ = QString::fromLocal8Bit(name);
    set_reply("TEST", QByteArray("OK\r\n"));
    set_reply("READ", QByteArray("CARD_DETECTED:04A1B2C3\r\n"));
    // The thread is started last, after the descriptors and default replies it reads are set.
    thread_ = std::thread([this] { serve(); });
}

FakeReader::~FakeReader() {
    unplug();
}

void FakeReader::unplug() {
    // stopping_ is set and the thread is joined before the descriptors are closed, so serve never
    // reads a closed or reused descriptor.
    stopping_ = true;
    if (thread_.joinable()) {
        thread_.join();
    }
    // exchange closes the descriptors at most once, when both an explicit unplug and the
    // destructor run.
    if (unplugged_.exchange(true)) {
        return;
    }
    ::close(master_);
    ::close(slave_);
    master_ = -1;
    slave_ = -1;
    changed_.notify_all();
}

void FakeReader::send(const QByteArray& bytes) {
    // After unplug, bytes are silently dropped, as a removed device would send nothing.
    if (!unplugged_) {
        write_master(bytes);
    }
}

void FakeReader::send_line(const QString& line, const QByteArray& ending) {
    send(line.toUtf8() + ending);
}

void FakeReader::write_master(const QByteArray& bytes) {
    // Serializes test sends and the serve thread's replies, so their chunks never interleave on
    // the master.
    std::lock_guard guard(write_mutex_);
    const auto deadline = std::chrono::steady_clock::now() + write_deadline;
    qsizetype written = 0;
    while (written < bytes.size() && std::chrono::steady_clock::now() < deadline) {
        const ssize_t put = ::write(master_, bytes.constData() + written,
                                    static_cast<size_t>(bytes.size() - written));
        if (put > 0) {
            written += put;
            continue;
        }
        // EAGAIN and EINTR only mean the buffer is full or the call was interrupted, so the loop
        // waits for POLLOUT and retries.
        if (put < 0 && errno != EAGAIN && errno != EINTR) {
            return; // the terminal side is gone; a real reader's bytes would be lost as well
        }
        pollfd probe{master_, POLLOUT, 0};
        ::poll(&probe, 1, poll_interval_ms);
    }
}

void FakeReader::set_reply(const QByteArray& command, const QList<QByteArray>& chunks, ms gap) {
    std::lock_guard guard(mutex_);
    for (Reply& reply : replies_) {
        if (reply.command == command) {
            reply.chunks = chunks;
            reply.gap = gap;
            return;
        }
    }
    // Each command has at most one entry here, because an existing reply is replaced.
    replies_.append(Reply{command, chunks, gap});
}

void FakeReader::set_reply(const QByteArray& command, const QByteArray& reply) {
    // An empty reply means no chunks, so the command is still recorded but nothing is written
    // back.
    set_reply(command, reply.isEmpty() ? QList<QByteArray>{} : QList<QByteArray>{reply});
}

void FakeReader::set_silent(bool silent) {
    silent_ = silent;
}

QByteArray FakeReader::received() const {
    std::lock_guard guard(mutex_);
    return received_;
}

QStringList FakeReader::commands() const {
    std::lock_guard guard(mutex_);
    return commands_;
}

void FakeReader::clear_received() {
    std::lock_guard guard(mutex_);
    received_.clear();
    commands_.clear();
    // The partial line is cleared too, so bytes from before the clear are never joined to a later
    // line.
    pending_line_.clear();
}

bool FakeReader::wait_for_received(const QByteArray& fragment, ms timeout) const {
    std::unique_lock guard(mutex_);
    return changed_.wait_for(guard, timeout, [&] { return received_.contains(fragment); });
}

bool FakeReader::wait_for_command(const QString& command, int count, ms timeout) const {
    std::unique_lock guard(mutex_);
    return changed_.wait_for(guard, timeout, [&] { return commands_.count(command) >= count; });
}

int FakeReader::program_handles() const {
    namespace fs = std::filesystem;
    int count = 0;
    std::error_code error;
    for (fs::directory_iterator it("/proc/self/fd", error), end; !error && it != end;
         it.increment(error)) {
        std::error_code link_error;
        const fs::path target = fs::read_symlink(it->path(), link_error);
        // Counts the descriptors of this process that point at the port; the master points
        // elsewhere and is not counted.
        if (!link_error && target == fs::path(port_name_.toStdString())) {
            ++count;
        }
    }
    // While plugged, the fake's own slave_ is one of the matches, so it is taken off to leave the
    // program's count.
    return unplugged_ ? count : count - 1;
}

termios FakeReader::line_settings() const {
    termios settings{};
    // After unplug, all fields of the returned settings are zero.
    if (slave_ >= 0) {
        ::tcgetattr(slave_, &settings);
    }
    return settings;
}

void FakeReader::serve() {
    while (!stopping_) {
        pollfd probe{master_, POLLIN, 0};
        if (::poll(&probe, 1, poll_interval_ms) <= 0 || !(probe.revents & POLLIN)) {
            // On hang-up or error poll returns at once, so the sleep keeps the loop from spinning.
            if (probe.revents & (POLLHUP | POLLERR)) {
                std::this_thread::sleep_for(ms(poll_interval_ms));
            }
            continue;
        }
        char buffer[512];
        const ssize_t got = ::read(master_, buffer, sizeof buffer);
        if (got <= 0) {
            std::this_thread::sleep_for(ms(poll_interval_ms));
            continue;
        }
        QList<QByteArray> complete;
        {
            std::lock_guard guard(mutex_);
            received_.append(buffer, got);
            pending_line_.append(buffer, got);
            qsizetype end;
            // For example, "TE" then "ST\r\n" in two reads leaves "TE" pending and then completes
            // one command, "TEST".
            while ((end = pending_line_.indexOf('\n')) >= 0) {
                QByteArray line = pending_line_.left(end);
                pending_line_.remove(0, end + 1);
                if (line.endsWith('\r')) {
                    line.chop(1);
                }
                commands_.append(QString::fromUtf8(line));
                complete.append(line);
            }
        }
        // Waiters are woken after the lock is released, and replies are written outside it, so a
        // slow reply never blocks the test's queries.
        changed_.notify_all();
        for (const QByteArray& line : complete) {
            handle_command(line);
        }
    }
}

void FakeReader::handle_command(const QByteArray& command) {
    if (silent_) {
        return;
    }
    // The reply is copied under the lock, so a set_reply during a reply does not change the chunks
    // being written.
    std::optional<Reply> reply;
    {
        std::lock_guard guard(mutex_);
        for (const Reply& candidate : replies_) {
            if (candidate.command == command) {
                reply = candidate;
            }
        }
    }
    if (!reply) {
        return;
    }
    for (qsizetype i = 0; i < reply->chunks.size() && !stopping_; ++i) {
        if (i > 0) {
            // The gap only goes between chunks; for example, two chunks with a 50 ms gap are one
            // write, a 50 ms sleep, then one more write.
            std::this_thread::sleep_for(reply->gap);
        }
        write_master(reply->chunks.at(i));
    }
}

} // namespace tarvik::test
