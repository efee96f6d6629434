// The herd row as an edit buffer over a copy of the shipped database: each assignment runs its
// rules at once, with the roundings; refused assignments leave the row as it was; posting writes
// the row to its farm-year. Expected values are worked out by hand from the rules.

#include "herd/herd_messages.h"
#include "herd/herd_row.h"
#include "test_herd_support.h"

#include <gtest/gtest.h>

using namespace zentrix;
using namespace zentrix::herd;
using namespace zentrix::testing;
using F = HerdField;

namespace {

constexpr std::int64_t kTypeA = 3;  // any existing type ids; the tests set their coefficients
constexpr std::int64_t kTypeB = 31;
constexpr std::int64_t kYear = 10;

std::optional<double> none()
{
    return std::nullopt;
}

} // namespace

TEST(HerdRow, TurnoverRuleTotalsEndStockAverageAndLivestockUnits)
{
    struct Case {
        const char* what;
        double months, coefDJP;
        int start, births, reclassIn, purchase, reclassOut, sales, deaths;
        double intake, outgo, end, throughput, average, units;
    };
    const Case cases[] = {
        // 10 × 0.8 = 8, plus 0.001, gives 8.
        {"ten head all year", 12, 0.8, 10, 0, 0, 0, 0, 0, 0, 0, 0, 10, 10, 10, 8},
        {"six months, births and sales", 6, 1.0, 0, 10, 0, 0, 0, 10, 0, 10, 10, 0, 10, 5, 5},
        {"full year from 3 to 4", 12, 0.15, 3, 1, 0, 0, 0, 0, 0, 1, 0, 4, 3.5, 3.5, 0.53},
        {"11.5 months count as 12", 11.5, 0.15, 3, 1, 0, 0, 0, 0, 0, 1, 0, 4, 3.5, 3.5, 0.53},
        {"12.5 months count as 12", 12.5, 0.15, 3, 1, 0, 0, 0, 0, 0, 1, 0, 4, 3.5, 3.5, 0.53},
        // throughput 0 + (4 − 3) / 2; 11.4 × 0.5 / 12 is held just above 0.475; 0.48 × 0.4 = 0.192.
        {"11.4 months do not", 11.4, 0.4, 3, 1, 0, 0, 0, 0, 0, 1, 0, 4, 0.5, 0.48, 0.19},
        // intake 1 + 2 + 4, outgo 5 + 3 + 1, end 20 + 7 − 9; throughput 9 + (18 − 20) / 2.
        {"every count", 6, 0.15, 20, 4, 2, 1, 3, 5, 1, 7, 9, 18, 8, 4, 0.6},
        // 4.5 × 0.15 is held as 0.67499…: the nudge makes it 0.68.
        {"nudged livestock units", 12, 0.15, 4, 1, 0, 0, 0, 0, 0, 1, 0, 5, 4.5, 4.5, 0.68},
        // 3 × 0.5 / 12 = 0.125 exactly: halves go away from zero.
        {"exact half of a hundredth", 3, 0.15, 3, 1, 0, 0, 0, 0, 0, 1, 0, 4, 0.5, 0.13, 0.02},
        // throughput 2 + 3 / 2; 7 × 3.5 / 12 = 2.0416…; 2.04 × 1.2 = 2.448.
        {"purchases and sales over seven months", 7, 1.2, 0, 0, 0, 5, 0, 2, 0, 5, 2, 3, 3.5, 2.04, 2.45},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HerdDb h;
        const auto fy = h.addClient(kYear, 0);
        h.setType(kTypeA, {.coefDJP = c.coefDJP, .timeP = c.months});
        auto row = HerdRow::create(h.db, fy);
        row.applyType(kTypeA);
        EXPECT_EQ(row.get(F::IlMiesGrup), std::optional(c.months)) << "the type's months";
        row.set(F::StanNaPocz, c.start);
        row.set(F::PrZUr, c.births);
        row.set(F::PrZPrzek, c.reclassIn);
        row.set(F::PrZZakup, c.purchase);
        row.set(F::RozPrzek, c.reclassOut);
        row.set(F::RozSprzed, c.sales);
        row.set(F::RozPad, c.deaths);
        EXPECT_EQ(row.get(F::PrRazem), std::optional(c.intake));
        EXPECT_EQ(row.get(F::RozRazem), std::optional(c.outgo));
        EXPECT_EQ(row.get(F::StanNaKon), std::optional(c.end));
        EXPECT_DOUBLE_EQ(row.number(F::Przelotow), c.throughput);
        EXPECT_DOUBLE_EQ(row.number(F::StanSr), c.average);
        EXPECT_DOUBLE_EQ(row.number(F::ColDJP), c.units);
    }
}

TEST(HerdRow, EveryAssignmentRunsTheTurnoverRuleAtOnce)
{
    HerdDb h;
    const auto fy = h.addClient(kYear, 0);
    h.setType(kTypeA, {.coefDJP = 1.0, .timeP = 6});
    auto row = HerdRow::create(h.db, fy);
    row.applyType(kTypeA);
    row.set(F::RozSprzed, 4);
    // end 0 + 0 − 4; throughput 4 + (−4 − 0) / 2 = 2; average 6 × 2 / 12.
    EXPECT_EQ(row.get(F::StanNaKon), std::optional(-4.0)) << "no rule refuses a negative end stock";
    EXPECT_DOUBLE_EQ(row.number(F::Przelotow), 2);
    EXPECT_DOUBLE_EQ(row.number(F::StanSr), 1);
    // Changing the months alone recomputes the stock with the new months.
    row.set(F::IlMiesGrup, 12.0);
    EXPECT_DOUBLE_EQ(row.number(F::Przelotow), -2);
    EXPECT_DOUBLE_EQ(row.number(F::StanSr), -2);
    EXPECT_DOUBLE_EQ(row.number(F::ColDJP), -2);
    // Clearing a count counts it as 0.
    row.set(F::RozSprzed, none());
    EXPECT_EQ(row.get(F::RozRazem), std::optional(0.0));
    EXPECT_EQ(row.get(F::StanNaKon), std::optional(0.0));
}

TEST(HerdRow, SimplifiedProcessingKeepsTheStoredEndStock)
{
    HerdDb h;
    const auto fy = h.addClient(kYear, 1);
    h.setType(kTypeA, {.coefDJP = 1.0, .timeP = 6});
    auto first = HerdRow::create(h.db, fy);
    first.applyType(kTypeA);
    ASSERT_TRUE(first.simplifiedTurnover());
    first.set(F::StanNaPocz, 2);
    const auto id = first.post().id;
    // The end stock comes from outside the row's rules (an import); it is never typed.
    h.db.exec("UPDATE t_obrot_stada SET stan_na_kon = 6 WHERE id = ?1", id);

    auto row = HerdRow::load(h.db, id);
    EXPECT_FALSE(row.isEditable(F::StanNaKon));
    try {
        row.set(F::StanNaKon, 9);
        ADD_FAILURE() << "the end stock was accepted";
    } catch (const HerdError& e) {
        EXPECT_EQ(e.kind(), HerdError::Kind::ReadOnlyField);
    }
    row.set(F::RozSprzed, 4);
    row.set(F::PrZUr, 1);
    EXPECT_EQ(row.get(F::PrRazem), std::optional(1.0));
    EXPECT_EQ(row.get(F::RozRazem), std::optional(4.0));
    EXPECT_EQ(row.get(F::StanNaKon), std::optional(6.0)) << "the totals change, the end stock does not";
    // throughput 4 + (6 − 2) / 2 = 6; average 6 × 6 / 12 = 3; 3 DJP.
    EXPECT_DOUBLE_EQ(row.number(F::Przelotow), 6);
    EXPECT_DOUBLE_EQ(row.number(F::StanSr), 3);
    EXPECT_DOUBLE_EQ(row.number(F::ColDJP), 3);
}

TEST(HerdRow, WithoutSimplifiedProcessingTheEndStockIsComputedOnly)
{
    for (const auto flag : {std::optional<int>(0), std::optional<int>()}) {
        SCOPED_TRACE(flag ? "Ob_s_view 0" : "Ob_s_view empty");
        HerdDb h;
        const auto fy = h.addClient(kYear, flag);
        h.setType(kTypeA, {.coefDJP = 1.0, .timeP = 12});
        auto row = HerdRow::create(h.db, fy);
        row.applyType(kTypeA);
        row.set(F::StanNaPocz, 5);
        EXPECT_FALSE(row.isEditable(F::StanNaKon));
        try {
            row.set(F::StanNaKon, 9);
            ADD_FAILURE() << "the end stock was accepted";
        } catch (const HerdError& e) {
            EXPECT_EQ(e.kind(), HerdError::Kind::ReadOnlyField);
        }
        EXPECT_EQ(row.get(F::StanNaKon), std::optional(5.0));
    }
}

TEST(HerdRow, EachHousingSystemComputesItsOwnProducts)
{
    struct Case {
        const char* what;
        F head;
        std::vector<F> flags;  // the product flags of the system
        std::vector<F> results; // quantity, kg N, mean content for each product in turn
    };
    const Case cases[] = {
        {"deep litter", F::GlObColSr, {F::WOg}, {F::GlObProdOg, F::GlObOgVNaw, F::GlObSrZaw}},
        {"shallow litter", F::PlObColSr, {F::WOp, F::WOpg},
         {F::PlObProdOg, F::PlObOgVNaw, F::PlObSrZaw, F::PlObGProdOg, F::PlObGOgVNaw, F::PlObGSrZaw}},
        {"litterless", F::BzColSr, {F::WBz}, {F::BzProdOg, F::BzOgVNaw, F::BzSrZaw}},
        {"open system", F::SoColSr, {F::WSo}, {F::SoProdOg, F::SoOgVNaw, F::SoSrZaw}},
    };
    const std::vector<F> allResults = {F::GlObProdOg,  F::GlObOgVNaw,  F::GlObSrZaw, F::PlObProdOg, F::PlObOgVNaw,
                                       F::PlObSrZaw,   F::PlObGProdOg, F::PlObGOgVNaw, F::PlObGSrZaw, F::BzProdOg,
                                       F::BzOgVNaw,    F::BzSrZaw,     F::SoProdOg,  F::SoOgVNaw,   F::SoSrZaw};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HerdDb h;
        const auto fy = h.addClient(kYear, 0);
        // The same coefficients for every product: 1.115 per head, 4.1 kg N, "w" 0.9 allowed everywhere.
        h.setType(kTypeA, {.coefDJP = 1, .timeP = 12, .glProd = 1.115, .glZaw = 4.1, .plProd = 1.115, .plZaw = 4.1,
                           .plgProd = 1.115, .plgZaw = 4.1, .bzProd = 1.115, .bzZaw = 4.1, .soProd = 1.115,
                           .soZaw = 4.1, .warKon = 0.9, .wOg = 1, .wOp = 1, .wOpg = 1, .wBz = 1, .wSo = 1});
        auto row = HerdRow::create(h.db, fy);
        row.applyType(kTypeA);
        row.set(c.head, 3.0);
        for (std::size_t i = 0; i < c.results.size(); i += 3) {
            EXPECT_DOUBLE_EQ(row.number(c.results[i]), 3.35);
            EXPECT_DOUBLE_EQ(row.number(c.results[i + 1]), 13.74);
            EXPECT_DOUBLE_EQ(row.number(c.results[i + 2]), 4.1);
        }
        for (auto f : allResults) {
            if (std::find(c.results.begin(), c.results.end(), f) == c.results.end()) {
                EXPECT_EQ(row.get(f), std::nullopt) << columnName(f) << " belongs to another system";
            }
        }

        // Setting a flag recomputes with 4.1 × 0.9 = 3.69: 3.35 × 3.69 = 12.3615 → 12.36.
        for (std::size_t k = 0; k < c.flags.size(); ++k) {
            row.set(c.flags[k], 1.0);
            EXPECT_DOUBLE_EQ(row.number(c.results[3 * k + 1]), 12.36) << columnName(c.flags[k]);
            EXPECT_DOUBLE_EQ(row.number(c.results[3 * k + 2]), 3.69);
            if (c.flags.size() == 2 && k == 0) {
                EXPECT_DOUBLE_EQ(row.number(c.results[4]), 13.74) << "the liquid manure keeps its own flag";
            }
        }
    }
}

TEST(HerdRow, ShallowLitterComputesManureAndLiquidManureWithTheirOwnFlags)
{
    HerdDb h;
    const auto fy = h.addClient(kYear, 0);
    h.setType(kTypeA, {.coefDJP = 1, .timeP = 12, .plProd = 1.2, .plZaw = 4.0, .plgProd = 0.8, .plgZaw = 3.3,
                       .warKon = 0.8, .wOp = 1, .wOpg = 1});
    auto row = HerdRow::create(h.db, fy);
    row.applyType(kTypeA);
    row.set(F::PlObColSr, 5.0);
    EXPECT_DOUBLE_EQ(row.number(F::PlObProdOg), 6);
    EXPECT_DOUBLE_EQ(row.number(F::PlObOgVNaw), 24);
    EXPECT_DOUBLE_EQ(row.number(F::PlObGProdOg), 4);
    EXPECT_DOUBLE_EQ(row.number(F::PlObGOgVNaw), 13.2);
    // Liquid manure with "w": 3.3 × 0.8 = 2.64; 4 × 2.64 = 10.56.
    row.set(F::WOpg, 1.0);
    EXPECT_DOUBLE_EQ(row.number(F::PlObGOgVNaw), 10.56);
    EXPECT_DOUBLE_EQ(row.number(F::PlObGSrZaw), 2.64);
    EXPECT_DOUBLE_EQ(row.number(F::PlObOgVNaw), 24);
    // Manure with "w": 4.0 × 0.8 = 3.2; 6 × 3.2 = 19.2.
    row.set(F::WOp, 1.0);
    EXPECT_DOUBLE_EQ(row.number(F::PlObOgVNaw), 19.2);
    EXPECT_DOUBLE_EQ(row.number(F::PlObSrZaw), 3.2);
    EXPECT_EQ(row.effectiveContent(Product::ShallowLitterManure), std::optional(3.2));
    // No head: quantity 0, mean content 0.
    row.set(F::PlObColSr, none());
    EXPECT_EQ(row.get(F::PlObProdOg), std::optional(0.0));
    EXPECT_EQ(row.get(F::PlObGSrZaw), std::optional(0.0));
}

TEST(HerdRow, ASystemTheTypeDoesNotHaveCannotReceiveHeads)
{
    HerdDb h;
    const auto fy = h.addClient(kYear, 0);
    h.setType(kTypeB, {.coefDJP = 1, .timeP = 12, .glProd = 1.0, .glZaw = 4.0, .soProd = 0.5, .soZaw = 3.0,
                       .gC = 0, .pC = 0, .bzC = 0, .soC = 1});
    auto row = HerdRow::create(h.db, fy);
    row.applyType(kTypeB);
    for (auto f : {F::GlObColSr, F::PlObColSr, F::BzColSr}) {
        EXPECT_FALSE(row.isEditable(f)) << columnName(f);
        try {
            row.set(f, 2.0);
            ADD_FAILURE() << columnName(f) << " accepted";
        } catch (const HerdError& e) {
            EXPECT_EQ(e.kind(), HerdError::Kind::NotAllowed);
        }
        EXPECT_EQ(row.get(f), std::nullopt);
        const auto style = herdCellStyle(row, f);
        EXPECT_TRUE(style.shaded && style.readOnly && style.blank) << columnName(f);
    }
    EXPECT_EQ(row.get(F::GlObProdOg), std::nullopt);
    row.set(F::SoColSr, 4.0);
    EXPECT_DOUBLE_EQ(row.number(F::SoProdOg), 2);
    EXPECT_DOUBLE_EQ(row.number(F::SoOgVNaw), 6);
    EXPECT_DOUBLE_EQ(row.number(F::SoSrZaw), 3);
}

TEST(HerdRow, ANewTypeAppliesItsMonthsButRecomputesNoProduction)
{
    HerdDb h;
    const auto fy = h.addClient(kYear, 0);
    h.setType(kTypeA, {.coefDJP = 1.0, .timeP = 12, .glProd = 1.0, .glZaw = 5.0});
    h.setType(kTypeB, {.coefDJP = 0.5, .timeP = 6, .glProd = 2.0, .glZaw = 5.0, .gC = 0});
    auto row = HerdRow::create(h.db, fy);
    row.applyType(kTypeA);
    row.set(F::StanNaPocz, 10);
    row.set(F::PrZUr, 4);
    row.set(F::RozSprzed, 4);
    row.set(F::GlObColSr, 10.0);
    EXPECT_DOUBLE_EQ(row.number(F::StanSr), 10);
    EXPECT_DOUBLE_EQ(row.number(F::GlObProdOg), 10);

    row.set(F::IdTypeAnimal, static_cast<double>(kTypeB));
    EXPECT_EQ(row.get(F::IdTypeAnimal), std::optional(static_cast<double>(kTypeB)));
    EXPECT_EQ(row.get(F::IlMiesGrup), std::optional(6.0));
    // throughput 4 + (10 − 10) / 2; average 6 × 4 / 12; units 2 × 0.5.
    EXPECT_DOUBLE_EQ(row.number(F::Przelotow), 4);
    EXPECT_DOUBLE_EQ(row.number(F::StanSr), 2);
    EXPECT_DOUBLE_EQ(row.number(F::ColDJP), 1);
    // The deep-litter head stays although the new type has no deep litter, and its production
    // still follows the old type.
    EXPECT_EQ(row.get(F::GlObColSr), std::optional(10.0));
    EXPECT_DOUBLE_EQ(row.number(F::GlObProdOg), 10);

    row.set(F::IdTypeAnimal, static_cast<double>(kTypeA));
    row.set(F::GlObColSr, 10.0);
    EXPECT_DOUBLE_EQ(row.number(F::GlObProdOg), 10);
    h.setType(kTypeA, {.coefDJP = 1.0, .timeP = 12, .glProd = 3.0, .glZaw = 5.0});
    row.applyType(kTypeA);
    row.set(F::GlObColSr, 10.0);
    EXPECT_DOUBLE_EQ(row.number(F::GlObProdOg), 30) << "the head's change uses the type's new coefficient";
}

TEST(HerdRow, AFigureThatNeedsAMissingCoefficientStaysEmptyAndNamesIt)
{
    using C = TypeCoefficient;
    using Missing = std::vector<TypeCoefficient>;
    HerdDb h;
    const auto fy = h.addClient(kYear, 0);
    h.setType(kTypeA, {}); // every coefficient empty, all systems allowed
    auto row = HerdRow::create(h.db, fy);
    row.applyType(kTypeA);
    EXPECT_EQ(row.get(F::IlMiesGrup), std::nullopt) << "the type has no months";
    EXPECT_FALSE(row.lacksCoefficients()) << "nothing to compute yet: a stock of 0 has an average of 0";
    EXPECT_EQ(row.get(F::StanSr), std::optional(0.0));
    EXPECT_EQ(row.get(F::ColDJP), std::optional(0.0));

    // 21 head without months: no average stock, no livestock units.
    row.set(F::StanNaPocz, 21);
    EXPECT_EQ(row.get(F::StanNaKon), std::optional(21.0));
    EXPECT_EQ(row.get(F::StanSr), std::nullopt);
    EXPECT_EQ(row.get(F::ColDJP), std::nullopt);
    EXPECT_EQ(row.missingCoefficients(F::StanSr), Missing{C::TimeP});
    EXPECT_EQ(row.missingCoefficients(F::ColDJP), (Missing{C::TimeP, C::CoefDJP}));
    // Months typed: the average is there, the livestock units still wait for the factor.
    row.set(F::IlMiesGrup, 12.0);
    EXPECT_EQ(row.get(F::StanSr), std::optional(21.0));
    EXPECT_EQ(row.get(F::ColDJP), std::nullopt);
    EXPECT_EQ(row.missingCoefficients(F::ColDJP), Missing{C::CoefDJP});
    EXPECT_TRUE(row.missingCoefficients(F::Przelotow).empty());

    // Heads on litterless keeping: neither production nor content.
    row.set(F::BzColSr, 21.0);
    for (auto f : {F::BzProdOg, F::BzOgVNaw, F::BzSrZaw})
        EXPECT_EQ(row.get(f), std::nullopt) << columnName(f);
    EXPECT_EQ(row.missingCoefficients(F::BzProdOg), Missing{C::BzGpoSz});
    EXPECT_EQ(row.missingCoefficients(F::BzOgVNaw), (Missing{C::BzGpoSz, C::BzGpoZaw}));
    EXPECT_EQ(row.missingCoefficients(F::BzSrZaw), (Missing{C::BzGpoSz, C::BzGpoZaw}));
    // A system without heads needs nothing: its figures are 0.
    row.set(F::GlObColSr, 0.0);
    EXPECT_EQ(row.get(F::GlObProdOg), std::optional(0.0));
    EXPECT_TRUE(row.missingCoefficients(F::GlObOgVNaw).empty());

    EXPECT_EQ(herdCellStyle(row, F::BzProdOg).text, std::optional<std::string>("brak danych"));
    EXPECT_EQ(herdCellStyle(row, F::BzProdOg).background, kMissingValueBackground);
    EXPECT_EQ(herdCellStyle(row, F::ColDJP).text, std::optional<std::string>("brak danych"));
    EXPECT_EQ(herdCellStyle(row, F::StanSr).text, std::nullopt);
    EXPECT_TRUE(row.lacksCoefficients());

    // Stored as empty, not as 0.
    const auto id = row.post().id;
    for (const char* column : {"col_DJP", "bz_prod_og", "bz_og_v_naw", "bz_sr_zaw"})
        EXPECT_EQ(h.stored(id, column), std::nullopt) << column;
    EXPECT_EQ(h.stored(id, "stan_sr"), std::optional(21.0));
    EXPECT_TRUE(HerdRow::load(h.db, id).lacksCoefficients());
}

TEST(HerdRow, OnlyTheContentMissingLeavesTheQuantityAndEmptiesTheNitrogen)
{
    using C = TypeCoefficient;
    HerdDb h;
    const auto fy = h.addClient(kYear, 0);
    h.setType(kTypeA, {.coefDJP = 1, .timeP = 12, .glProd = 2.0, .warKon = 0.8, .wOg = 1});
    auto row = HerdRow::create(h.db, fy);
    row.applyType(kTypeA);
    row.set(F::GlObColSr, 5.0);
    EXPECT_EQ(row.get(F::GlObProdOg), std::optional(10.0));
    EXPECT_EQ(row.get(F::GlObOgVNaw), std::nullopt);
    EXPECT_EQ(row.get(F::GlObSrZaw), std::nullopt);
    EXPECT_TRUE(row.missingCoefficients(F::GlObProdOg).empty());
    EXPECT_EQ(row.missingCoefficients(F::GlObOgVNaw), std::vector<TypeCoefficient>{C::GlObZaw});
    // With the concentration flag, "w" is needed as well once it is gone.
    row.set(F::WOg, 1.0);
    h.db.exec("UPDATE t_type_animal SET war_kon = NULL WHERE id = ?1", kTypeA);
    row.recalculate();
    EXPECT_EQ(row.missingCoefficients(F::GlObOgVNaw), (std::vector<TypeCoefficient>{C::GlObZaw, C::WarKon}));
}

TEST(HerdRow, ConcentrationFlagsFollowTheFlagRule)
{
    struct Case { std::optional<double> warKon; int typeAllows; bool editable; };
    const Case cases[] = {{0.9, 1, true}, {0.9, 0, false}, {0.0, 1, false}, {std::nullopt, 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "w " << c.warKon.value_or(-1) << " allowed " << c.typeAllows);
        HerdDb h;
        const auto fy = h.addClient(kYear, 0);
        h.setType(kTypeA, {.coefDJP = 1, .timeP = 12, .glProd = 1.0, .glZaw = 4.0, .warKon = c.warKon,
                           .wOg = c.typeAllows});
        auto row = HerdRow::create(h.db, fy);
        row.applyType(kTypeA);
        row.set(F::GlObColSr, 10.0);
        EXPECT_EQ(row.isEditable(F::WOg), c.editable);
        EXPECT_EQ(herdCellStyle(row, F::WOg).readOnly, !c.editable);
        if (c.editable) {
            row.set(F::WOg, 1.0);
            EXPECT_DOUBLE_EQ(row.number(F::GlObOgVNaw), 36); // 10 × round2(4.0 × 0.9)
        } else {
            EXPECT_THROW(row.set(F::WOg, 1.0), HerdError);
            EXPECT_EQ(row.get(F::WOg), std::optional(0.0));
            EXPECT_DOUBLE_EQ(row.number(F::GlObOgVNaw), 40);
        }
    }
}

TEST(HerdRow, RefusedValuesLeaveTheRowAsItWas)
{
    struct Case { const char* field; const char* text; HerdError::Kind kind; };
    const Case cases[] = {
        {"foo", "1", HerdError::Kind::UnknownField},
        {"pr_razem", "2", HerdError::Kind::ReadOnlyField},
        {"col_DJP", "abc", HerdError::Kind::ReadOnlyField},
        {"stan_na_pocz", "2,5", HerdError::Kind::NotAWholeNumber},
        {"stan_na_pocz", "abc", HerdError::Kind::NotANumber},
        {"stan_na_pocz", "1e3", HerdError::Kind::NotANumber},
        {"stan_na_pocz", "1 00", HerdError::Kind::NotANumber}, // "1 000" is a grouped thousand
        {"stan_na_pocz", "3000000000", HerdError::Kind::OutOfRange},
        {"Il_mies_grup", "1,2,3", HerdError::Kind::NotANumber},
        {"Il_mies_grup", "inf", HerdError::Kind::NotANumber},
        {"gl_ob_col_sr", "100000000", HerdError::Kind::OutOfRange},
        {"bz_col_sr", "99999999,5", HerdError::Kind::OutOfRange},
        {"w_og", "2", HerdError::Kind::NotAFlag},
        {"stan_na_kon", "5", HerdError::Kind::ReadOnlyField},
        {"w_og", "", HerdError::Kind::EmptyNotAllowed},
        {"id_type_animal", "999999", HerdError::Kind::UnknownType},
        {"id_type_animal", "3,5", HerdError::Kind::NotAWholeNumber},
    };
    HerdDb h;
    const auto fy = h.addClient(kYear, 0);
    h.setType(kTypeA, {.coefDJP = 1, .timeP = 12, .glProd = 1.0, .glZaw = 4.0, .warKon = 0.9, .wOg = 1});
    auto row = HerdRow::create(h.db, fy);
    row.applyType(kTypeA);
    row.set("stan_na_pocz", "7");
    row.set("gl_ob_col_sr", "7");
    const auto pid = row.post().id;
    std::vector<std::optional<double>> before;
    for (const auto& f : herdFields())
        before.push_back(row.get(f.field));

    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.field << "=" << c.text);
        try {
            row.set(c.field, c.text);
            ADD_FAILURE() << "accepted";
        } catch (const HerdError& e) {
            EXPECT_EQ(e.kind(), c.kind) << e.what();
            if (const auto field = fieldByName(c.field); field && c.kind != HerdError::Kind::UnknownType) {
                // The window names the field by its Polish label; the command line adds the column.
                const std::string title = "\"" + fieldTitle(*field) + "\"";
                EXPECT_EQ(e.field(), field);
                EXPECT_NE(std::string(e.what()).find(title), std::string::npos) << e.what();
                EXPECT_EQ(std::string(e.what()).find(c.field), std::string::npos) << e.what();
                EXPECT_NE(e.commandLineMessage().find(title + " (" + c.field + ")"), std::string::npos)
                    << e.commandLineMessage();
            }
        }
        for (std::size_t i = 0; i < herdFields().size(); ++i)
            EXPECT_EQ(row.get(herdFields()[i].field), before[i]) << herdFields()[i].column;
        EXPECT_FALSE(row.isModified());
    }
    EXPECT_EQ(row.type().id, kTypeA);
    EXPECT_EQ(h.stored(pid, "stan_na_pocz"), std::optional(7.0));

    // The same boundaries accept their last good value; the open system has no limit.
    row.set("gl_ob_col_sr", "99999999");
    row.set("so_col_sr", "100000000");
    row.set("stan_na_pocz", "2147483647");
    EXPECT_EQ(row.get(F::GlObColSr), std::optional(99999999.0));
    EXPECT_EQ(row.get(F::SoColSr), std::optional(100000000.0));
}

TEST(HerdRow, NegativeCountsHeadsAndMonthsAreRefusedNamingTheField)
{
    struct Case { HerdField field; const char* label; };
    const Case cases[] = {
        {F::StanNaPocz, "Stan na początku roku (w sztukach)"},
        {F::PrZUr, "Przychody – urodzenia"},
        {F::PrZPrzek, "Przychody – z przeklasowania"},
        {F::PrZZakup, "Przychody – zakup"},
        {F::RozPrzek, "Rozchody – na przeklasowanie"},
        {F::RozSprzed, "Rozchody – sprzedaż, uboje na własny użytek"},
        {F::RozPad, "Rozchody – upadki, uboje z konieczności"},
        {F::IlMiesGrup, "Okres przebywania w grupie w miesiącach"},
        {F::GlObColSr, "SYSTEM UTRZYMANIA liczba w szt. st. średniorocznego – Głęboka ściółka"},
        {F::PlObColSr, "SYSTEM UTRZYMANIA liczba w szt. st. średniorocznego – Płytka ściółka"},
        {F::BzColSr, "SYSTEM UTRZYMANIA liczba w szt. st. średniorocznego – Bezściółkowo"},
        {F::SoColSr, "SYSTEM UTRZYMANIA liczba w szt. st. średniorocznego – System otwarty"},
    };
    HerdDb h;
    const auto fy = h.addClient(kYear, 0);
    h.setType(kTypeA, {.coefDJP = 1, .timeP = 12, .glProd = 1, .glZaw = 1, .plProd = 1, .plZaw = 1, .plgProd = 1,
                       .plgZaw = 1, .bzProd = 1, .bzZaw = 1, .soProd = 1, .soZaw = 1});
    auto row = HerdRow::create(h.db, fy);
    row.applyType(kTypeA);
    for (const auto& c : cases) {
        const std::string column(columnName(c.field));
        SCOPED_TRACE(column);
        for (const char* text : {"-5", "-0,5"}) {
            try {
                row.set(column, text);
                ADD_FAILURE() << "accepted " << text;
            } catch (const HerdError& e) {
                // Whole counts refuse a fraction first; every field refuses a negative number.
                if (std::string(text) == "-5" || fieldInfo(c.field).kind == FieldKind::Real) {
                    EXPECT_EQ(e.kind(), HerdError::Kind::Negative) << e.what();
                    EXPECT_EQ(std::string(e.what()), std::string("Wartość pola \"") + c.label +
                                                         "\" nie może być ujemna: \"" + text + "\".");
                }
            }
        }
        EXPECT_THROW(row.set(c.field, -1.0), HerdError);
        row.set(column, "0");
        EXPECT_EQ(row.get(c.field), std::optional(0.0));
    }
    EXPECT_EQ(row.get(F::ColDJP), std::optional(0.0)) << "no negative livestock units";
}

TEST(HerdRow, WindowMessagesNameTheFieldByItsLabel)
{
    HerdDb h;
    const auto fy = h.addClient(kYear, 0);
    h.setType(kTypeA, {.coefDJP = 1, .timeP = 12, .gC = 0});
    auto row = HerdRow::create(h.db, fy);
    auto message = [&](const char* column, const char* text) -> std::pair<std::string, std::string> {
        try {
            row.set(column, text);
        } catch (const HerdError& e) {
            return {e.what(), e.commandLineMessage()};
        }
        return {};
    };
    // No type chosen yet: the housing systems are not open to typing.
    EXPECT_EQ(message("gl_ob_col_sr", "3").first,
              "Pole \"SYSTEM UTRZYMANIA liczba w szt. st. średniorocznego – Głęboka ściółka\" nie jest dostępne: "
              "nie wybrano rodzaju zwierząt.");
    row.applyType(kTypeA);
    const auto [window, commandLine] = message("stan_na_pocz", "abc-5");
    EXPECT_EQ(window, "Nieprawidłowa wartość pola \"Stan na początku roku (w sztukach)\": \"abc-5\" nie jest liczbą.");
    EXPECT_EQ(commandLine, "Nieprawidłowa wartość pola \"Stan na początku roku (w sztukach)\" (stan_na_pocz): "
                           "\"abc-5\" nie jest liczbą.");
    EXPECT_EQ(message("pl_ob_col_sr", "999999999").first,
              "Wartość \"999999999\" pola \"SYSTEM UTRZYMANIA liczba w szt. st. średniorocznego – Płytka ściółka\" "
              "jest poza zakresem (od 0 do 99999999).");
}

TEST(HerdRow, OnlyTheFieldsAUserMayTypeAreListed)
{
    const auto names = editableFieldNames();
    EXPECT_EQ(std::find(names.begin(), names.end(), "stan_na_kon"), names.end());
    EXPECT_EQ(std::find(names.begin(), names.end(), "pr_razem"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "stan_na_pocz"), names.end());
    const std::string text = unknownFieldError("stan_koniec").what();
    EXPECT_EQ(text.find("stan_na_kon"), std::string::npos) << text;
    EXPECT_EQ(text.find("uproszczonej"), std::string::npos) << text;
    EXPECT_NE(text.find("stan_na_pocz"), std::string::npos) << text;
}

TEST(HerdRow, TypedValuesTakeADecimalCommaOrPoint)
{
    struct Case { const char* text; std::optional<double> value; };
    const Case cases[] = {
        {"5,5", 5.5}, {"5.5", 5.5}, {" 7 ", 7.0}, {"-3", -3.0}, {"+2", 2.0}, {",25", 0.25}, {"12,", 12.0}, {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseFieldValue(F::GlObColSr, c.text), c.value) << '"' << c.text << '"';
    for (const char* bad : {"abc", "5,5,5", "5;5", "-", ",", "0x10", "nan", "1e2", "5 5"})
        EXPECT_THROW(parseFieldValue(F::GlObColSr, bad), HerdError) << bad;
}

TEST(HerdRow, PostingWritesTheFarmYearOfTheRowAndNothingElseCanChangeIt)
{
    HerdDb h;
    const auto fy = h.addClient(kYear, 0);
    const auto other = h.addClient(kYear + 1, 0);
    h.setType(kTypeA, {.coefDJP = 0.8, .timeP = 12, .glProd = 1.115, .glZaw = 4.1});
    auto row = HerdRow::create(h.db, fy);
    row.applyType(kTypeA);
    row.set("stan_na_pocz", "10");
    row.set("gl_ob_col_sr", "3");
    const auto first = row.post();
    ASSERT_TRUE(first.written);
    EXPECT_TRUE(first.storageSizingOutOfDate);
    EXPECT_EQ(row.id(), std::optional(first.id));
    EXPECT_EQ(h.stored(first.id, "id_info"), std::optional(static_cast<double>(fy.clientId)));
    EXPECT_EQ(h.stored(first.id, "id_year"), std::optional(static_cast<double>(fy.yearId)));
    EXPECT_EQ(h.stored(first.id, "stan_sr"), std::optional(10.0));
    EXPECT_EQ(h.stored(first.id, "col_DJP"), std::optional(8.0));
    EXPECT_EQ(h.stored(first.id, "gl_ob_prod_og"), std::optional(3.35));
    EXPECT_EQ(h.stored(first.id, "w_og"), std::optional(0.0));
    EXPECT_EQ(h.stored(first.id, "pr_z_ur"), std::nullopt) << "an untouched count stays empty";
    EXPECT_EQ(h.db.scalar<std::string>("SELECT typeof(stan_na_kon) FROM t_obrot_stada WHERE id = ?1", first.id),
              std::optional<std::string>("integer"));

    // The farm-year columns are not fields of the buffer.
    EXPECT_FALSE(fieldByName("id_info"));
    EXPECT_FALSE(fieldByName("id_year"));
    EXPECT_THROW(row.set("id_year", std::to_string(other.yearId)), HerdError);

    // A reloaded row keeps its farm-year through an update.
    auto again = HerdRow::load(h.db, first.id);
    EXPECT_EQ(again.farmYear(), fy);
    EXPECT_FALSE(again.post().written) << "nothing to write";
    again.set("pr_z_ur", "2");
    const auto second = again.post();
    EXPECT_TRUE(second.written);
    EXPECT_EQ(second.id, first.id);
    EXPECT_EQ(h.herdRowCount(), 1);
    EXPECT_EQ(h.stored(first.id, "id_info"), std::optional(static_cast<double>(fy.clientId)));
    EXPECT_EQ(h.stored(first.id, "id_year"), std::optional(static_cast<double>(fy.yearId)));
    EXPECT_EQ(h.stored(first.id, "stan_na_kon"), std::optional(12.0));
    EXPECT_EQ(h.stored(first.id, "stan_sr"), std::optional(11.0));

    // Every field reads back as it was posted.
    const auto stored = HerdRow::load(h.db, first.id);
    for (const auto& f : herdFields())
        EXPECT_EQ(stored.get(f.field), again.get(f.field)) << f.column;
    EXPECT_EQ(stored.type().id, kTypeA);
}

TEST(HerdRow, ARowWithoutAnAnimalTypeIsNotStored)
{
    HerdDb h;
    const auto fy = h.addClient(kYear, 0);
    auto row = HerdRow::create(h.db, fy);
    row.set("stan_na_pocz", "5");
    try {
        row.post();
        ADD_FAILURE() << "posted";
    } catch (const HerdError& e) {
        EXPECT_EQ(e.kind(), HerdError::Kind::MissingType);
    }
    EXPECT_EQ(h.herdRowCount(), 0);
    EXPECT_THROW(HerdRow::create(h.db, {999999, kYear}), HerdError) << "no such client";
}

TEST(HerdRow, CancelForgetsEveryChange)
{
    HerdDb h;
    const auto fy = h.addClient(kYear, 0);
    h.setType(kTypeA, {.coefDJP = 1, .timeP = 12, .glProd = 1.0, .glZaw = 4.0});
    h.setType(kTypeB, {.coefDJP = 2, .timeP = 6});

    // A new row that is not posted leaves nothing behind.
    auto added = HerdRow::create(h.db, fy);
    added.applyType(kTypeA);
    added.set("stan_na_pocz", "4");
    added.cancel();
    EXPECT_EQ(h.herdRowCount(), 0);
    EXPECT_EQ(added.get(F::StanNaPocz), std::nullopt);
    EXPECT_FALSE(added.post().written);
    EXPECT_EQ(h.herdRowCount(), 0);

    auto row = HerdRow::create(h.db, fy);
    row.applyType(kTypeA);
    row.set("stan_na_pocz", "4");
    const auto id = row.post().id;
    row.applyType(kTypeB);
    row.set("stan_na_pocz", "40");
    row.cancel();
    EXPECT_FALSE(row.isModified());
    EXPECT_EQ(row.get(F::StanNaPocz), std::optional(4.0));
    EXPECT_EQ(row.get(F::IlMiesGrup), std::optional(12.0));
    EXPECT_EQ(row.type().id, kTypeA);
    EXPECT_EQ(h.stored(id, "stan_na_pocz"), std::optional(4.0));
    EXPECT_EQ(h.stored(id, "id_type_animal"), std::optional(static_cast<double>(kTypeA)));
}

TEST(HerdRow, TheRowsOfAFarmYearLoadInTypeOrder)
{
    HerdDb h;
    const auto fy = h.addClient(kYear, 0);
    const auto other = h.addClient(kYear, 0);
    h.setType(kTypeA, {.coefDJP = 1, .timeP = 12});
    h.setType(kTypeB, {.coefDJP = 1, .timeP = 12});
    const std::vector<std::pair<app::FarmYear, std::int64_t>> added = {
        {fy, kTypeB}, {fy, kTypeA}, {other, kTypeA}, {fy, kTypeB}};
    for (const auto& [farm, type] : added) {
        auto row = HerdRow::create(h.db, farm);
        row.applyType(type);
        row.post();
    }
    h.db.exec("INSERT INTO t_obrot_stada (id_info, id_year, id_type_animal) VALUES (?1, ?2, ?3)", fy.clientId,
              fy.yearId + 1, kTypeA);
    const auto rows = HerdRow::loadAll(h.db, fy);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].type().id, kTypeA);
    EXPECT_EQ(rows[1].type().id, kTypeB);
    EXPECT_EQ(rows[2].type().id, kTypeB);
    EXPECT_LT(*rows[1].id(), *rows[2].id());
    for (const auto& r : rows)
        EXPECT_EQ(r.farmYear(), fy);
}

TEST(HerdRow, TheAverageStockCellWarnsWhenTheSplitDoesNotAddUp)
{
    HerdDb h;
    const auto fy = h.addClient(kYear, 0);
    h.setType(kTypeA, {.coefDJP = 1, .timeP = 12});
    auto row = HerdRow::create(h.db, fy);
    row.applyType(kTypeA);
    row.set("stan_na_pocz", "3");
    row.set("pr_z_ur", "1"); // average stock 3.5
    EXPECT_TRUE(herdCellStyle(row, F::StanSr).bold);
    row.set("gl_ob_col_sr", "2,5");
    row.set("so_col_sr", "1");
    EXPECT_EQ(herdCellStyle(row, F::StanSr), HerdCellStyle{});
    EXPECT_EQ(herdCellStyle(row, F::PlObColSr).text, std::optional<std::string>("0,00"));
    row.set("bz_col_sr", "0,01");
    EXPECT_EQ(herdCellStyle(row, F::StanSr).textColour, std::optional(kCellWarningColour));
}

TEST(HerdRow, AdultBreedingTypesKeptAllYearComeWithTwelveMonthsOnTheShippedData)
{
    // Bulls, goats, small horses, adult donkeys, llamas and alpacas have an open age class: the
    // shipped set gives them 12 months in the group, as cows, sows, ewes and boars have. Fatteners
    // and laying hens have no sourced months and stay empty.
    HerdDb h;
    const auto fy = h.addClient(kYear, 0);
    struct Case {
        std::int64_t type;
        std::optional<double> months;
    };
    const Case cases[] = {{1, 12.0}, {103, 12.0}, {11, 12.0}, {12, 12.0}, {30, 12.0}, {76, 12.0}, {123, 12.0},
                          {128, 12.0}, {16, 12.0}, {19, std::nullopt}, {39, std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        auto row = HerdRow::create(h.db, fy);
        row.applyType(c.type);
        EXPECT_EQ(row.get(F::IlMiesGrup), c.months);
    }
    // 10 bulls all year: an average stock of 10.
    auto row = HerdRow::create(h.db, fy);
    row.applyType(1);
    row.set(F::StanNaPocz, 10);
    EXPECT_DOUBLE_EQ(row.number(F::StanSr), 10);
}
