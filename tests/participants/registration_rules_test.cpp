#include "participants/registration_rules.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

TEST(RegistrationRules, StoredTimesAreShownOnlyWhenTheyReadAsStoredTimes) {
    const struct {
        DbValue stored;
        QString date;
        QString stamp;
    } cases[] = {
        {"2026-03-09 07:05:04", "09.03.2026 07:05", "09.03.2026 07:05:04"},
        {"2024-02-29 23:59:59", "29.02.2024 23:59", "29.02.2024 23:59:59"},
        {"2025-02-29 10:00:00", "2025-02-29 10:00:00", "2025-02-29 10:00:00"},
        {"2026-13-01 10:00:00", "2026-13-01 10:00:00", "2026-13-01 10:00:00"},
        {"2026-03-09 24:00:00", "2026-03-09 24:00:00", "2026-03-09 24:00:00"},
        {"2026-03-09T07:05:04", "2026-03-09T07:05:04", "2026-03-09T07:05:04"},
        {"2026-03-09 07:05", "2026-03-09 07:05", "2026-03-09 07:05"},
        {"2026-03-09 07:05:04.5", "2026-03-09 07:05:04.5", "2026-03-09 07:05:04.5"},
        {"2026-0a-09 07:05:04", "2026-0a-09 07:05:04", "2026-0a-09 07:05:04"},
        {DbValue(), "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(stored_time_text(c.stored, false), c.date) << c.stored.to_text().toStdString();
        EXPECT_EQ(stored_time_text(c.stored, true), c.stamp) << c.stored.to_text().toStdString();
    }
}

TEST(RegistrationRules, AgeLabelsFallBackToTheNumber) {
    const AgeLabels labels({DbRow{{"id", 1},
                                  {"age_group", 4},
                                  {"gender", "Мъж"},
                                  {"description", "21"},
                                  {"control_time", 60}},
                            DbRow{{"id", 2},
                                  {"age_group", 4},
                                  {"gender", "Мъж"},
                                  {"description", "втори"},
                                  {"control_time", 60}}});
    EXPECT_EQ(labels.label(4, "Мъж"), "21");
    EXPECT_EQ(labels.label(4, "Жена"), "4");
    EXPECT_EQ(labels.label(DbValue(), "Мъж"), "");
    EXPECT_EQ(labels.label("x", "Мъж"), "x");
}

} // namespace
} // namespace tarvik
