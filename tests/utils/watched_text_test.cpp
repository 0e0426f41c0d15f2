#include "utils/watched_text.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace tarvik {
namespace {

TEST(WatchedTextTest, WatchesRunInOrderAndTheirOwnWritesDoNotStartThemAgain) {
    WatchedText var;
    QStringList seen;
    var.add_watch([&] {
        seen.append(QStringLiteral("cut:") + var.get());
        if (var.get().size() > 3) {
            var.set(var.get().left(3));
        }
    });
    var.add_watch([&] { seen.append(QStringLiteral("count:") + var.get()); });
    QStringList changed;
    QObject::connect(&var, &WatchedText::changed,
                     [&](const QString& text) { changed.append(text); });

    var.set(QStringLiteral("abcdef"));

    EXPECT_EQ(seen, (QStringList{"cut:abcdef", "count:abc"}));
    EXPECT_EQ(var.get(), QStringLiteral("abc"));
    EXPECT_EQ(changed, QStringList{"abc"});
}

} // namespace
} // namespace tarvik
