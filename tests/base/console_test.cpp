#include "base/console.h"
#include "support/printers.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace tarvik {
namespace {

TEST(ConsoleCapture, CollectsLinesFromSeveralThreadsAndRestoresThePreviousSink) {
    QStringList outer;
    Console::set_sink([&outer](const QString& line) { outer.append(line); });
    {
        ConsoleCapture capture;
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([t] {
                for (int i = 0; i < 100; ++i) {
                    Console::print(QStringLiteral("✅ ред %1-%2").arg(t).arg(i));
                }
            });
        }
        for (auto& thread : threads) {
            thread.join();
        }
        EXPECT_EQ(capture.lines().size(), 400);
        EXPECT_TRUE(capture.contains("ред 3-99"));
    }
    Console::print("after");
    Console::set_sink({});
    EXPECT_EQ(outer, QStringList{"after"});
}

} // namespace
} // namespace tarvik
