#include "intake/card_router.h"

#include "base/console.h"
#include "base/error_text.h"

#include <exception>

namespace tarvik {

namespace {

constexpr int kPollMilliseconds = 100;
constexpr int kHandOverMilliseconds = 100;

const QString kCardDetected = QStringLiteral("card_detected");
const QString kRegistration = QStringLiteral("registration");
const QString kClassification = QStringLiteral("classification");

} // namespace

CardRouter::CardRouter(QString& card_usage_mode, MessageQueue& queue, Screens screens, Defer defer,
                       Post post)
    : card_usage_mode_(card_usage_mode), queue_(queue), screens_(std::move(screens)),
      defer_(std::move(defer)), post_(std::move(post)), ui_thread_(std::this_thread::get_id()) {}

void CardRouter::route(const QStringList& card_uids) {
    if (card_uids.isEmpty()) {
        return;
    }
    if (std::this_thread::get_id() == ui_thread_) {
        for (const QString& uid : card_uids) {
            route_detection(uid);
        }
        return;
    }
    post_([this, card_uids] {
        for (const QString& uid : card_uids) {
            try {
                route_detection(uid);
            } catch (const std::exception& error) {
                Console::print(error_text(error));
            }
        }
    });
}

void CardRouter::route_detection(const QString& card_uid) {
    screens_.show_card(card_uid, QStringLiteral("Карта прочетена"));
    switch (screens_.selected_page()) {
    case Page::registration:
        set_mode(kRegistration);
        hand_over(card_usage_mode_, card_uid);
        break;
    case Page::classification:
        set_mode(kClassification);
        hand_over(card_usage_mode_, card_uid);
        break;
    case Page::other:
        queue_.put(kCardDetected, card_uid);
        break;
    }
}

void CardRouter::set_mode(const QString& mode) {
    card_usage_mode_ = mode;
    if (screens_.show_mode) {
        screens_.show_mode(mode);
    }
}

void CardRouter::hand_over(const QString& mode, const QString& card_uid) {
    if (mode == kRegistration) {
        defer_(kHandOverMilliseconds, [this, card_uid] { screens_.fill_registration(card_uid); });
    } else if (mode == kClassification) {
        defer_(kHandOverMilliseconds,
               [this, card_uid] { screens_.look_up_for_classification(card_uid); });
    }
}

void CardRouter::process_message_queue() {
    try {
        while (const std::optional<MessageQueue::Event> event = queue_.get_nowait()) {
            if (event->first == kCardDetected) {
                hand_over(card_usage_mode_, event->second);
            }
        }
    } catch (const std::exception& error) {
        Console::print(QStringLiteral("Грешка при обработка на опашка: %1").arg(error_text(error)));
    }
    defer_(kPollMilliseconds, [this] { process_message_queue(); });
}

} // namespace tarvik
