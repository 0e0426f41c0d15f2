#include "app/interrupt_watch.h"

#include <QSocketNotifier>

#ifndef _WIN32
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace tarvik {

#ifndef _WIN32
namespace {

int interrupt_pipe[2] = {-1, -1};
struct sigaction previous_action {};

void note_interrupt(int) {
    const char byte = 1;
    // Only async-signal-safe work here; a full pipe means an interruption is pending already.
    [[maybe_unused]] const ssize_t written = write(interrupt_pipe[1], &byte, 1);
}

} // namespace
#endif

InterruptWatch::InterruptWatch(std::function<void()> on_interrupt, QObject* parent)
    : QObject(parent), on_interrupt_(std::move(on_interrupt)) {
#ifndef _WIN32
    if (interrupt_pipe[0] >= 0 || pipe(interrupt_pipe) != 0) {
        return;
    }
    for (int fd : interrupt_pipe) {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    struct sigaction action {};
    action.sa_handler = note_interrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &previous_action);
    notifier_ = new QSocketNotifier(interrupt_pipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        while (read(interrupt_pipe[0], bytes, sizeof bytes) > 0) {
        }
        if (on_interrupt_) {
            on_interrupt_();
        }
    });
    installed_ = true;
#endif
}

InterruptWatch::~InterruptWatch() {
#ifndef _WIN32
    if (!installed_) {
        return;
    }
    sigaction(SIGINT, &previous_action, nullptr);
    delete notifier_;
    for (int& fd : interrupt_pipe) {
        close(fd);
        fd = -1;
    }
#endif
}

} // namespace tarvik
