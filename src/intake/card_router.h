#pragma once

#include "intake/message_queue.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <thread>

namespace tarvik {

// Where an accepted card detection goes: it is shown on the COM port screen, then handed to the
// screen the operator works in after 100 ms, or put into the card-event queue, which the poll
// drains every 100 ms by the card usage mode of that moment.
//
// All of it is UI work and runs on the UI thread, the thread that built the router: detections
// accepted there are routed at once, those of another thread are posted there as one call.
class CardRouter {
public:
    // The notebook page selected, as routing tells them apart.
    enum class Page { registration, classification, other };

    // What routing reaches on the screens; every call comes on the UI thread.
    struct Screens {
        std::function<void(const QString& card_uid, const QString& message)> show_card;
        std::function<Page()> selected_page;
        std::function<void(const QString& card_uid)> fill_registration;
        std::function<void(const QString& card_uid)> look_up_for_classification;
        // The mode routing has just set, so the mode shown follows it; may be left empty.
        std::function<void(const QString& mode)> show_mode;
    };
    // Runs the call on the UI thread after the delay (the deferred-call seam).
    using Defer = std::function<void(int delay_ms, std::function<void()> call)>;
    // Runs the call on the UI thread soon; called from another thread.
    using Post = std::function<void(std::function<void()> call)>;

    // `card_usage_mode` ("registration", "classification" or "checkin") and `queue` belong to
    // the application object; the router reads and sets them on the UI thread.
    CardRouter(QString& card_usage_mode, MessageQueue& queue, Screens screens, Defer defer,
               Post post);

    // Routes the detections in order. On another thread, an error of one detection is printed
    // and the next goes on; on the UI thread it reaches the caller.
    void route(const QStringList& card_uids);
    // The card-event poll: drains the queue, then runs again in 100 ms.
    void process_message_queue();

private:
    void route_detection(const QString& card_uid);
    void set_mode(const QString& mode);
    void hand_over(const QString& mode, const QString& card_uid);

    QString& card_usage_mode_;
    MessageQueue& queue_;
    Screens screens_;
    Defer defer_;
    Post post_;
    std::thread::id ui_thread_;
};

} // namespace tarvik
