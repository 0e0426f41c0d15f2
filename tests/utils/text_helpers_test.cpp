/*
 * Tests two text helpers. text_columns counts, pads and cuts strings by Unicode code points rather
 * than UTF-16 units. to_compact_json writes an ordered JSON value in a fixed single-line form. The
 * expected strings pin the exact output, so any change in spacing, escaping or number form fails
 * here.
 */
#include "utils/compact_json.h"
#include "utils/text_columns.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

TEST(TextColumns, CountAndPadInCharacters) {
    // The emoji is one code point but two UTF-16 units, so it counts as 1, and padding it to 3
    // adds two spaces.
    const QString emoji = QString::fromUtf8("😀");
    EXPECT_EQ(code_point_count(QStringLiteral("Иван")), 4);
    EXPECT_EQ(code_point_count(emoji + QStringLiteral("a")), 2);
    EXPECT_EQ(ljust(QStringLiteral("Ивана"), 7), QStringLiteral("Ивана  "));
    EXPECT_EQ(rjust(QStringLiteral("12"), 4), QStringLiteral("  12"));
    EXPECT_EQ(ljust(emoji, 3), emoji + QStringLiteral("  "));
    // A longer text is never cut by padding.
    EXPECT_EQ(ljust(QStringLiteral("Петрова"), 3), QStringLiteral("Петрова"));
    EXPECT_EQ(rjust(QStringLiteral(""), 0), QStringLiteral(""));
}

TEST(TextColumns, CutsWholeCharactersOnly) {
    const QString emoji = QString::fromUtf8("😀");
    EXPECT_EQ(left_code_points(QStringLiteral("Благоевград"), 5), QStringLiteral("Благо"));
    // Cutting at 3 keeps the emoji's whole surrogate pair, while cutting at 2 stops before it,
    // never leaving half a pair.
    EXPECT_EQ(left_code_points(QStringLiteral("ab") + emoji + QStringLiteral("c"), 3),
              QStringLiteral("ab") + emoji);
    EXPECT_EQ(left_code_points(QStringLiteral("ab") + emoji, 2), QStringLiteral("ab"));
    EXPECT_EQ(left_code_points(QStringLiteral("ab"), 10), QStringLiteral("ab"));
    EXPECT_EQ(left_code_points(QStringLiteral("ab"), 0), QString());
}

TEST(CompactJson, WritesTheStoredLayout) {
    nlohmann::ordered_json entry;
    entry["card_uid"] = "04A1B2C3";
    entry["name"] = "Иван";
    entry["age_group"] = 3;
    entry["start_number"] = nullptr;
    entry["minutes"] = 60.0;
    entry["ok"] = true;
    entry["note"] = "a \"quoted\" back\\slash\nline\ttab\x01";
    const nlohmann::ordered_json list = nlohmann::ordered_json::array({entry, {}});
    EXPECT_EQ(to_compact_json(list),
              "[{\"card_uid\": \"04A1B2C3\", \"name\": \"Иван\", \"age_group\": 3, "
              "\"start_number\": null, \"minutes\": 60.0, \"ok\": true, "
              "\"note\": \"a \\\"quoted\\\" back\\\\slash\\nline\\ttab\\u0001\"}, null]");
    EXPECT_EQ(to_compact_json(nlohmann::ordered_json::array()), "[]");
    EXPECT_EQ(to_compact_json(nlohmann::ordered_json::object()), "{}");
}

// Reals use their shortest round-trip digits and whole values gain ".0". Values below 1e-4, and
// values of 1e16 and above, switch to exponent form, with a signed exponent of at least two
// digits.
TEST(CompactJson, RealNumbersReadLikeTheStoredOnes) {
    const std::vector<std::pair<double, std::string>> cases = {{0.0, "0.0"},
                                                               {-2.5, "-2.5"},
                                                               {0.1, "0.1"},
                                                               {1e-4, "0.0001"},
                                                               {1e-5, "1e-05"},
                                                               {123456789.0, "123456789.0"},
                                                               {1e16, "1e+16"},
                                                               {1.5e16, "1.5e+16"},
                                                               {1234.5678, "1234.5678"},
                                                               {1e15, "1000000000000000.0"}};
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(to_compact_json(nlohmann::ordered_json(value)), text) << value;
    }
}

} // namespace
} // namespace tarvik
