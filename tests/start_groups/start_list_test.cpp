/*
 * Checks how StartList turns stored groups into a plain-text start list and into the per-group
 * data for a PDF. The inputs are two fixed groups and age and gender labels read from the test
 * store. The text output is compared exactly against expected files in the
 * TARVIK_START_GROUPS_DATA folder.
 */
#include "start_groups/start_allocation.h"
#include "start_groups/start_list.h"
#include "start_groups_fixture.h"
#include "support/printers.h"
#include "utils/test_files.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

class StartListTest : public test::StartGroupStoreTest {
protected:
    static StartGroupParticipant entry_of(const QString& name, const QString& family,
                                          const QString& gender, int age_group,
                                          const QString& settlement,
                                          std::optional<std::int64_t> start_number) {
        StartGroupParticipant entry;
        // The card is the first two letters of the name; none of these checks read the card.
        entry.card_uid = name.left(2);
        entry.name = name;
        entry.family = family;
        entry.gender = gender;
        entry.age_group = age_group;
        entry.settlement = settlement;
        entry.start_number = start_number;
        return entry;
    }

    // Two groups: one with a name longer than its column and an entry without a start number,
    // and one saved from the form (its interval as start time) without participants.
    static std::vector<StoredStartGroup> two_groups() {
        StoredStartGroup first;
        first.id = 1;
        first.group_name = "I";
        first.start_time = "09:00:00";
        first.participants = {entry_of("Александра-Мария", "Константинова-Стефанова", "Жена", 5,
                                       "Велико Търново", 12),
                              entry_of("Иван", "Петров", "Мъж", 4, "Троян", std::nullopt)};
        StoredStartGroup second;
        second.id = 2;
        second.group_name = "II";
        // A bare number as the start time is what a group saved from the form holds, and both
        // outputs are expected to pass it on unchanged.
        second.start_time = "300";
        return {first, second};
    }

    // The bytes are read as UTF-8 so they compare as text with the generated list.
    static QString expected(const char* file) {
        return QString::fromUtf8(
            test::read_bytes(std::filesystem::path(TARVIK_START_GROUPS_DATA) / file));
    }
};

TEST_F(StartListTest, TextMatchesTheExpectedFilesWithAndWithoutTheInformationLine) {
    AgeGenderLabels labels(*db);
    const QString generated = "15.12.2026 10:30:00";
    EXPECT_EQ(StartList::text(two_groups(), labels, generated, ""), expected("start_list.txt"));
    // An information line of only spaces and a tab gives the same text as no information at all.
    EXPECT_EQ(StartList::text(two_groups(), labels, generated, " \t "), expected("start_list.txt"));
    // Spaces around the information still give the with-info file.
    EXPECT_EQ(StartList::text(two_groups(), labels, generated, "  Пролетен крос  "),
              expected("start_list_with_info.txt"));

    // With no groups, the opening block is still written.
    const QStringList lines = StartList::text({}, labels, generated, "").split('\n');
    EXPECT_EQ(lines.size(), 7); // the opening block and the end of its last line
    EXPECT_EQ(lines.at(1).size(), 100);
    EXPECT_TRUE(lines.at(2).startsWith('='));
}

TEST_F(StartListTest, GroupNamesAndStartTimesAreWrittenAsTyped) {
    // Both are free texts of the edit window, so they may hold anything, placeholders too.
    AgeGenderLabels labels(*db);
    std::vector<StoredStartGroup> groups = two_groups();
    groups[0].group_name = "Група %1";
    groups[0].start_time = "9:00 %2";
    const QStringList lines =
        StartList::text(groups, labels, "15.12.2026 10:30:00", "").split('\n');
    // %1 and %2 come out literally, so the name and time are not passed through a later
    // QString::arg that would replace them.
    EXPECT_TRUE(lines.contains("ГРУПА №: Група %1 | Стартово време: 9:00 %2 | Брой участници: 2"))
        << lines.join('\n').toStdString();
}

TEST_F(StartListTest, PdfDataCarriesTheAgeLabelAloneAndTheFullGender) {
    AgeGenderLabels labels(*db);
    const std::vector<StartListGroup> data = StartList::pdf_groups(two_groups(), labels);
    ASSERT_EQ(data.size(), 2u);
    EXPECT_EQ(data[0].name, "I");
    EXPECT_EQ(data[1].start_time, "300");
    EXPECT_TRUE(data[1].participants.empty());
    ASSERT_EQ(data[0].participants.size(), 2u);
    const StartListParticipant& first = data[0].participants[0];
    EXPECT_EQ(first.name, "Александра-Мария");
    EXPECT_EQ(first.family, "Константинова-Стефанова");
    // The age comes from the labels the store gives for age group 5, with nothing added, while the
    // gender stays the full stored word.
    EXPECT_EQ(first.age_display, "35");
    EXPECT_EQ(first.gender, "Жена");
    EXPECT_EQ(first.settlement, "Велико Търново");
    EXPECT_EQ(first.start_number, 12);
    EXPECT_FALSE(data[0].participants[1].start_number.has_value());
}

} // namespace
} // namespace tarvik
