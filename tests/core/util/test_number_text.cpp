#include "util/number_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <optional>
#include <string>

namespace {

using zentrix::util::parseDecimalText;
using zentrix::util::groupedNumberText;
using zentrix::util::polishNumberText;
using zentrix::util::figureText;
using zentrix::util::Grouping;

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

// The window runs under the user's locale (Qt sets it from LANG), where printf writes a decimal
// comma: "1468,16" once grouped became "1 468 ,16". Figures must not depend on it.
TEST(NumberText, FiguresAreTheSameUnderThePolishLocale)
{
    struct Restore {
        std::string saved;
        ~Restore() { std::setlocale(LC_ALL, saved.c_str()); }
    } restore{std::setlocale(LC_ALL, nullptr) ? std::setlocale(LC_ALL, nullptr) : "C"};
    if (!std::setlocale(LC_ALL, "pl_PL.UTF-8"))
        GTEST_SKIP() << "the locale pl_PL.UTF-8 is not installed (scripts/install-deps makes it)";
    ASSERT_STREQ(std::localeconv()->decimal_point, ",") << "pl_PL.UTF-8 writes a decimal comma";
    const std::string nb = "\xC2\xA0";
    const struct {
        double value;
        int decimals;
        Grouping grouping;
        std::string shown;
    } cases[] = {
        {0, 2, Grouping::Thousands, "0,00"},
        {27.9, 2, Grouping::Thousands, "27,90"},
        {5.5, 2, Grouping::Thousands, "5,50"},
        {1468.16, 2, Grouping::Thousands, "1" + nb + "468,16"},
        {-25000, 2, Grouping::Thousands, "-25" + nb + "000,00"},
        {0.125, 2, Grouping::Thousands, "0,13"},
        {1468.16, 2, Grouping::None, "1468,16"},
        {4321, 0, Grouping::None, "4321"},
        {2.5, 6, Grouping::None, "2,500000"},
    };
    for (const char* name : {"pl_PL.UTF-8", "C"}) {
        ASSERT_NE(std::setlocale(LC_ALL, name), nullptr) << name;
        for (const auto& c : cases)
            EXPECT_EQ(figureText(c.value, c.decimals, c.grouping), c.shown) << c.value << " under " << name;
        EXPECT_EQ(groupedNumberText(1468.16), "1" + nb + "468,16") << name;
        EXPECT_EQ(polishNumberText(86.77), "86,77") << name;
    }
}

} // namespace
