// Secondary windows on screens of several sizes. The test runs on the offscreen screens of
// window_fit_screens.json, side by side: 1366x768, 1280x720 and 1920x1080.

#include "classification_fixture.h"
#include "gui/classification/classification_tab.h"
#include "gui/common/table_view.h"
#include "gui/common/window_fit.h"
#include "gui/settings/settings_tab.h"
#include "gui/start/start_tab.h"
#include "screen_test_app.h"
#include "start_groups/start_group_participant.h"
#include "support/widget_actions.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace tarvik::test {
namespace {

std::string text_of(const QRect& rect) {
    return QStringLiteral("%1,%2 %3x%4")
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height())
        .toStdString();
}

struct PlacementCase {
    const char* name;
    QSize wanted;
    QRect available;
    QMargins frame;
    QRect owner;
    WindowPlacement expected;
};

void PrintTo(const PlacementCase& c, std::ostream* out) {
    *out << c.name;
}

class PlaceWindowTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(PlaceWindowTest, KeepsTheSizeTheAreaHoldsAndPutsTheWholeFrameInTheArea) {
    const PlacementCase& c = GetParam();
    const WindowPlacement placement = place_window(c.wanted, c.available, c.frame, c.owner);
    EXPECT_EQ(placement.size, c.expected.size);
    EXPECT_EQ(placement.frame_position, c.expected.frame_position);
    const QRect outer(placement.frame_position, placement.size.grownBy(c.frame));
    EXPECT_TRUE(c.available.contains(outer)) << text_of(outer);
}

// Frames of 8 pixels with a title bar of 31; a 1366x768 laptop screen with a 40-pixel task bar.
const QMargins kFrame(8, 31, 8, 8);
const QRect kLaptop(0, 0, 1366, 728);
const QRect kMainOnLaptop(183, 64, 1000, 600);

INSTANTIATE_TEST_SUITE_P(Cases, PlaceWindowTest,
                         ::testing::Values(PlacementCase{"HeldOverItsOwner",
                                                         {900, 800},
                                                         {0, 0, 1920, 1040},
                                                         kFrame,
                                                         {460, 220, 1000, 600},
                                                         {{900, 800}, {501, 100}}},
                                           PlacementCase{"ExactlyHeld",
                                                         {1350, 689},
                                                         kLaptop,
                                                         kFrame,
                                                         kMainOnLaptop,
                                                         {{1350, 689}, {0, 0}}},
                                           PlacementCase{"TallerThanTheArea",
                                                         {900, 800},
                                                         kLaptop,
                                                         kFrame,
                                                         kMainOnLaptop,
                                                         {{900, 689}, {224, 0}}},
                                           PlacementCase{"WiderAndTallerThanTheArea",
                                                         {1400, 750},
                                                         kLaptop,
                                                         kFrame,
                                                         kMainOnLaptop,
                                                         {{1350, 689}, {0, 0}}},
                                           PlacementCase{"OwnerHalfOffTheScreen",
                                                         {900, 700},
                                                         {0, 0, 1920, 1040},
                                                         {2, 2, 2, 2},
                                                         {1500, 600, 1000, 600},
                                                         {{900, 700}, {1016, 336}}},
                                           PlacementCase{"OnAScreenRightOfAnother",
                                                         {1300, 750},
                                                         {1920, 24, 1024, 576},
                                                         {2, 2, 2, 2},
                                                         {2000, 100, 900, 500},
                                                         {{1020, 572}, {1920, 24}}}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- the program's windows -------------------------------------------------------------------

// Opens one kind of secondary window through its screen, on an application whose main window is
// already shown.
struct WindowCase {
    const char* name;
    QSize size;
    std::function<void(ScreenTestApp&)> open;
};

void PrintTo(const WindowCase& c, std::ostream* out) {
    *out << c.name;
}

// A start screen with one group of one participant, the group selected.
StartTab* start_screen_with_a_group(ScreenTestApp& app) {
    User user(QStringLiteral("AB12CD34"), QStringLiteral("Иван"));
    user.family = QStringLiteral("Петров");
    user.gender = QStringLiteral("Мъж");
    user.age_group = 4;
    user.settlement = QStringLiteral("Троян");
    EXPECT_TRUE(app.db.add_user(user).ok);
    const StartGroupEntries entries = {
        StartGroupParticipant::from_user(app.db.get_user_by_card(user.card_uid).value())};
    EXPECT_TRUE(app.db.add_start_group("I", "09:05:00", "09:00", participants_to_json(entries)).ok);
    auto* tab = new StartTab(app.notebook, app);
    app.put_page(AppInterface::StartPageIndex, tab);
    tab->start_tree->selectRow(0);
    return tab;
}

const WindowCase kWindows[] = {
    {"Instructions",
     {900, 800},
     [](ScreenTestApp& app) {
         auto* tab = new SettingsTab(app.notebook, app);
         app.put_page(AppInterface::SettingsPageIndex, tab);
         click(tab, "instructions_button");
     }},
    {"TimeDetail",
     {1300, 750},
     [](ScreenTestApp& app) {
         ClassificationFixture::event().store_in(app.db);
         auto* tab = new ClassificationTab(app.notebook, app);
         app.put_page(AppInterface::ClassificationPageIndex, tab);
         click(tab, "run_button");
         tab->class_tree->selectRow(0);
         click(tab, "details_button");
     }},
    {"GroupEdit",
     {900, 700},
     [](ScreenTestApp& app) { click(start_screen_with_a_group(app), "edit_button"); }},
    {"ManualAddPicker",
     {800, 600},
     [](ScreenTestApp& app) { click(start_screen_with_a_group(app), "manual_add_button"); }},
};

QSet<QWidget*> shown_windows() {
    QSet<QWidget*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible()) {
            windows.insert(widget);
        }
    }
    return windows;
}

QScreen* screen_named(const QString& name) {
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->name() == name) {
            return screen;
        }
    }
    ADD_FAILURE() << "no screen " << name.toStdString()
                  << " (is QT_QPA_PLATFORM's configfile set?)";
    return nullptr;
}

class SecondaryWindowTest : public ::testing::TestWithParam<WindowCase> {
protected:
    // Opens the window with the main window on the named screen and gives it, shown.
    QWidget* open_on(const QString& screen_name) {
        QScreen* screen = screen_named(screen_name);
        if (screen == nullptr) {
            return nullptr;
        }
        app = std::make_unique<ScreenTestApp>();
        app->root->move(screen->geometry().topLeft() + QPoint(20, 20));
        app->root->show();
        QApplication::processEvents();
        const QSet<QWidget*> before = shown_windows();
        GetParam().open(*app);
        QApplication::processEvents();
        const QSet<QWidget*> opened = shown_windows() - before;
        if (opened.size() != 1) {
            ADD_FAILURE() << opened.size() << " windows opened; "
                          << app->scripted().summary().join('\n').toStdString();
            return nullptr;
        }
        return *opened.begin();
    }

    std::unique_ptr<ScreenTestApp> app;
};

TEST_P(SecondaryWindowTest, KeepsItsSizeWhereTheScreenHoldsItAndIsWhollyOnASmallerOne) {
    const WindowCase& c = GetParam();
    for (const char* screen_name : {"1920x1080", "1366x768", "1280x720"}) {
        SCOPED_TRACE(screen_name);
        QWidget* window = open_on(QString::fromLatin1(screen_name));
        ASSERT_NE(window, nullptr);
        const QRect area = window->screen()->availableGeometry();
        EXPECT_EQ(window->screen()->name().toStdString(), screen_name);
        EXPECT_TRUE(area.contains(window->frameGeometry())) << text_of(window->frameGeometry());
        // The offscreen frame is 2 pixels on every side.
        const QSize room = area.size().shrunkBy(QMargins(2, 2, 2, 2));
        if (c.size.width() <= room.width() && c.size.height() <= room.height()) {
            EXPECT_EQ(window->size(), c.size);
        }
        QPushButton* close_button = nullptr;
        for (QPushButton* button : window->findChildren<QPushButton*>()) {
            if (button->text() == QStringLiteral("❌ Затвори")) {
                close_button = button;
            }
        }
        ASSERT_NE(close_button, nullptr);
        const QRect button(close_button->mapToGlobal(QPoint(0, 0)), close_button->size());
        EXPECT_TRUE(area.contains(button)) << text_of(button);
        EXPECT_TRUE(close_button->isVisible());
        app.reset();
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, SecondaryWindowTest, ::testing::ValuesIn(kWindows),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tarvik::test
