// The automatic grouping against a baseline, in the same run and on the same database: the
// baseline stores as many groups, with the same participant texts, by plain add_start_group
// calls; the grouping also reads the participants and the stored names, splits and names the
// groups and writes their texts. Fields of 1,000 and 10,000 participants with a fixed age
// pattern show how the grouping grows. The figures come from paired rounds (see main).

#include "base/console.h"
#include "config.h"
#include "database/db_manager.h"
#include "start_groups/start_allocation.h"
#include "start_groups/start_group_participant.h"
#include "support/paired_timing.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

using tarvik::bench::median;
using tarvik::bench::milliseconds_of;

using namespace tarvik;
namespace fs = std::filesystem;

constexpr int kSmall = 1000;
constexpr int kLarge = 10000;
constexpr int kRounds = 9;

// A field whose ages run 1 to 12 over and over: groups of 8.
struct Field {
    explicit Field(int participants) : config(fs::path(folder.path().toStdString())) {
        db = std::make_unique<DatabaseManager>(config);
        db->close();
        {
            SQLite::Database sql(config.DATABASE_PATH, SQLite::OPEN_READWRITE);
            sql.exec("BEGIN");
            // One registration time for all, so the store's order is that of the ids.
            SQLite::Statement user(sql, "INSERT INTO users (card_uid, name, surname, family, "
                                        "gender, age_group, settlement, start_number, "
                                        "registration_date) VALUES (?, 'Иван', '', 'Петров', ?, "
                                        "?, 'Троян', ?, '2026-06-01 08:00:00')");
            for (int n = 0; n < participants; ++n) {
                user.bind(1,
                          QStringLiteral("CARD%1").arg(n, 6, 10, QLatin1Char('0')).toStdString());
                user.bind(2, n % 2 == 0 ? "Мъж" : "Жена");
                user.bind(3, n % 12 + 1);
                user.bind(4, n + 1);
                user.exec();
                user.reset();
            }
            sql.exec("COMMIT");
        }
        db->reconnect();
        StartGroupEntries entries;
        for (const DbRow& row : db->get_all_users()) {
            entries.push_back(StartGroupParticipant::from_user(row));
        }
        for (const StartGroupEntries& group :
             distribute_participants_no_duplicate_age_groups(entries)) {
            texts.push_back(participants_to_json(group));
        }
    }

    void clear_groups() { db->execute_safe_query("DELETE FROM start_groups"); }

    QTemporaryDir folder;
    Config config;
    std::unique_ptr<DatabaseManager> db;
    // The participant texts of the groups the grouping forms.
    std::vector<QString> texts;
};

struct Round {
    double grouping = 0;
    double plain = 0;
};

// One grouping and the plain inserts of as many groups, in the order given, on an empty table.
Round time_round(Field& field, bool grouping_first) {
    Round round;
    const auto grouping = [&] {
        field.clear_groups();
        round.grouping = milliseconds_of([&] {
            const AutoGroupingResult result = run_auto_grouping(*field.db, "09:00", 300);
            benchmark::DoNotOptimize(result);
        });
    };
    const auto plain = [&] {
        field.clear_groups();
        round.plain = milliseconds_of([&] {
            for (const QString& text : field.texts) {
                benchmark::DoNotOptimize(field.db->add_start_group("I", "09:00:00", "09:00", text));
            }
        });
    };
    if (grouping_first) {
        grouping();
        plain();
    } else {
        plain();
        grouping();
    }
    return round;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Console::set_sink([](const QString&) {});
    Field small(kSmall);
    Field large(kLarge);
    std::vector<double> ratios_small, ratios_large, growths, per_group_small, per_group_large;
    for (int i = 0; i < kRounds; ++i) {
        const bool order = i % 2 == 0;
        const Round s = time_round(small, order);
        const Round l = time_round(large, !order);
        ratios_small.push_back(s.grouping / s.plain);
        ratios_large.push_back(l.grouping / l.plain);
        const double cost_small = s.grouping / static_cast<double>(small.texts.size());
        const double cost_large = l.grouping / static_cast<double>(large.texts.size());
        per_group_small.push_back(cost_small);
        per_group_large.push_back(cost_large);
        growths.push_back(cost_large / cost_small);
    }
    const double ratio_small = median(ratios_small);
    const double ratio_large = median(ratios_large);
    const double growth = median(growths);
    std::printf("Automatic grouping, medians of %d paired rounds:\n", kRounds);
    std::printf("  %5d participants, %4zu groups: %.1f us per group, %.2f times the plain inserts "
                "(target at most 1.3: %s)\n",
                kSmall, small.texts.size(), median(per_group_small) * 1000.0, ratio_small,
                ratio_small <= 1.3 ? "met" : "NOT met");
    std::printf("  %5d participants, %4zu groups: %.1f us per group, %.2f times the plain inserts "
                "(target at most 1.3: %s)\n",
                kLarge, large.texts.size(), median(per_group_large) * 1000.0, ratio_large,
                ratio_large <= 1.3 ? "met" : "NOT met");
    std::printf("  cost per group at %d over that at %d: %.2f (target at most 1.2: %s)\n", kLarge,
                kSmall, growth, growth <= 1.2 ? "met" : "NOT met");
    return 0;
}
