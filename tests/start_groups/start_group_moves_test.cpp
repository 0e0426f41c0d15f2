/*
 * Checks the two store operations that change a start group's participant list. move_into_group
 * appends entries to a target group and takes each one out of the group it was shown in.
 * remove_from_group drops one card and rewrites the group's name and times in the same write. Each
 * test builds groups through the store, calls one operation, and compares what is stored
 * afterwards. The cases include deleted groups, a group whose participants column holds malformed
 * JSON, and an SQL trigger that aborts updates to force a failed write.
 */
#include "start_groups/start_allocation.h"
#include "start_groups/start_group_moves.h"
#include "start_groups_fixture.h"
#include "support/printers.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

class MoveTest : public test::StartGroupStoreTest {
protected:
    // Only the card varies between entries and the name is derived from it, because the tests
    // compare groups by their card lists.
    StartGroupParticipant entry_of(const QString& card, int age_group) {
        StartGroupParticipant entry;
        entry.card_uid = card;
        entry.name = QStringLiteral("Име ") + card;
        entry.family = QStringLiteral("Фамилия");
        entry.gender = QStringLiteral("Мъж");
        entry.age_group = age_group;
        return entry;
    }

    // Every group gets start time 09:05:00 and control start 09:00, which the tests later check
    // were kept; the id is 0 when the add failed, and that failure is already recorded by the
    // EXPECT.
    std::int64_t add_group(const QString& name, const StartGroupEntries& entries) {
        const WriteResult added =
            db->add_start_group(name, "09:05:00", "09:00", participants_to_json(entries));
        EXPECT_TRUE(added.ok);
        return added.id.value_or(0);
    }

    // Every group as "name: cards" by id, to compare the whole store before and after.
    QStringList snapshot() {
        // Each group is read again by id so its participants are parsed from the stored row, and
        // both time fields are in the line, so a rewrite of only the name or times also shows as a
        // difference.
        QStringList lines;
        for (const StoredStartGroup& group : stored_groups()) {
            const StoredStartGroup full = stored_group(group.id);
            lines.append(QStringLiteral("%1 %2 %3: %4")
                             .arg(full.group_name, full.start_time, full.control_start_time,
                                  cards_of(full).join(' ')));
        }
        return lines;
    }
};

TEST_F(MoveTest, MovedParticipantsLeaveOnlyTheGroupThePickerShowed) {
    const std::int64_t first = add_group("I", {entry_of("A", 1)});
    const std::int64_t second =
        add_group("II", {entry_of("B", 2), entry_of("C", 3), entry_of("D", 4)});
    const std::int64_t third = add_group("III", {entry_of("B", 2)});

    // B and C shown in II, A already in I: two appended, both out of II, B stays in III.
    const MoveOutcome outcome = move_into_group(
        *db, first,
        {{entry_of("B", 2), second}, {entry_of("A", 1), first}, {entry_of("C", 3), second}});
    EXPECT_EQ(outcome.appended, 2);
    EXPECT_FALSE(outcome.error.has_value());
    EXPECT_EQ(cards_of(stored_group(first)), QStringList({"A", "B", "C"}));
    EXPECT_EQ(cards_of(stored_group(second)), QStringList({"D"}));
    // Only the group each entry names as its source is edited: B leaves II, where it was shown,
    // and its copy in III stays.
    EXPECT_EQ(cards_of(stored_group(third)), QStringList({"B"}));
    // Taking entries out of II rewrites only its participant list; its name and both times stay as
    // added.
    EXPECT_EQ(stored_group(second).group_name, "II");
    EXPECT_EQ(stored_group(second).start_time, "09:05:00");
    EXPECT_EQ(stored_group(second).control_start_time, "09:00");

    // Only a participant already in the target: nothing appended, nothing taken out.
    EXPECT_EQ(move_into_group(*db, first, {{entry_of("B", 2), third}}).appended, 0);
    EXPECT_EQ(cards_of(stored_group(third)), QStringList({"B"}));
    EXPECT_EQ(cards_of(stored_group(first)), QStringList({"A", "B", "C"}));
}

TEST_F(MoveTest, ATargetOrSourceGoneMeanwhile) {
    const std::int64_t target = add_group("I", {});
    const std::int64_t source = add_group("II", {entry_of("C", 3)});
    ASSERT_TRUE(db->delete_start_group(source).ok);
    // The source was deleted before the move, so the entry is still appended to the target and no
    // group is made again for the missing source; the store keeps one group.
    EXPECT_EQ(move_into_group(*db, target, {{entry_of("C", 3), source}}).appended, 1);
    EXPECT_EQ(cards_of(stored_group(target)), QStringList({"C"}));
    EXPECT_EQ(count("start_groups"), 1);

    ASSERT_TRUE(db->delete_start_group(target).ok);
    // A nullopt source means the entry comes from no group; with the target deleted, the move
    // reports target_gone instead of an error and creates nothing.
    const MoveOutcome gone = move_into_group(*db, target, {{entry_of("D", 4), std::nullopt}});
    EXPECT_TRUE(gone.target_gone);
    EXPECT_EQ(count("start_groups"), 0);
}

TEST_F(MoveTest, AFailedWriteOrAnUnreadableGroupChangesNothing) {
    const std::int64_t target = add_group("I", {entry_of("A", 1)});
    const std::int64_t source = add_group("II", {entry_of("B", 2), entry_of("C", 3)});
    const std::int64_t broken = add_group("III", {});
    // Group III gets a cut-off JSON array, so reading its participants fails.
    exec_directly("UPDATE start_groups SET participants = '[{\"card_uid\": ' WHERE id = " +
                  std::to_string(broken));
    // Taken after III is broken and before any move, so every later failure is checked against
    // this exact store.
    const QStringList before = snapshot();

    // The source write fails after the target was written: the target's write is undone too.
    exec_directly("CREATE TRIGGER refuse BEFORE UPDATE ON start_groups WHEN NEW.id = " +
                  std::to_string(source) + " BEGIN SELECT RAISE(ABORT, 'source locked'); END");
    // The trigger aborts only updates of II, so the snapshot can match only if the target's update
    // ran and was then rolled back.
    const MoveOutcome failed = move_into_group(*db, target, {{entry_of("B", 2), source}});
    ASSERT_TRUE(failed.error.has_value());
    EXPECT_TRUE(failed.error->contains("source locked"));
    EXPECT_EQ(snapshot(), before);
    // Dropped so that the later calls could write again; their errors then come only from the
    // unreadable group.
    exec_directly("DROP TRIGGER refuse");

    // An unreadable target or source is never rewritten.
    EXPECT_TRUE(move_into_group(*db, broken, {{entry_of("B", 2), source}}).error.has_value());
    EXPECT_TRUE(move_into_group(*db, target, {{entry_of("Z", 2), broken}}).error.has_value());
    EXPECT_EQ(snapshot(), before);
}

TEST_F(MoveTest, ARemovalTakesOnlyItsCardOutOfTheGroupAsStored) {
    const std::int64_t group =
        add_group("I", {entry_of("A", 1), entry_of("B", 2), entry_of("C", 3)});
    StartGroup fields("Нова", "10:00:00");
    fields.control_start_time = "09:30";
    // The fields replace the group's name, start time and control start time in the same write
    // that drops B.
    const RemovalOutcome removed = remove_from_group(*db, group, "B", fields);
    EXPECT_TRUE(removed.removed);
    EXPECT_FALSE(removed.error.has_value());
    EXPECT_EQ(snapshot(), QStringList({"Нова 10:00:00 09:30: A C"}));
    ASSERT_EQ(removed.stored.size(), 2u);
    // The outcome returns the list as it is now stored, with A first and C last.
    EXPECT_EQ(removed.stored.back().card_uid, "C");

    // Already gone: nothing is written, the fields neither; the outcome holds the stored list.
    const RemovalOutcome again = remove_from_group(*db, group, "B", StartGroup("Друга", "11:00"));
    EXPECT_FALSE(again.removed);
    EXPECT_FALSE(again.error.has_value());
    EXPECT_EQ(again.stored.size(), 2u);
    EXPECT_EQ(snapshot(), QStringList({"Нова 10:00:00 09:30: A C"}));

    // A failed write or an unreadable array changes nothing and gives the error.
    exec_directly("CREATE TRIGGER refuse BEFORE UPDATE ON start_groups "
                  "BEGIN SELECT RAISE(ABORT, 'group locked'); END");
    // This trigger has no WHEN, so it aborts every update of any group; removed stays false
    // because nothing was written.
    const RemovalOutcome failed = remove_from_group(*db, group, "A", fields);
    ASSERT_TRUE(failed.error.has_value());
    EXPECT_TRUE(failed.error->contains("group locked"));
    EXPECT_FALSE(failed.removed);
    EXPECT_EQ(snapshot(), QStringList({"Нова 10:00:00 09:30: A C"}));
    exec_directly("DROP TRIGGER refuse");
    // The array is broken only after the trigger is gone, so the next error comes from the failed
    // read alone.
    exec_directly("UPDATE start_groups SET participants = '[{\"card_uid\": ' WHERE id = " +
                  std::to_string(group));
    EXPECT_TRUE(remove_from_group(*db, group, "A", fields).error.has_value());

    ASSERT_TRUE(db->delete_start_group(group).ok);
    // A deleted group gives group_gone rather than an error, and no group is created for it.
    EXPECT_TRUE(remove_from_group(*db, group, "A", fields).group_gone);
    EXPECT_EQ(count("start_groups"), 0);
}

} // namespace
} // namespace tarvik
