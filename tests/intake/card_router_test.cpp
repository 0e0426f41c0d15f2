/*
 * Tests how CardRouter passes card reads to the card, registration and classification screens. The
 * fixture gives the router a ManualDefer, so its delayed calls run only when a test advances time,
 * and a post callback that stores calls instead of running them. Each test calls route with a list
 * of card IDs. It then runs the stored or delayed calls and compares the ordered `handed` log.
 */
#include "base/console.h"
#include "intake/card_router.h"
#include "support/printers.h"

#include <gtest/gtest.h>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace tarvik {
namespace {

using Page = CardRouter::Page;

// Deferred calls run only when the test advances time: in due order, those due at the same
// moment in the order they were made.
class ManualDefer {
public:
    void later(int delay_ms, std::function<void()> call) {
        calls_.push_back({now_ + delay_ms, std::move(call)});
    }
    void advance(int milliseconds) {
        const long long until = now_ + milliseconds;
        while (true) {
            auto next = calls_.end();
            for (auto call = calls_.begin(); call != calls_.end(); ++call) {
                // The strict `<` keeps the earliest-made call among those due at the same moment,
                // because calls_ stays in push order. Example: later(100,a), later(100,b),
                // later(50,c), then advance(100) runs c, a, b.
                if (call->due <= until && (next == calls_.end() || call->due < next->due)) {
                    next = call;
                }
            }
            if (next == calls_.end()) {
                break;
            }
            now_ = next->due;
            // The call is moved out and erased before it runs. A call that schedules another
            // through later() would otherwise invalidate `next`. A new call due within `until`
            // still runs in this advance.
            const std::function<void()> call = std::move(next->call);
            calls_.erase(next);
            call();
        }
        // Time ends at `until` even when nothing ran, so a later delay counts from the end of the
        // advanced span.
        now_ = until;
    }

private:
    struct Call {
        long long due;
        std::function<void()> call;
    };
    std::vector<Call> calls_;
    long long now_ = 0;
};

class CardRouterTest : public ::testing::Test {
protected:
    CardRouterTest()
        : router(
              mode, queue, screens(), [this](int ms, auto call) { defer.later(ms, call); },
              [this](std::function<void()> call) {
                  // route may post from the reading thread, as the second test does, so `posted`
                  // is guarded.
                  std::lock_guard guard(posted_mutex);
                  posted.push_back(std::move(call));
              }) {
        // As the application object does once it is built.
        router.process_message_queue();
    }

    CardRouter::Screens screens() {
        CardRouter::Screens routed;
        routed.show_card = [this](const QString& uid, const QString& message) {
            // This uid makes the card screen throw, so the tests can check that routing goes on
            // after a failure.
            if (uid == QStringLiteral("BROKEN")) {
                throw std::runtime_error("card screen failed");
            }
            handed.append(QStringLiteral("shown:%1:%2").arg(uid, message));
        };
        routed.selected_page = [this] { return page; };
        routed.fill_registration = [this](const QString& uid) {
            handed.append(QStringLiteral("registration:%1").arg(uid));
        };
        routed.look_up_for_classification = [this](const QString& uid) {
            handed.append(QStringLiteral("classification:%1").arg(uid));
        };
        return routed;
    }

    QString mode = QStringLiteral("registration");
    Page page = Page::other;
    MessageQueue queue;
    ManualDefer defer;
    std::mutex posted_mutex;
    std::vector<std::function<void()>> posted;
    QStringList handed;
    // The router is declared last because members are built in declaration order, so everything it
    // captures already exists when it is built.
    CardRouter router;
};

TEST_F(CardRouterTest, QueuedCardsAreHandedOverOneByOneInOrder) {
    router.route({QStringLiteral("AAAA1111"), QStringLiteral("BBBB2222")});
    // The mode at the time of the poll decides where queued cards go.
    mode = QStringLiteral("classification");
    defer.advance(1000);
    EXPECT_EQ(handed,
              (QStringList{"shown:AAAA1111:Карта прочетена", "shown:BBBB2222:Карта прочетена",
                           "classification:AAAA1111", "classification:BBBB2222"}));
}

TEST_F(CardRouterTest, DetectionsOfAnotherThreadArePostedAsOneCallThatOutlivesAFailure) {
    page = Page::registration;
    std::thread reading([this] {
        router.route(
            {QStringLiteral("AAAA1111"), QStringLiteral("BROKEN"), QStringLiteral("BBBB2222")});
    });
    reading.join();
    // Nothing ran on the reading thread; the single posted call holds all three cards.
    EXPECT_TRUE(handed.isEmpty());
    ASSERT_EQ(posted.size(), 1u);

    ConsoleCapture console;
    posted.front()();
    EXPECT_EQ(handed,
              (QStringList{"shown:AAAA1111:Карта прочетена", "shown:BBBB2222:Карта прочетена"}));
    EXPECT_EQ(console.lines(), QStringList{"card screen failed"});
    defer.advance(100);
    EXPECT_EQ(handed.mid(2), (QStringList{"registration:AAAA1111", "registration:BBBB2222"}));
}

} // namespace
} // namespace tarvik
