#include "util/number_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using zentrix::util::parseDecimalText;
using zentrix::util::groupedNumberText;
using zentrix::util::polishNumberText;

struct TypedCase {
    const char* text;
    bool accepted;
    std::optional<double> value;
};

TEST(NumberText, TypedNumbersTakeACommaOrAPointAndNothingElse)
{
    const TypedCase cases[] = {
        {"", true, std::nullopt},       {"   ", true, std::nullopt}, {"12", true, 12.0},
        {" 1,5 ", true, 1.5},           {"1.5", true, 1.5},          {"-2,25", true, -2.25},
        {"+3", true, 3.0},              {",5", true, 0.5},           {"5,", true, 5.0},
        {"-", false, std::nullopt},     {"+", false, std::nullopt},  {",", false, std::nullopt},
        {"1,5,0", false, std::nullopt}, {"1.5,0", false, std::nullopt}, {"abc", false, std::nullopt},
        {"abc-5", false, std::nullopt}, {"1e3", false, std::nullopt}, {"12 5", false, std::nullopt},
        {"--1", false, std::nullopt},   {"1-", false, std::nullopt},
        // Thousands grouped as the program shows them: a space, a no-break or a narrow
        // no-break space before each group of three digits of the whole part.
        {"1 875,5", true, 1875.5},      {"25\xC2\xA0" "000,00", true, 25000.0},
        {"-1\xE2\x80\xAF" "234\xC2\xA0" "567", true, -1234567.0},
        {"1 23", false, std::nullopt},  {"1234 567", false, std::nullopt},
        {"1 2345", false, std::nullopt}, {"1 234,5 6", false, std::nullopt},
        {"- 1", false, std::nullopt},   {"1  234", false, std::nullopt},
    };
    for (const auto& c : cases) {
        std::optional<double> value = 99.0;
        EXPECT_EQ(parseDecimalText(c.text, value), c.accepted) << '"' << c.text << '"';
        EXPECT_EQ(value, c.value) << '"' << c.text << '"';
    }
}

TEST(NumberText, PolishTextHasADecimalComma)
{
    EXPECT_EQ(polishNumberText(86.77), "86,77");
    EXPECT_EQ(polishNumberText(150), "150");
    EXPECT_EQ(polishNumberText(-0.5), "-0,5");
}

TEST(NumberText, ShownFiguresGroupThousandsTheSameWayForEveryValue)
{
    const std::string nb = "\xC2\xA0";
    const struct {
        double value;
        int decimals;
        std::string shown;
    } cases[] = {
        {0, 2, "0,00"},
        {999.994, 2, "999,99"},
        {999.995, 2, "1" + nb + "000,00"}, // rounding carries into a new group
        {1875, 2, "1" + nb + "875,00"},
        {25000, 2, "25" + nb + "000,00"},
        {123456.5, 1, "123" + nb + "456,5"},
        {1234567.891, 2, "1" + nb + "234" + nb + "567,89"},
        {-1500, 2, "-1" + nb + "500,00"},
        {-3.5, 2, "-3,50"},
        {-0.001, 2, "0,00"}, // never a negative zero
        {2.675, 2, "2,67"},  // rounded as the double holds it
        {0.125, 2, "0,13"},  // an exact half away from zero
        {4321, 0, "4" + nb + "321"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(groupedNumberText(c.value, c.decimals), c.shown) << c.value;
        std::optional<double> back;
        ASSERT_TRUE(parseDecimalText(c.shown, back)) << c.shown; // what is shown can be typed back
    }
}

} // namespace
