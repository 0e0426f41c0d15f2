#pragma once

#include "database/store_fixture.h"
#include "start_groups/stored_start_group.h"

#include <QString>
#include <QStringList>
#include <algorithm>
#include <optional>
#include <vector>

namespace tarvik::test {

// A store with participants registered one second apart, so the store's order (newest
// registration first) is the reverse of the order they were added in.
class StartGroupStoreTest : public StoreTest {
protected:
    // Adds a participant registered after every one added before; returns its id.
    std::int64_t register_participant(const QString& card, const QString& name,
                                      const QString& family, const QString& gender, int age_group,
                                      const QString& settlement = QStringLiteral("Троян"),
                                      std::optional<std::int64_t> start_number = std::nullopt) {
        const QString date = QStringLiteral("2026-06-01 08:%1:%2")
                                 .arg(registered_ / 60, 2, 10, QLatin1Char('0'))
                                 .arg(registered_ % 60, 2, 10, QLatin1Char('0'));
        ++registered_;
        const QueryResult inserted = db->execute_safe_query(
            "INSERT INTO users (card_uid, name, surname, family, gender, age_group, settlement, "
            "start_number, registration_date) VALUES (?, ?, '', ?, ?, ?, ?, ?, ?)",
            {card, name, family, gender, age_group, settlement, start_number, date});
        EXPECT_TRUE(inserted.ok) << inserted.error.toStdString();
        return inserted.last_insert_id;
    }

    // The stored groups by id (the store lists groups of one creation minute by id; by id the
    // order holds even across a minute's end).
    std::vector<StoredStartGroup> stored_groups() {
        std::vector<StoredStartGroup> groups =
            StoredStartGroup::from_list(db->get_all_start_groups());
        std::sort(groups.begin(), groups.end(),
                  [](const auto& a, const auto& b) { return a.id < b.id; });
        return groups;
    }

    StoredStartGroup stored_group(std::int64_t id) {
        const std::optional<DbRow> row = db->get_start_group(id);
        EXPECT_TRUE(row.has_value()) << "no start group " << id;
        return row ? StoredStartGroup::from_group_row(id, *row) : StoredStartGroup{};
    }

    static QStringList cards_of(const StoredStartGroup& group) {
        QStringList cards;
        for (const StartGroupParticipant& entry : group.participants) {
            cards.append(entry.card_uid);
        }
        return cards;
    }

    static QStringList names_of(const std::vector<StoredStartGroup>& groups) {
        QStringList names;
        for (const StoredStartGroup& group : groups) {
            names.append(group.group_name);
        }
        return names;
    }

private:
    int registered_ = 0;
};

} // namespace tarvik::test
