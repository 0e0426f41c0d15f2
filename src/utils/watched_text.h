#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <vector>

namespace tarvik {

// A text variable whose writes are watched: after every write the watches run in the order
// they were added, and then `changed` tells the widgets bound to it. A write made by a watch
// (the additional-information line cuts itself to its limit that way) stores its text but does
// not start the watches again. UI thread only.
class WatchedText : public QObject {
    Q_OBJECT
public:
    using Watch = std::function<void()>;

    explicit WatchedText(QObject* parent = nullptr) : QObject(parent) {}

    const QString& get() const { return text_; }
    void set(const QString& text);
    // The watch stays for the life of the variable.
    void add_watch(Watch watch);

signals:
    // After the watches of a write have run, with the text as it then stands.
    void changed(const QString& text);

private:
    QString text_;
    std::vector<Watch> watches_;
    bool watching_ = false;
};

} // namespace tarvik
