#include "util/number_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using zentrix::util::parseDecimalText;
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

} // namespace
