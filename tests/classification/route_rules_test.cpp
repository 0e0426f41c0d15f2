#include "classification/route_rules.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using Refusal = RouteDevicesReading::Refusal;

struct DevicesCase {
    const char* name;
    QString typed;
    Refusal refusal;
    QString stored_or_message;
};

void PrintTo(const DevicesCase& c, std::ostream* out) {
    *out << c.name;
}

class RouteDevicesTest : public ::testing::TestWithParam<DevicesCase> {};

TEST_P(RouteDevicesTest, ReadsTheTypedText) {
    const DevicesCase& c = GetParam();
    const RouteDevicesReading reading = read_route_devices(c.typed);
    EXPECT_EQ(reading.refusal, c.refusal);
    if (c.refusal == Refusal::None) {
        EXPECT_EQ(reading.devices, c.stored_or_message);
    } else {
        EXPECT_EQ(reading.message, c.stored_or_message);
        EXPECT_TRUE(reading.devices.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RouteDevicesTest,
    ::testing::Values(
        DevicesCase{"PiecesDroppedAndZerosLost", " 13, 1 ,x,2,015", Refusal::None, "13,1,2,15"},
        DevicesCase{"OrderAndDuplicatesKept", "15,3,13,3", Refusal::None, "15,3,13,3"},
        DevicesCase{"EmptyPiecesAndSignsDropped", "13,,-3,14a,1 2,+4,15,", Refusal::None, "13,15"},
        DevicesCase{"NonAsciiDigitsDropped", "13,١٢,15", Refusal::None, "13,15"},
        DevicesCase{"Blank", "  \n ", Refusal::Warning, "Моля, въведете задължителни устройства!"},
        DevicesCase{"LettersOnly", "a,b,c", Refusal::Warning, "Невалиден списък с устройства!"},
        DevicesCase{"NoStart", "1,2,15", Refusal::Warning,
                    "Трябва да включите устройство 13 (старт)!"},
        DevicesCase{"NoFinal", "13,1,2", Refusal::Warning,
                    "Трябва да включите устройство 15 (финал)!"},
        DevicesCase{"StartCheckedBeforeFinal", "1,2", Refusal::Warning,
                    "Трябва да включите устройство 13 (старт)!"},
        DevicesCase{"HugeNumber", "13,99999999999999999999,15", Refusal::Error,
                    "Невалиден формат на устройства: 99999999999999999999 е твърде голямо "
                    "число"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RouteProposalTest, AllAgesAndAgeGroupsHaveTheirOwnProposal) {
    const RouteProposal all = propose_route(1, QStringLiteral("Жена"), 0);
    EXPECT_EQ(all.route_name, QStringLiteral("Маршрут 1 (Жена)"));
    EXPECT_EQ(all.required_devices, QStringLiteral("13,1,2,3,4,5,14,6,7,8,9,10,15"));
    // The name begins with "М" for women too.
    const RouteProposal oldest = propose_route(1, QStringLiteral("Жена"), 12);
    EXPECT_EQ(oldest.route_name, QStringLiteral("М70+ Старт,1,2,3,4,МФ14,6,7,8,9,10,Финал"));
    EXPECT_EQ(oldest.required_devices, QStringLiteral("13,1,2,3,4,14,6,7,8,9,10,15"));
}

TEST(RouteAgeTextTest, NumbersOutsideTheLabelsShowAsThemselves) {
    EXPECT_EQ(route_age_text(0), QStringLiteral("Всички"));
    EXPECT_EQ(route_age_text(1), QStringLiteral("14"));
    EXPECT_EQ(route_age_text(12), QStringLiteral("70+"));
    EXPECT_EQ(route_age_text(13), QStringLiteral("13"));
    EXPECT_EQ(route_age_text(-2), QStringLiteral("-2"));
}

} // namespace
} // namespace tarvik
