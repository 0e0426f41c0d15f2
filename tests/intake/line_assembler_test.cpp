#include "intake/line_assembler.h"
#include "support/printers.h"

#include <gtest/gtest.h>
#include <ostream>
#include <vector>

namespace tarvik {
namespace {

struct AssemblyCase {
    const char* name;
    std::vector<QByteArray> chunks;
    QStringList lines;
    QString left_over;
};

void PrintTo(const AssemblyCase& param, std::ostream* out) {
    *out << param.name;
}

class LineAssemblyTest : public ::testing::TestWithParam<AssemblyCase> {};

TEST_P(LineAssemblyTest, CutsChunksIntoLines) {
    const AssemblyCase& param = GetParam();
    LineAssembler assembler;
    QStringList lines;
    for (const QByteArray& chunk : param.chunks) {
        lines += assembler.append(chunk);
    }
    EXPECT_EQ(lines, param.lines);
    EXPECT_EQ(assembler.serial_buffer(), param.left_over);
}

INSTANTIATE_TEST_SUITE_P(
    Chunks, LineAssemblyTest,
    ::testing::Values(
        AssemblyCase{"crlf", {"CARD_DETECTED:04A1B2C3\r\n"}, {"CARD_DETECTED:04A1B2C3"}, ""},
        AssemblyCase{"split_line", {"CARD_DET", "ECTED:04A1\n"}, {"CARD_DETECTED:04A1"}, ""},
        AssemblyCase{"empty_lines_skipped", {"a\n\n  \nb"}, {"a"}, "b"},
        AssemblyCase{"lone_cr_does_not_end", {"ab\rcd"}, {}, "ab\rcd"},
        AssemblyCase{"several_in_one", {"x1\ny2\nz"}, {"x1", "y2"}, "z"},
        AssemblyCase{"invalid_bytes_dropped",
                     {"A\xff\xfe"
                      "B\n"},
                     {"AB"},
                     ""},
        AssemblyCase{"bad_lead_keeps_next_ascii",
                     {"\xe2"
                      "A\n"},
                     {"A"},
                     ""},
        AssemblyCase{"utf8_split_between_reads",
                     {"Име:\xd0", "\x98\xd0\xb2\n"},
                     {QStringLiteral("Име:Ив")},
                     ""},
        AssemblyCase{"euro_split_in_three", {"\xe2", "\x82", "\xac\n"}, {QStringLiteral("€")}, ""},
        AssemblyCase{"only_invalid_bytes", {"\xff\xff"}, {}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LineAssembler, UnfinishedLineIsCappedKeepingTheNewestBytes) {
    LineAssembler assembler;
    const QByteArray noise(40 * 1024, 'x');
    EXPECT_TRUE(assembler.append(noise).isEmpty());
    EXPECT_EQ(assembler.pending().size(), LineAssembler::kCapacity);
    // A good line after the noise is still cut out: the noise joins its front and is dropped by
    // the parser, but the next line is whole.
    const QStringList lines = assembler.append("\nCARD_DETECTED:04A1B2C3\n");
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.at(0).size(), LineAssembler::kCapacity);
    EXPECT_EQ(lines.at(1), QStringLiteral("CARD_DETECTED:04A1B2C3"));
    EXPECT_TRUE(assembler.pending().isEmpty());
}

} // namespace
} // namespace tarvik
