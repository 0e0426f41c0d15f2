#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace tarvik {

// Turns an interruption from the console (Ctrl+C, SIGINT) into a call on the UI thread while it
// is installed, instead of killing the process. The signal handler only writes a byte to a pipe;
// the event loop reads it and makes the call. The previous handler comes back on destruction.
class InterruptWatch : public QObject {
    Q_OBJECT
public:
    explicit InterruptWatch(std::function<void()> on_interrupt, QObject* parent = nullptr);
    ~InterruptWatch() override;
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

    bool installed() const { return installed_; }

private:
    std::function<void()> on_interrupt_;
    QSocketNotifier* notifier_ = nullptr;
    bool installed_ = false;
};

} // namespace tarvik
