#pragma once

// A child process of a test: started with its arguments, killed and reaped by its guard, and
// the lines of the report file it writes as it goes.

#include <QByteArrayList>
#include <QFile>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace tarvik::test {

// The child process, killed and reaped when the guard goes, so a check that fails and leaves the
// test early leaves no child behind (one would keep the test's output open, and the run waiting
// for it until its time-out).
class ChildGuard {
public:
    explicit ChildGuard(pid_t pid) : pid_(pid) {}
    ~ChildGuard() { kill(); }
    ChildGuard(const ChildGuard&) = delete;
    ChildGuard& operator=(const ChildGuard&) = delete;

    pid_t pid() const { return pid_; }
    // Kills the child and reaps it; its wait status, or nothing when there was no child.
    std::optional<int> kill() {
        if (pid_ <= 0) {
            return std::nullopt;
        }
        ::kill(pid_, SIGKILL);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        return status;
    }

    // Whether the child has ended by itself (then it is reaped and its wait status kept).
    bool ended() {
        if (pid_ <= 0) {
            return status_.has_value();
        }
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) != pid_) {
            return false;
        }
        pid_ = -1;
        status_ = status;
        return true;
    }
    // Waits for the child to end by itself; its wait status, or nothing when it is still
    // running after `timeout` (then it is killed and reaped) or there was no child.
    std::optional<int> wait_for_exit(std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (pid_ > 0 && !ended() && std::chrono::steady_clock::now() < deadline) {
            ::usleep(2000);
        }
        if (ended()) {
            return status_;
        }
        kill();
        return std::nullopt;
    }

private:
    pid_t pid_;
    std::optional<int> status_;
};

// Starts the program with the arguments and the test's environment; -1 when it cannot start.
inline pid_t start_child(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t child = -1;
    if (::posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
        return -1;
    }
    return child;
}

// The non-empty lines of a child's report file; none while it does not exist.
inline QByteArrayList report_lines(const std::filesystem::path& report) {
    QFile file(QString::fromStdString(report.string()));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QByteArrayList lines = file.readAll().split('\n');
    lines.removeAll(QByteArray());
    return lines;
}

} // namespace tarvik::test
