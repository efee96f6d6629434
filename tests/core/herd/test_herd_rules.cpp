// The herd rules as pure functions: month rounding, production with its roundings, the cell
// rules of the herd grid and the drag of the average stock. Expected values are worked out by
// hand from the rules (two decimals on the value as the double holds it; nudged = + 0.001 first).

#include "herd/herd_rules.h"

#include <gtest/gtest.h>

using namespace zentrix::herd;

// Halves round to even. 11.5 and 12.5 both round to 12 and count as a full year, while 13.5 rounds
// to 14 and 11.4 rounds to 11, so neither of those does.
TEST(HerdRules, MonthsCountAsAFullYearWhenTheyRoundToTwelveHalvesToEven)
{
    struct Case { double months; bool full; };
    const Case cases[] = {
        {12, true}, {11.5, true}, {12.5, true}, {11.6, true}, {12.4, true},
        {11.4, false}, {12.6, false}, {13.5, false}, {6, false}, {0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isFullYear(c.months), c.full) << c.months;
}

TEST(HerdRules, ProductionUsesTheNudgedRoundingOnEveryFigure)
{
    struct Case {
        const char* what;
        double head, perHead, content;
        bool flag;
        double warKon;
        // These are the expected outputs: the effective content after the flag rule, then the
        // quantity, nitrogen and mean content that production returns, each rounded to two
        // decimals.
        double effective, quantity, nitrogen, mean;
    };
    const Case cases[] = {
        // 3 × 1.115 is held just below 3.345: without the nudge the quantity would be 3.34.
        {"worked example", 3, 1.115, 4.1, false, 0, 4.1, 3.35, 13.74, 4.1},
        // 4.13 × 0.79 = 3.2627, two decimals without the nudge.
        {"concentration applied", 10, 1.0, 4.13, true, 0.79, 3.26, 10, 32.6, 3.26},
        {"flag clear keeps the content", 10, 1.0, 4.13, false, 0.79, 4.13, 10, 41.3, 4.13},
        // 7.5 × 0.62 = 4.65; 5.3 × 0.9 = 4.77; 4.65 × 4.77 = 22.1805 → 22.18.
        {"fractional head", 7.5, 0.62, 5.3, true, 0.9, 4.77, 4.65, 22.18, 4.77},
        {"no head", 0, 1.115, 4.1, false, 0, 4.1, 0, 0, 0},
        {"empty per-head production", 12, 0, 4.1, false, 0, 4.1, 0, 0, 0},
        {"empty content", 4, 0.025, 0, false, 0, 0, 0.1, 0, 0},
    };
    // Each case feeds effectiveContent into production, so a fault in the concentration step shows
    // in all three later figures. In the worked example the nudged quantity is 3.35, and nitrogen
    // is 3.35 × 4.1 = 13.735, which is nudged and rounded to 13.74.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const double eff = effectiveContent(c.flag, c.content, c.warKon);
        EXPECT_DOUBLE_EQ(eff, c.effective);
        // The "no head" case expects a mean of 0 even though the effective content is 4.1, so the
        // mean follows the produced figures and not the content alone.
        const auto p = production(c.head, c.perHead, eff);
        EXPECT_DOUBLE_EQ(p.quantity, c.quantity);
        EXPECT_DOUBLE_EQ(p.nitrogen, c.nitrogen);
        EXPECT_DOUBLE_EQ(p.meanContent, c.mean);
    }
}

TEST(HerdRules, BalanceRuleComparesTheShortestDecimalTexts)
{
    struct Case {
        const char* what;
        // Any of the four split fields or the stock may be empty. The "empty stock counts as 0"
        // case balances a zero split against no stock.
        std::optional<double> so, gl, pl, bz, stanSr;
        bool unbalanced;
    };
    const Case cases[] = {
        {"split adds up", 1, 3, 4, 2, 10, false},
        {"split short by one", 1, 3, 4, 1, 10, true},
        // 0.1 + 0.2 is 0.30000000000000004 as a double; its 15-digit text is "0.3".
        {"binary noise below 15 digits", 0.1, 0.2, std::nullopt, std::nullopt, 0.3, false},
        {"empty split against a stock", std::nullopt, std::nullopt, std::nullopt, std::nullopt, 2.5, true},
        {"all empty", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false},
        {"empty stock counts as 0", 0, 0, 0, 0, std::nullopt, false},
        {"a hundredth off", 2.5, 2.5, 0, 0, 5.01, true},
    };
    // Comparing 15-digit texts instead of the raw doubles hides binary noise such as 0.1 + 0.2,
    // yet a split that is a hundredth off still shows as unbalanced.
    for (const auto& c : cases)
        EXPECT_EQ(averageStockUnbalanced(c.so, c.gl, c.pl, c.bz, c.stanSr), c.unbalanced) << c.what;

    // An unbalanced cell gets bold text in a fixed warning colour. A balanced cell gets a
    // default-built HerdCellStyle, so nothing is styled.
    const auto warn = averageStockCellStyle(true);
    EXPECT_TRUE(warn.bold);
    EXPECT_EQ(warn.textColour, (CellColour{255, 99, 71}));
    EXPECT_EQ(averageStockCellStyle(false), HerdCellStyle{});
}

TEST(HerdRules, ShortestDecimalTextKeepsFifteenSignificantDigits)
{
    // Trailing zeros are dropped, so 10.0 prints as "10", and 1/3 stops at fifteen significant
    // digits.
    EXPECT_EQ(shortestDecimalText(10), "10");
    EXPECT_EQ(shortestDecimalText(3.5), "3.5");
    EXPECT_EQ(shortestDecimalText(0.1 + 0.2), "0.3");
    EXPECT_EQ(shortestDecimalText(1.0 / 3), "0.333333333333333");
}

TEST(HerdRules, SystemRuleShadesASystemTheTypeDoesNotHave)
{
    // A system flag of 0 shades, locks and blanks the cell even when a head value of 5 is present.
    const auto off = systemCellStyle(0, 5.0);
    EXPECT_TRUE(off.shaded);
    EXPECT_TRUE(off.readOnly);
    EXPECT_TRUE(off.blank) << "the head stays in the row but is not shown";

    // When the system is on but the value is empty, the cell stays editable and shows "0,00" in
    // place of the missing value.
    const auto emptyOn = systemCellStyle(1, std::nullopt);
    EXPECT_FALSE(emptyOn.readOnly);
    EXPECT_EQ(emptyOn.text, std::optional<std::string>("0,00"));

    EXPECT_EQ(systemCellStyle(1, 3.0), HerdCellStyle{});
}

TEST(HerdRules, FlagRuleFollowsTheCoefficientAndTheTypesPermission)
{
    struct Case { double warKon; std::int64_t allows; bool readOnly; };
    const Case cases[] = {
        {0, 1, true},     // no coefficient at all
        {0, 0, true},
        {0.79, 0, true},  // a coefficient the type may not use here
        {0.79, 1, false},
        {-0.5, 0, false}, // neither 0 nor above 0: the rule leaves it editable
    };
    // flagCellStyle is expected to shade and lock a cell exactly when concentrationFlagReadOnly
    // returns true, so both are checked against one expectation.
    for (const auto& c : cases) {
        EXPECT_EQ(concentrationFlagReadOnly(c.warKon, c.allows), c.readOnly) << c.warKon << " " << c.allows;
        const auto s = flagCellStyle(c.warKon, c.allows);
        EXPECT_EQ(s.shaded, c.readOnly);
        EXPECT_EQ(s.readOnly, c.readOnly);
    }
}

TEST(HerdRules, DragStartsOnlyOnAnAverageStockDataCellThatShowsANumber)
{
    EXPECT_EQ(stockDragValue("stan_sr", 9, 1, 12.5), std::optional(12.5));
    // The value travels with two decimals.
    EXPECT_EQ(stockDragValue("stan_sr", 9, 3, 2.675), std::optional(2.67));
    EXPECT_EQ(stockDragValue("stan_sr", 9, 1, std::nullopt), std::nullopt) << "an empty cell shows no number";
    // A 0 in either numeric argument refuses the drag, and so does any column other than stan_sr.
    EXPECT_EQ(stockDragValue("stan_sr", 0, 1, 12.5), std::nullopt);
    EXPECT_EQ(stockDragValue("stan_sr", 9, 0, 12.5), std::nullopt);
    EXPECT_EQ(stockDragValue("col_DJP", 9, 1, 12.5), std::nullopt);
}

TEST(HerdRules, DropSetsOnlyAHousingSystemWhoseFlagIsOne)
{
    // The four flags stand for gl_ob, pl_ob, bz and so, in that order, as the cases below show by
    // clearing one flag at a time.
    const SystemFlags all{1, 1, 1, 1};
    struct Case { const char* column; HerdField field; };
    const Case systems[] = {
        {"gl_ob_col_sr", HerdField::GlObColSr},
        {"pl_ob_col_sr", HerdField::PlObColSr},
        {"bz_col_sr", HerdField::BzColSr},
        {"so_col_sr", HerdField::SoColSr},
    };
    // Each housing column maps to its own field. The same drop with a 0 in the third argument,
    // labelled as over the title, is refused.
    for (const auto& c : systems) {
        EXPECT_EQ(stockDropTarget(c.column, 10, 2, all), std::optional(c.field)) << c.column;
        EXPECT_EQ(stockDropTarget(c.column, 10, 0, all), std::nullopt) << c.column << " over the title";
    }
    // Each system answers to its own flag only.
    EXPECT_EQ(stockDropTarget("gl_ob_col_sr", 10, 2, SystemFlags{0, 1, 1, 1}), std::nullopt);
    EXPECT_EQ(stockDropTarget("pl_ob_col_sr", 10, 2, SystemFlags{1, 0, 1, 1}), std::nullopt);
    EXPECT_EQ(stockDropTarget("bz_col_sr", 10, 2, SystemFlags{1, 1, 0, 1}), std::nullopt);
    EXPECT_EQ(stockDropTarget("so_col_sr", 10, 2, SystemFlags{1, 1, 1, 0}), std::nullopt);
    // With only the last flag set, so_col_sr still takes the drop, because the other flags play no
    // part in it.
    EXPECT_EQ(stockDropTarget("so_col_sr", 10, 2, SystemFlags{0, 0, 0, 1}), std::optional(HerdField::SoColSr));
    // A flag that is not exactly 1 does not take a drop.
    EXPECT_EQ(stockDropTarget("gl_ob_col_sr", 10, 2, SystemFlags{2, 1, 1, 1}), std::nullopt);
    // The average stock column and a production column take no drop even when every flag is 1.
    EXPECT_EQ(stockDropTarget("stan_sr", 10, 2, all), std::nullopt);
    EXPECT_EQ(stockDropTarget("gl_ob_prod_og", 10, 2, all), std::nullopt);
}
