#include "gui/common/wait_cursor.h"

#include <QCursor>
#include <QGuiApplication>
#include <gtest/gtest.h>

namespace tarvik {
namespace {

// The program's count of wait cursors, which another thread may read, stands for the toolkit's
// own cursor, which only the window's thread may: both are up together, nested ones too, and
// both gone after the last.
TEST(WaitCursor, ItsCountStandsForTheToolkitsWaitCursor) {
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    ASSERT_FALSE(WaitCursor::shown());
    {
        const WaitCursor outer;
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        EXPECT_TRUE(WaitCursor::shown());
        EXPECT_EQ(WaitCursor::during([] { return WaitCursor::shown(); }), true);
        EXPECT_TRUE(WaitCursor::shown()) << "the inner one's end leaves the outer one up";
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    EXPECT_FALSE(WaitCursor::shown());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

} // namespace
} // namespace tarvik
