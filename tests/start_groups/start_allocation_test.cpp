/*
 * Tests start-group allocation end to end: splitting participants into groups, naming groups with
 * Roman numerals, writing and reading participant JSON, console lines for unreadable stored
 * groups, age/gender labels, and automatic grouping against the fixture's database. The helpers
 * entry_of and shape_of build test participants and reduce split results to short strings such as
 * "a b|c", so each case compares one string. AutoGroupingTest registers four participants and
 * reads start times back from the store, so each grouping test checks what was actually stored.
 */
#include "start_groups/start_allocation.h"
#include "start_groups/stored_start_group.h"
#include "start_groups_fixture.h"
#include "support/printers.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using test::StartGroupStoreTest;

// Builds a participant whose name equals its card, so card letters also identify entries in
// shape_of output. The gender defaults to man, which the label tests rely on.
StartGroupParticipant entry_of(const QString& card, int age_group,
                               const QString& gender = QStringLiteral("Мъж")) {
    StartGroupParticipant entry;
    entry.card_uid = card;
    entry.name = card;
    entry.gender = gender;
    entry.age_group = age_group;
    return entry;
}

// Each group as its cards joined, such as "a b|c".
QString shape_of(const std::vector<StartGroupEntries>& groups) {
    QStringList parts;
    for (const StartGroupEntries& group : groups) {
        QStringList cards;
        for (const StartGroupParticipant& entry : group) {
            cards.append(entry.card_uid);
        }
        parts.append(cards.join(' '));
    }
    return parts.join('|');
}

// One split case: ages and genders in store order, mapped to cards a, b, c… in sequence, and the
// expected shape_of string.
struct SplitCase {
    const char* label;
    std::vector<std::pair<int, QString>> ages_and_genders;
    QString expected;
};

// A repeated age group closes the current group even when the gender differs ("a man and a woman
// of one age" gives "a|b"). In the order case, the ages run 5, 3, 5, 1; the second 5 starts a new
// group, giving "a b|c d". An empty input yields no groups, so shape_of returns "".
TEST(StartGroupSplit, GroupsHoldNoRepeatedAgeAndAtMostEightInStoreOrder) {
    const QString man = QStringLiteral("Мъж");
    const QString woman = QStringLiteral("Жена");
    const std::vector<SplitCase> cases = {
        {"repeated age closes the group", {{1, man}, {2, man}, {1, man}, {3, man}}, "a b|c d"},
        {"nine distinct ages give 8 and 1",
         {{1, man}, {2, man}, {3, man}, {4, man}, {5, man}, {6, man}, {7, man}, {8, man}, {9, man}},
         "a b c d e f g h|i"},
        {"twelve distinct ages give 8 and 4",
         {{1, man},
          {2, man},
          {3, man},
          {4, man},
          {5, man},
          {6, man},
          {7, man},
          {8, man},
          {9, man},
          {10, man},
          {11, man},
          {12, man}},
         "a b c d e f g h|i j k l"},
        {"the same age three times", {{4, man}, {4, man}, {4, man}}, "a|b|c"},
        {"a man and a woman of one age", {{4, man}, {4, woman}}, "a|b"},
        {"order kept, nothing sorted", {{5, man}, {3, woman}, {5, woman}, {1, man}}, "a b|c d"},
        {"no entries", {}, ""},
    };
    for (const SplitCase& test_case : cases) {
        StartGroupEntries entries;
        // The card letter advances once per entry, so the n-th entry is named by the n-th letter.
        char card = 'a';
        for (const auto& [age, gender] : test_case.ages_and_genders) {
            entries.push_back(entry_of(QString(QLatin1Char(card++)), age, gender));
        }
        EXPECT_EQ(shape_of(distribute_participants_no_duplicate_age_groups(entries)),
                  test_case.expected)
            << test_case.label;
    }
}

// Names match exactly: "i" and "I " do not occupy "I", so "I" is still free. Once all twenty
// numerals are taken the result is "XXI", and an existing "XXI" blocks no numeral.
TEST(StartGroupNames, FirstFreeNumeralWithCaseAndBlanksCounting) {
    QStringList all_twenty;
    for (int i = 0; i < 20; ++i) {
        all_twenty.append(Config::ROMAN_NUMERALS.at(i));
    }
    const struct {
        const char* label;
        QStringList names;
        QString expected;
    } cases[] = {
        {"none", {}, "I"},
        {"I and III", {"I", "III"}, "II"},
        {"I, II and III", {"I", "II", "III"}, "IV"},
        {"all twenty", all_twenty, "XXI"},
        {"lower case and a trailing blank", {"i", "I "}, "I"},
        {"XXI itself takes no numeral", {"XXI", "I"}, "II"},
    };
    for (const auto& test_case : cases) {
        EXPECT_EQ(next_roman_name(test_case.names), test_case.expected) << test_case.label;
    }
    RomanNamer namer({"I", "III"});
    EXPECT_EQ(QStringList({namer.take(), namer.take(), namer.take()}),
              QStringList({"II", "IV", "V"}));
}

TEST(StartGroupEntry, CyrillicParticipantWithoutStartNumberIsWrittenExactly) {
    const DbRow user{{"id", 7},
                     {"card_uid", "A1B2C3"},
                     {"name", "Ивелина"},
                     {"surname", "Петрова"},
                     {"family", "Стоянова"},
                     {"gender", "Жена"},
                     {"age_group", 5},
                     {"settlement", "Велико Търново"},
                     {"start_number", DbValue()},
                     {"registration_date", "2026-06-01 08:00:00"}};
    // from_user keeps only the keys shown in the expected JSON, in that order. id, surname and
    // registration_date are dropped, and an empty start_number is written as null.
    const StartGroupEntries entries = {StartGroupParticipant::from_user(user)};
    EXPECT_EQ(participants_to_json(entries),
              QStringLiteral("[{\"card_uid\": \"A1B2C3\", \"name\": \"Ивелина\", \"family\": "
                             "\"Стоянова\", \"gender\": \"Жена\", \"age_group\": 5, "
                             "\"settlement\": \"Велико Търново\", \"start_number\": null}]"));
    // An empty list serialises as an empty JSON array, not as an empty string.
    EXPECT_EQ(participants_to_json({}), "[]");
}

TEST(StartGroupEntry, StoredArraysReadBackUnchangedAndUnreadableOnesAreRefused) {
    // A foreign entry keeps its own keys and value types when the array is written back.
    const QString foreign = QStringLiteral(
        "[{\"name\": \"Ана\", \"card_uid\": \"C1\", \"age_group\": \"3\", \"extra\": 1}]");
    // The string "3" is read as age group 3 for use, yet the stored text keeps it as a string
    // along with the extra key.
    const StartGroupEntries entries = parse_participants(DbValue(foreign));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].card_uid, "C1");
    EXPECT_EQ(entries[0].age_group, 3);
    EXPECT_FALSE(entries[0].start_number.has_value());
    EXPECT_EQ(participants_to_json(entries),
              QStringLiteral("[{\"name\": \"Ана\", \"card_uid\": \"C1\", \"age_group\": \"3\", "
                             "\"extra\": 1}]"));

    // Numbers beyond any whole number a group can show read as none, never as a wrapped value.
    const StartGroupEntries huge = parse_participants(
        DbValue(QStringLiteral("[{\"card_uid\": \"C2\", \"age_group\": 1e300, "
                               "\"start_number\": -1e300}, {\"card_uid\": \"C3\", "
                               "\"start_number\": 12.0}]")));
    ASSERT_EQ(huge.size(), 2u);
    // An out-of-range age group reads as 0, while an out-of-range start number reads as absent. A
    // whole-valued float such as 12.0 is accepted as 12.
    EXPECT_EQ(huge[0].age_group, 0);
    EXPECT_FALSE(huge[0].start_number.has_value());
    EXPECT_EQ(huge[1].start_number, 12);

    // A null value and an empty string both mean no participants rather than an error.
    EXPECT_TRUE(parse_participants(DbValue()).empty());
    EXPECT_TRUE(parse_participants(DbValue(QString())).empty());
    // Truncated JSON, a bare object, an array of non-objects and plain text all throw
    // std::invalid_argument.
    for (const char* unreadable : {"[{\"card_uid\": ", "{\"card_uid\": \"C1\"}", "[1, 2]", "x"}) {
        EXPECT_THROW(parse_participants(DbValue(unreadable)), std::invalid_argument) << unreadable;
    }
}

TEST(StartGroupEntry, TheConsoleLineOfAnUnreadableGroupNamesItAsStored) {
    // The name contains "%1", so the check confirms the line shows the name exactly as stored.
    const StoredStartGroup group =
        StoredStartGroup::from_group_row(7, DbRow{{"group_name", "I%1"},
                                                  {"start_time", "09:00:00"},
                                                  {"control_start_time", "09:00"},
                                                  {"participants", "x"}});
    EXPECT_FALSE(group.readable);
    const QString line = unreadable_group_line(group);
    EXPECT_TRUE(line.contains("'I%1' (ID 7)")) << line.toStdString();
}

// The console says why in Bulgarian, never in the JSON library's words.
TEST(StartGroupEntry, AnUnreadableGroupsConsoleLineGivesTheReasonInBulgarian) {
    const struct {
        const char* participants;
        const char* reason;
    } cases[] = {
        {"x", "участниците не са валиден JSON: ред 1, знак 1"},
        {"[{\"card_uid\": \"Ана\",\n \"name\": }]",
         "участниците не са валиден JSON: ред 2, знак 10"},
        {"{\"card_uid\": \"C1\"}", "участниците не са JSON масив"},
        {"[{\"card_uid\": \"C1\"}, 2]", "участник 2 не е JSON обект"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.participants);
        ConsoleCapture console;
        // Reading the list prints exactly one warning per unreadable group, and the group is still
        // returned, marked unreadable.
        const std::vector<StoredStartGroup> groups = StoredStartGroup::from_list(
            {DbRow{{"id", 3}, {"group_name", "II"}, {"participants", c.participants}}});
        ASSERT_EQ(groups.size(), 1u);
        EXPECT_FALSE(groups[0].readable);
        const QString line =
            QStringLiteral("⚠️ Стартова група 'II' (ID 3): списъкът с "
                           "участници не може да бъде прочетен (%1)")
                .arg(QString::fromUtf8(c.reason));
        EXPECT_EQ(console.lines(), QStringList{line});
    }
}

TEST_F(StartGroupStoreTest, AgeGenderLabelsComeFromControlTimesOrTheAgeNumber) {
    AgeGenderLabels labels(*db);
    // Age 4 for a man and age 5 for a woman map to 21 and 35 in the fixture's data. Age 42 has no
    // such mapping and falls back to the number itself. An empty gender adds no letter.
    EXPECT_EQ(labels.label(entry_of("a", 4)), "21М");
    EXPECT_EQ(labels.label(entry_of("b", 5, "Жена")), "35Ж");
    EXPECT_EQ(labels.label(entry_of("c", 42, "Жена")), "42Ж");
    EXPECT_EQ(labels.label(entry_of("d", 4, "")), "4");
    EXPECT_EQ(labels.age_label(4, "Мъж"), "21");
    // The gender letter is the first whole code point, so a character outside the BMP is not cut
    // in half.
    EXPECT_EQ(first_code_point(QString::fromUcs4(U"𝒜bc")), QString::fromUcs4(U"𝒜"));
    // Each label is shown with its count. 21М comes first even though the first entry is 35Ж.
    EXPECT_EQ(get_age_gender_composition(
                  {entry_of("a", 5, "Жена"), entry_of("b", 4), entry_of("c", 4)}, labels),
              "21М(2), 35Ж(1)");
}

// --- automatic grouping ----------------------------------------------------------------------

class AutoGroupingTest : public StartGroupStoreTest {
protected:
    // Four participants; in the store's order their ages are 4, 5, 4, 6, so two groups form:
    // (Д, Г) and (В, А).
    void register_event() {
        // The expected groups require the store to return these participants as D, C, B, A, the
        // reverse of registration. Their ages are then 4, 5, 4, 6, and the repeated 4 splits them
        // into D C and B A.
        register_participant("A", "Анна", "Асенова", "Жена", 6, "Троян", 1);
        register_participant("B", "Борис", "Борисов", "Мъж", 4, "Ловеч", 2);
        register_participant("C", "Вера", "Василева", "Жена", 5, "Плевен");
        register_participant("D", "Георги", "Георгиев", "Мъж", 4, "Троян", 4);
    }

    struct Times {
        QString start_time;
        QString control;
    };
    // Re-reads each listed group by id and keeps its start time and control time in list order.
    std::vector<Times> stored_times() {
        std::vector<Times> times;
        for (const StoredStartGroup& group : stored_groups()) {
            const StoredStartGroup full = stored_group(group.id);
            times.push_back({full.start_time, full.control_start_time});
        }
        return times;
    }
};

TEST_F(AutoGroupingTest, GroupsAreStoredWithTheirStartTimes) {
    register_event();
    // "23:58" with a 150-second step wraps past midnight to 00:00:30. "9.00" is stored exactly as
    // typed, and its starts come out as 09:00:00 and 09:01:00.
    const struct {
        const char* control;
        int interval;
        QStringList starts;
    } cases[] = {
        {"09:00", 300, {"09:00:00", "09:05:00"}},
        {"23:58", 150, {"23:58:00", "00:00:30"}},
        {"9.00", 300, {"09:00:00", "09:01:00"}},
    };
    for (const auto& test_case : cases) {
        exec_directly("DELETE FROM start_groups");
        const AutoGroupingResult result =
            run_auto_grouping(*db, test_case.control, test_case.interval);
        EXPECT_EQ(result.groups_formed, 2) << test_case.control;
        EXPECT_EQ(result.groups_stored, 2);
        EXPECT_FALSE(result.error.has_value());
        const std::vector<Times> times = stored_times();
        ASSERT_EQ(times.size(), 2u);
        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(times[k].start_time, test_case.starts[k]) << test_case.control;
            EXPECT_EQ(times[k].control, test_case.control);
        }
    }
    // Only the last case's groups remain, so names and members are checked once after the loop.
    const std::vector<StoredStartGroup> groups = stored_groups();
    EXPECT_EQ(names_of(groups), QStringList({"I", "II"}));
    EXPECT_EQ(cards_of(groups[0]), QStringList({"D", "C"}));
    EXPECT_EQ(cards_of(groups[1]), QStringList({"B", "A"}));
}

// A second run does not skip participants already placed. It forms the same two groups again under
// the next free names, III and IV.
TEST_F(AutoGroupingTest, ASecondRunPutsEveryoneInASecondGroupUnderTheNextNames) {
    register_event();
    ASSERT_EQ(run_auto_grouping(*db, "09:00", 300).groups_stored, 2);
    ASSERT_EQ(run_auto_grouping(*db, "10:00", 60).groups_stored, 2);
    const std::vector<StoredStartGroup> groups = stored_groups();
    EXPECT_EQ(names_of(groups), QStringList({"I", "II", "III", "IV"}));
    // Each card must appear in exactly two stored groups, one from each run.
    for (const QString card : {"A", "B", "C", "D"}) {
        int holders = 0;
        for (const StoredStartGroup& group : groups) {
            holders += holds_card(group.participants, card) ? 1 : 0;
        }
        EXPECT_EQ(holders, 2) << card.toStdString();
    }
}

TEST_F(AutoGroupingTest, NamesEqualThoseOfAReReadBeforeEveryInsert) {
    // 25 participants of one age: 25 groups, past the twenty numerals, around taken names.
    for (int i = 0; i < 25; ++i) {
        register_participant(QStringLiteral("C%1").arg(i), "Име", "Фамилия", "Мъж", 3);
    }
    // Of these, only "II" and "VII" block numerals, because names must match exactly and "XXI"
    // blocks nothing. That leaves 18 of the twenty numerals for the 25 new groups.
    for (const char* taken : {"II", "i", "V ", "VII", "XXI"}) {
        ASSERT_TRUE(db->add_start_group(taken, "300", "09:00", "[]").ok);
    }
    ASSERT_EQ(run_auto_grouping(*db, "09:00", 60).groups_stored, 25);

    const std::vector<StoredStartGroup> groups = stored_groups();
    ASSERT_EQ(groups.size(), 30u);
    QStringList before;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        // The first five rows are the pre-stored names. From row 5 on, each name must equal
        // next_roman_name applied to every name stored before it.
        if (i >= 5) {
            EXPECT_EQ(groups[i].group_name, next_roman_name(before)) << "group " << i;
        }
        before.append(groups[i].group_name);
    }
    EXPECT_EQ(groups[5].group_name, "I");
    EXPECT_EQ(groups[6].group_name, "III");
    EXPECT_EQ(groups.back().group_name, "XXI");
}

TEST_F(AutoGroupingTest, NoParticipantsStoresNothingAndAFailedInsertStopsTheRun) {
    // With no participants the result is flagged, and not a single row is written.
    EXPECT_TRUE(run_auto_grouping(*db, "09:00", 300).no_participants);
    EXPECT_EQ(count("start_groups"), 0);

    for (int i = 0; i < 4; ++i) {
        register_participant(QStringLiteral("C%1").arg(i), "Име", "Фамилия", "Мъж", 3);
    }
    // The trigger aborts any insert once two groups exist, so the third insert fails.
    exec_directly("CREATE TRIGGER full BEFORE INSERT ON start_groups "
                  "WHEN (SELECT COUNT(*) FROM start_groups) >= 2 "
                  "BEGIN SELECT RAISE(ABORT, 'no room for more groups'); END");
    const AutoGroupingResult result = run_auto_grouping(*db, "09:00", 300);
    // Four same-age participants form four groups, but the failed insert ends the run after two
    // stored rows. The database's message is carried in result.error.
    EXPECT_EQ(result.groups_formed, 4);
    EXPECT_EQ(result.groups_stored, 2);
    ASSERT_TRUE(result.error.has_value());
    EXPECT_TRUE(result.error->contains("no room for more groups")) << result.error->toStdString();
    EXPECT_EQ(count("start_groups"), 2);
}

} // namespace
} // namespace tarvik
