/*
 * Drives test::ScreenTestApp's intake and then swaps a page into its notebook. A check-in line is
 * stored and clears its card's sync cache entry, and a card UID split across two calls is joined
 * into one. A counting page put at the registration index takes the tab's place, keeps its label,
 * and is reached by refresh_all_data.
 */
#include "gui/common/registration_page.h"
#include "screen_test_app.h"

#include <QTabWidget>
#include <gtest/gtest.h>

namespace tarvik {
namespace {

class CountingRegistration : public RegistrationPage {
public:
    using RegistrationPage::RegistrationPage;
    // Counts calls, so a refresh that reaches the swapped-in page shows.
    void refresh_users() override { ++refreshes; }
    int refreshes = 0;
};

TEST(ScreenTestApp, RunsTheRealIntakeAndTakesAScreenInPlace) {
    test::ScreenTestApp app;
    // Seeded so the test can see the check-in of this card clear it.
    app.card_sync_cache[QStringLiteral("A2222222")] = CardSyncEntry{};
    const QStringList cards =
        app.process_serial_data("CHECKIN_FULL:A2222222:2:200:30000200:1\nCARD_DETECTED:04A1B2");
    EXPECT_EQ(cards, QStringList{"A2222222"});
    EXPECT_EQ(app.db.get_checkins_by_card(QStringLiteral("A2222222")).size(), 1u);
    EXPECT_TRUE(app.card_sync_cache.empty());
    // "C3" completes the unfinished "CARD_DETECTED:04A1B2" left by the first call.
    EXPECT_EQ(app.process_serial_data("C3\n"), QStringList{"04A1B2C3"});
    EXPECT_EQ(app.accepted_detections, QStringList{"04A1B2C3"});
    EXPECT_EQ(app.current_card_uid(), QStringLiteral("04A1B2C3"));

    auto* page = new CountingRegistration(app.notebook);
    app.put_page(AppInterface::RegistrationPageIndex, page);
    EXPECT_EQ(app.registration_tab, page);
    EXPECT_EQ(app.notebook->widget(AppInterface::RegistrationPageIndex), page);
    EXPECT_EQ(app.notebook->tabText(AppInterface::RegistrationPageIndex),
              QStringLiteral("👥 Регистрация"));
    // Still five tabs: the page replaced the old one, not added another.
    EXPECT_EQ(app.notebook->count(), 5);
    app.refresh_all_data();
    EXPECT_EQ(page->refreshes, 1);
}

} // namespace
} // namespace tarvik
