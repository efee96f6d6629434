// Stored herd rows beyond one edit: the copy of the previous year, deleting, the drop of the
// average stock, and the client's current farm-year.

#include "herd/herd_messages.h"
#include "herd/herd_store.h"
#include "test_herd_support.h"

#include <gtest/gtest.h>

using namespace zentrix;
using namespace zentrix::herd;
using namespace zentrix::testing;
using F = HerdField;

namespace {

constexpr std::int64_t kTypeA = 3;
constexpr std::int64_t kTypeB = 31;
// Shipped farming years: id 10 is "2024", id 9 "2023", id 1 "2015" (the first).
constexpr std::int64_t kYear2024 = 10;
constexpr std::int64_t kYear2023 = 9;
constexpr std::int64_t kYear2015 = 1;

// Creates a row of the given type for the farm-year, sets its start stock and births, posts it and
// returns the stored id. With no outflow the end stock is start plus births, so start 10 with
// births 2 ends at 12, as the copy test's notes rely on.
std::int64_t addRow(HerdDb& h, const app::FarmYear& fy, std::int64_t type, int start, int births)
{
    auto row = HerdRow::create(h.db, fy);
    row.applyType(type);
    row.set(F::StanNaPocz, start);
    row.set(F::PrZUr, births);
    return row.post().id;
}

} // namespace

TEST(HerdStore, CopyFromThePreviousYearStartsFromTheOldEndStock)
{
    HerdDb h;
    // Type A's 12 months of time_p become the months of its copied row, because that row never
    // sets its own months.
    h.setType(kTypeA, {.coefDJP = 1, .timeP = 12, .glProd = 1.0, .glZaw = 4.0});
    h.setType(kTypeB, {.coefDJP = 1, .timeP = 6});
    const auto previous = h.addClient(kYear2023, 0);
    const app::FarmYear current{previous.clientId, kYear2024};
    // A second client in the same previous year; its row of 99 head must not reach the current
    // farm-year, so only two rows are expected below.
    const auto stranger = h.addClient(kYear2023, 0);
    addRow(h, previous, kTypeA, 10, 2); // end 12
    {
        auto row = HerdRow::load(h.db, addRow(h, previous, kTypeB, 5, 0)); // end 5
        // The row's own 7.5 months replace type B's 6 and are carried over. The deep-litter head
        // of 3.0 is not carried over.
        row.set(F::IlMiesGrup, 7.5);
        row.set(F::GlObColSr, 3.0);
        row.post();
    }
    addRow(h, stranger, kTypeA, 99, 0);

    const auto result = copyFromPreviousYear(h.db, current);
    EXPECT_EQ(result.outcome, CopyOutcome::Copied);
    // Two rows: both of this client's previous rows, and none of the other client's.
    EXPECT_EQ(result.change.rows, 2);
    // Writing rows marks the storage sizing as out of date.
    EXPECT_TRUE(result.change.storageSizingOutOfDate);

    const auto rows = HerdRow::loadAll(h.db, current);
    ASSERT_EQ(rows.size(), 2u);
    // The test expects loadAll to return the rows in the previous year's order, so type A comes
    // first.
    EXPECT_EQ(rows[0].type().id, kTypeA);
    // The new start stock is the old end stock: 10 + 2 = 12.
    EXPECT_EQ(rows[0].get(F::StanNaPocz), std::optional(12.0));
    EXPECT_EQ(rows[0].get(F::IlMiesGrup), std::optional(12.0));
    EXPECT_EQ(rows[1].type().id, kTypeB);
    EXPECT_EQ(rows[1].get(F::StanNaPocz), std::optional(5.0));
    // The months come from the previous row (7.5), not from type B's time_p (6).
    EXPECT_EQ(rows[1].get(F::IlMiesGrup), std::optional(7.5));
    for (const auto& r : rows) {
        EXPECT_EQ(r.farmYear(), current);
        // Nothing else is carried over: the derived values stay empty until the row is edited.
        for (auto f : {F::PrZUr, F::PrRazem, F::StanNaKon, F::Przelotow, F::StanSr, F::ColDJP, F::GlObColSr,
                       F::GlObProdOg})
            EXPECT_EQ(r.get(f), std::nullopt) << columnName(f);
    }
    // The copy adds rows. It does not move them out of the previous year.
    EXPECT_EQ(HerdRow::loadAll(h.db, previous).size(), 2u) << "the previous year keeps its rows";

    // Editing a copied row fills its derived values.
    auto edited = HerdRow::load(h.db, *rows[0].id());
    // Setting births recomputes the row. The end stock is 12 + 0 = 12, and the average over 12
    // months of a constant 12 head is 12.
    edited.set(F::PrZUr, 0);
    EXPECT_EQ(edited.get(F::StanNaKon), std::optional(12.0));
    EXPECT_EQ(edited.get(F::StanSr), std::optional(12.0));
}

TEST(HerdStore, CopyIsRefusedWhenTheYearAlreadyHasARow)
{
    HerdDb h;
    h.setType(kTypeA, {.coefDJP = 1, .timeP = 12});
    const auto previous = h.addClient(kYear2023, 0);
    const app::FarmYear current{previous.clientId, kYear2024};
    // These two previous rows would be copied if the current year were empty.
    addRow(h, previous, kTypeA, 10, 0);
    addRow(h, previous, kTypeA, 4, 0);
    const auto existing = addRow(h, current, kTypeA, 1, 0);

    const auto result = copyFromPreviousYear(h.db, current);
    EXPECT_EQ(result.outcome, CopyOutcome::Refused);
    // When the copy is refused, nothing is written, so the row count is 0 and the sizing flag
    // stays false.
    EXPECT_EQ(result.change.rows, 0);
    EXPECT_FALSE(result.change.storageSizingOutOfDate);
    const auto rows = HerdRow::loadAll(h.db, current);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id(), std::optional(existing));
    // The refusal text is fixed byte for byte, Polish diacritics included.
    EXPECT_EQ(kCopyPreviousYearRefusedText, "Ładowanie nie jest możliwe. W bieżącym roku sprawozdawczym są już wpisy.");
}

TEST(HerdStore, CopyStopsQuietlyWithoutAPreviousYear)
{
    HerdDb h;
    h.setType(kTypeA, {.coefDJP = 1, .timeP = 12});
    // The first shipped year has no year before it.
    const auto first = h.addClient(kYear2015, 0);
    // Year id 1 has no predecessor, so this is reported as an outcome and not raised as an error.
    EXPECT_EQ(copyFromPreviousYear(h.db, first).outcome, CopyOutcome::NoPreviousYear);

    // A previous year without rows of this farm copies nothing.
    const auto empty = h.addClient(kYear2024, 0);
    const auto result = copyFromPreviousYear(h.db, empty);
    EXPECT_EQ(result.outcome, CopyOutcome::Copied);
    EXPECT_EQ(result.change.rows, 0);
    EXPECT_FALSE(result.change.storageSizingOutOfDate);

    // A year the year table does not know.
    EXPECT_EQ(copyFromPreviousYear(h.db, {empty.clientId, 999}).outcome, CopyOutcome::NoPreviousYear);
    // None of the three calls wrote a herd row.
    EXPECT_EQ(h.herdRowCount(), 0);
}

TEST(HerdStore, DeleteRemovesOnlyTheRowOfTheFarmYear)
{
    HerdDb h;
    h.setType(kTypeA, {.coefDJP = 1, .timeP = 12});
    const auto fy = h.addClient(kYear2024, 0);
    const auto other = h.addClient(kYear2024, 0);
    const auto keep = addRow(h, fy, kTypeA, 1, 0);
    const auto gone = addRow(h, fy, kTypeA, 2, 0);
    const auto foreign = addRow(h, other, kTypeA, 3, 0);

    // One deleted row counts as a change and marks the storage sizing out of date.
    const auto change = deleteHerdRow(h.db, fy, gone);
    EXPECT_EQ(change.rows, 1);
    EXPECT_TRUE(change.storageSizingOutOfDate);
    // Loading the deleted id now throws HerdError.
    EXPECT_THROW(HerdRow::load(h.db, gone), HerdError);

    try {
        // The row exists, but it belongs to another client in the same year. The delete is scoped
        // to the farm-year, so it reports UnknownRow and leaves the row alone.
        deleteHerdRow(h.db, fy, foreign);
        ADD_FAILURE() << "a row of another farm deleted";
    } catch (const HerdError& e) {
        EXPECT_EQ(e.kind(), HerdError::Kind::UnknownRow);
    }
    // A second delete of the same id also throws.
    EXPECT_THROW(deleteHerdRow(h.db, fy, gone), HerdError) << "deleted twice";
    // Only the other two rows remain: keep and foreign.
    EXPECT_EQ(h.herdRowCount(), 2);
    EXPECT_EQ(HerdRow::load(h.db, keep).get(F::StanNaPocz), std::optional(1.0));
    EXPECT_EQ(HerdRow::load(h.db, foreign).get(F::StanNaPocz), std::optional(3.0));
    EXPECT_EQ(kDeleteHerdRowQuestion, "Czy na pewno chcesz usunąć informacje?");
}

TEST(HerdStore, DroppingTheAverageStockSetsAnAllowedSystemAndPostsTheRow)
{
    HerdDb h;
    const auto fy = h.addClient(kYear2024, 0);
    // gC marks whether deep litter is allowed for the type: 1 for type A and 0 for type B.
    h.setType(kTypeA, {.coefDJP = 1, .timeP = 12, .glProd = 1.115, .glZaw = 4.1, .gC = 1});
    h.setType(kTypeB, {.coefDJP = 1, .timeP = 12, .glProd = 1.115, .glZaw = 4.1, .gC = 0});

    // A type without deep litter: nothing changes, nothing is stored.
    const auto idB = addRow(h, fy, kTypeB, 3, 0);
    auto rowB = HerdRow::load(h.db, idB);
    // The value dragged out of the stan_sr cell is the row's average stock: 3 head with no births
    // over 12 months gives 3.0.
    const auto valueB = stockDragValue("stan_sr", 9, 1, rowB.get(F::StanSr));
    ASSERT_EQ(valueB, std::optional(3.0));
    // For a type with gC 0 the drop is refused: it returns nullopt, leaves the row unmodified and
    // stores nothing.
    EXPECT_EQ(dropAverageStock(rowB, "gl_ob_col_sr", 10, 1, *valueB), std::nullopt);
    EXPECT_FALSE(rowB.isModified());
    EXPECT_EQ(h.stored(idB, "gl_ob_col_sr"), std::nullopt);

    // A type with deep litter: the head is set, its production computed and the row stored.
    const auto idA = addRow(h, fy, kTypeA, 3, 0);
    auto rowA = HerdRow::load(h.db, idA);
    // A drop onto stan_sr is rejected, since only housing-system columns accept the average stock.
    EXPECT_EQ(dropAverageStock(rowA, "stan_sr", 9, 1, 3.0), std::nullopt) << "not a housing system";
    // With 0 in the position where the other calls pass 10, the drop is refused as not a data
    // cell.
    EXPECT_EQ(dropAverageStock(rowA, "gl_ob_col_sr", 0, 1, 3.0), std::nullopt) << "not a data cell";
    const auto posted = dropAverageStock(rowA, "gl_ob_col_sr", 10, 1, 3.0);
    ASSERT_TRUE(posted);
    EXPECT_TRUE(posted->written);
    EXPECT_TRUE(posted->storageSizingOutOfDate);
    // The drop posts the row itself, so no unsaved edits remain.
    EXPECT_FALSE(rowA.isModified());
    EXPECT_EQ(h.stored(idA, "gl_ob_col_sr"), std::optional(3.0));
    // Production is 3 × 1.115 = 3.345, which is stored rounded to two decimals as 3.35.
    EXPECT_EQ(h.stored(idA, "gl_ob_prod_og"), std::optional(3.35));
    // Nitrogen is computed from the rounded production: 3.35 × 4.1 = 13.735, stored as 13.74.
    // Using the unrounded 3.345 would give 13.71.
    EXPECT_EQ(h.stored(idA, "gl_ob_og_v_naw"), std::optional(13.74));
}

TEST(HerdStore, TheCurrentFarmYearIsTheClientsYear)
{
    HerdDb h;
    const auto fy = h.addClient(kYear2023, 0);
    // The current farm-year is read from the client's id_year in t_info.
    EXPECT_EQ(currentFarmYear(h.db, fy.clientId), fy);
    h.db.exec("UPDATE t_info SET id_year = ?1 WHERE id = ?2", kYear2024, fy.clientId);
    // Changing the column changes the result on the very next call, so nothing is cached between
    // calls.
    EXPECT_EQ(currentFarmYear(h.db, fy.clientId), (app::FarmYear{fy.clientId, kYear2024}));

    // A NULL year and an unknown client are reported as two distinct HerdError kinds.
    h.db.exec("UPDATE t_info SET id_year = NULL WHERE id = ?1", fy.clientId);
    try {
        currentFarmYear(h.db, fy.clientId);
        ADD_FAILURE() << "a client without a year";
    } catch (const HerdError& e) {
        EXPECT_EQ(e.kind(), HerdError::Kind::NoCurrentYear);
    }
    try {
        currentFarmYear(h.db, 999999);
        ADD_FAILURE() << "no such client";
    } catch (const HerdError& e) {
        EXPECT_EQ(e.kind(), HerdError::Kind::UnknownClient);
    }
}

// 21 dairy cows whose type lacked the litterless coefficients and the livestock-unit factor, a
// second row that was complete, and a row of another farm-year that must not move.
TEST(HerdStore, RecalculationUsesTheFilledCoefficientsForEveryRowOfTheFarmYear)
{
    HerdDb h;
    const auto fy = h.addClient(kYear2024, 0);
    const auto other = h.addClient(kYear2024, 0);
    // Type A has only its months. It has no livestock-unit factor and no litterless coefficients.
    h.setType(kTypeA, {.timeP = 12});
    // Type B is complete, so the heifers get 4 × 2.0 = 8 of production and 4 × 0.5 = 2 DJP as soon
    // as they are posted.
    h.setType(kTypeB, {.coefDJP = 0.5, .timeP = 12, .glProd = 2.0, .glZaw = 4.0});
    auto cows = HerdRow::create(h.db, fy);
    cows.applyType(kTypeA);
    cows.set(F::StanNaPocz, 21);
    // The cows are kept in the litterless system, whose coefficients type A still lacks.
    cows.set(F::BzColSr, 21.0);
    const auto cowsId = cows.post().id;
    auto heifers = HerdRow::create(h.db, fy);
    heifers.applyType(kTypeB);
    heifers.set(F::StanNaPocz, 4);
    heifers.set(F::GlObColSr, 4.0);
    const auto heifersId = heifers.post().id;
    auto elsewhere = HerdRow::create(h.db, other);
    elsewhere.applyType(kTypeA);
    elsewhere.set(F::BzColSr, 3.0);
    const auto elsewhereId = elsewhere.post().id;
    EXPECT_EQ(h.stored(cowsId, "bz_prod_og"), std::nullopt);
    EXPECT_EQ(h.stored(cowsId, "col_DJP"), std::nullopt);

    // Nothing filled yet: nothing changes, the row still waits.
    auto result = recalculateHerd(h.db, fy);
    // The count covers both rows of this farm-year and excludes the other client's row.
    EXPECT_EQ(result.rows, 2);
    // The heifers were already computed when posted, and the cows cannot be computed yet, so no
    // row changes.
    EXPECT_EQ(result.changed, 0);
    // The missing report counts the cows' row and names its type as the first one lacking
    // coefficients.
    EXPECT_EQ(result.missing.rows, 1);
    EXPECT_EQ(result.missing.firstTypeId, std::optional(kTypeA));
    // When no row changed, the sizing flag stays false.
    EXPECT_FALSE(result.storageSizingOutOfDate);

    h.setType(kTypeA, {.coefDJP = 1.0, .timeP = 12, .bzProd = 20.5, .bzZaw = 4.3});
    result = recalculateHerd(h.db, fy);
    EXPECT_EQ(result.rows, 2);
    // Only the cows change. The heifers' stored values already match.
    EXPECT_EQ(result.changed, 1);
    EXPECT_EQ(result.missing.rows, 0);
    EXPECT_TRUE(result.storageSizingOutOfDate);
    // 21 × 20.5 = 430.5 m3; 430.5 × 4.3 = 1851.15 kg N; mean 4.3; 21 DJP.
    EXPECT_EQ(h.stored(cowsId, "bz_prod_og"), std::optional(430.5));
    EXPECT_EQ(h.stored(cowsId, "bz_og_v_naw"), std::optional(1851.15));
    EXPECT_EQ(h.stored(cowsId, "bz_sr_zaw"), std::optional(4.3));
    EXPECT_EQ(h.stored(cowsId, "col_DJP"), std::optional(21.0));
    EXPECT_EQ(h.stored(heifersId, "gl_ob_prod_og"), std::optional(8.0));
    EXPECT_EQ(h.stored(heifersId, "col_DJP"), std::optional(2.0));
    EXPECT_EQ(h.stored(elsewhereId, "bz_prod_og"), std::nullopt) << "another farm-year is not touched";
}

TEST(HerdStore, RecalculationIsOneUnitAllRowsOrNone)
{
    HerdDb h;
    const auto fy = h.addClient(kYear2024, 0);
    h.setType(kTypeA, {.timeP = 12});
    h.setType(kTypeB, {.timeP = 12});
    const auto first = addRow(h, fy, kTypeA, 10, 0);
    const auto second = addRow(h, fy, kTypeB, 6, 0);
    // The coefficients are filled after posting, so each row has something to recompute.
    h.setType(kTypeA, {.coefDJP = 1.0, .timeP = 12});
    h.setType(kTypeB, {.coefDJP = 0.5, .timeP = 12});
    // Storing the second row fails after the first was stored.
    h.db.execScript("CREATE TEMP TRIGGER refuse_second BEFORE UPDATE ON t_obrot_stada WHEN NEW.id = " +
              std::to_string(second) + " BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // The failure on the second row propagates out of recalculateHerd as an exception.
    EXPECT_THROW(recalculateHerd(h.db, fy), std::exception);
    EXPECT_EQ(h.stored(first, "col_DJP"), std::nullopt) << "the first row went back with the failure";
    EXPECT_EQ(h.stored(second, "col_DJP"), std::nullopt);

    h.db.exec("DROP TRIGGER refuse_second");
    const auto result = recalculateHerd(h.db, fy);
    EXPECT_EQ(result.changed, 2);
    // 10 head × 1.0 = 10 DJP.
    EXPECT_EQ(h.stored(first, "col_DJP"), std::optional(10.0));
    // 6 head × 0.5 = 3 DJP.
    EXPECT_EQ(h.stored(second, "col_DJP"), std::optional(3.0));
}

TEST(HerdStore, RecalculationTakesTheTypesMonthsWhereTheRowHasNone)
{
    HerdDb h;
    const auto fy = h.addClient(kYear2024, 0);
    // Without time_p, the posted row gets no months and therefore no average stock.
    h.setType(kTypeA, {.coefDJP = 1.0});
    const auto id = addRow(h, fy, kTypeA, 8, 0);
    EXPECT_EQ(h.stored(id, "Il_mies_grup"), std::nullopt);
    EXPECT_EQ(h.stored(id, "stan_sr"), std::nullopt);
    h.setType(kTypeA, {.coefDJP = 1.0, .timeP = 12});
    // Recalculation fills the months from the type's time_p, then the average stock (8 head over
    // 12 months = 8) and the DJP (8 × 1.0 = 8).
    EXPECT_EQ(recalculateHerd(h.db, fy).changed, 1);
    EXPECT_EQ(h.stored(id, "Il_mies_grup"), std::optional(12.0));
    EXPECT_EQ(h.stored(id, "stan_sr"), std::optional(8.0));
    EXPECT_EQ(h.stored(id, "col_DJP"), std::optional(8.0));
}
