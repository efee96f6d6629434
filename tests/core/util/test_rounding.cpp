#include "util/rounding.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

using namespace zentrix::util;

TEST(Rounding, TwoDecimalsDecidesOnTheStoredDouble)
{
    struct Case { double in; double out; };
    const Case cases[] = {
        {2.675, 2.67},           // held as 2.67499999…
        {0.125, 0.13},           // an exact half goes away from zero
        {-0.125, -0.13},
        {1.005, 1.0},            // held as 1.00499999…
        {0.995, 0.99},           // held as 0.99499999…
        {99.995, 100.0},         // held as 99.99500000000000454…
        {123456.785, 123456.79}, // held as 123456.78500000000349…
        {0.9951, 1.0},           // carries into the units
        {2.5, 2.5},
        {0.0, 0.0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(round2(c.in), c.out) << c.in;
    EXPECT_EQ(round2(-0.001), 0.0);
    EXPECT_FALSE(std::signbit(round2(-0.001))) << "no negative zero";
}

TEST(Rounding, NudgedAddsAThousandthFirst)
{
    EXPECT_DOUBLE_EQ(round2(3 * 1.115), 3.34);
    EXPECT_DOUBLE_EQ(round2Nudged(3 * 1.115), 3.35);
    EXPECT_DOUBLE_EQ(round2Nudged(13.735), 13.74);
    EXPECT_DOUBLE_EQ(round2Nudged(2.675), 2.68);
    EXPECT_DOUBLE_EQ(round2Nudged(1.0), 1.0);
}

TEST(Rounding, WholeNumbersHalvesToEven)
{
    struct Case { double in; double out; };
    const Case cases[] = {{11.5, 12}, {12.5, 12}, {0.5, 0}, {1.5, 2}, {2.4999, 2}, {-2.5, -2}, {7.51, 8}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(roundHalfEven(c.in), c.out) << c.in;
}

TEST(Rounding, DoesNotDependOnTheProcessLocale)
{
    // The window runs under the user's locale, where the decimal separator is a comma. Without
    // the Polish locale there is nothing to prove: say so instead of passing.
    struct Restore {
        std::string saved;
        ~Restore() { std::setlocale(LC_NUMERIC, saved.c_str()); }
    } restore{std::setlocale(LC_NUMERIC, nullptr) ? std::setlocale(LC_NUMERIC, nullptr) : "C"};
    if (!std::setlocale(LC_NUMERIC, "pl_PL.UTF-8"))
        GTEST_SKIP() << "the locale pl_PL.UTF-8 is not installed (Debian: locales-all, or locale-gen pl_PL.UTF-8)";
    ASSERT_STREQ(std::localeconv()->decimal_point, ",") << "pl_PL.UTF-8 writes a decimal comma";
    for (const char* name : {"pl_PL.UTF-8", "C"}) {
        ASSERT_NE(std::setlocale(LC_NUMERIC, name), nullptr) << name;
        EXPECT_DOUBLE_EQ(round2(2.675), 2.67) << name;
        EXPECT_DOUBLE_EQ(round2(0.125), 0.13) << name;
        EXPECT_DOUBLE_EQ(round2Nudged(13.735), 13.74) << name;
        EXPECT_DOUBLE_EQ(roundHalfEven(12.5), 12) << name;
    }
}
