// The farm's mineral and natural fertilizers as their dialogs edit them.

#include "plan/farm_fertilizers.h"
#include "plan/plan_messages.h"
#include "test_plan_support.h"

#include <gtest/gtest.h>

#include <deque>

using namespace zentrix;
using namespace zentrix::testing;
using plan::PlanError;

namespace {

struct FarmFertilizers : PlanTest {};

plan::Question answer(bool yes, std::vector<std::string>* asked = nullptr)
{
    return [yes, asked](std::string_view q) {
        if (asked)
            asked->emplace_back(q);
        return yes;
    };
}

} // namespace

TEST_F(FarmFertilizers, AMineralFertilizerFromTheCatalogueTakesItsContents)
{
    const auto entry = plan::mineralCatalogue(db).at(0);
    auto row = plan::MineralFertilizerRow::create(db, fy);
    row.set("Name", entry.name);
    EXPECT_EQ(row.values().n, entry.n);
    EXPECT_EQ(row.values().k20, entry.k20);
    row.set("N", "12,5"); // typed over the copy
    row.set("col", "800");
    row.set("data_buy", "05/03/2024");
    std::vector<std::string> asked;
    const auto id = row.save(answer(true, &asked));
    EXPECT_TRUE(asked.empty()); // the name is in the catalogue
    const auto saved = plan::MineralFertilizerRow::load(db, fy, id).values();
    EXPECT_EQ(saved.n, 12.5);
    EXPECT_EQ(saved.saldo, 800);
    EXPECT_EQ(saved.colInv, 0);
    EXPECT_EQ(saved.procSaldo, 0);
    EXPECT_EQ(saved.dataBuy, "05.03.2024");
    // Clearing the name clears the contents.
    row.set("Name", "");
    EXPECT_FALSE(row.values().n);
}

TEST_F(FarmFertilizers, ANameMissingFromTheCatalogueIsAddedOnlyOnYes)
{
    for (bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        const std::string name = yes ? "Nowy nawóz B" : "Nowy nawóz A";
        auto row = plan::MineralFertilizerRow::create(db, fy);
        row.set("Name", name);
        row.set("N", "20");
        std::vector<std::string> asked;
        row.save(answer(yes, &asked));
        EXPECT_EQ(asked, std::vector<std::string>{std::string(plan::kAddToCatalogueQuestion)});
        const auto entry = plan::mineralCatalogueEntry(db, name);
        EXPECT_EQ(entry.has_value(), yes);
        if (entry) {
            EXPECT_EQ(entry->n, 20);
        }
    }
}

TEST_F(FarmFertilizers, AMineralFertilizerInUseCannotBeDeleted)
{
    const auto used = addMineralFertilizer(db, fy, 34);
    const auto free = addMineralFertilizer(db, fy, 34);
    addMineralDose(db, addFullParcel(db, fy), used, 100);
    using R = plan::FertilizerDeleteResult;
    EXPECT_EQ(plan::deleteMineralFertilizer(db, fy, used, true), R::Refused);
    EXPECT_EQ(plan::deleteMineralFertilizer(db, fy, free, false), R::Cancelled);
    EXPECT_EQ(plan::deleteMineralFertilizer(db, fy, free, true), R::Deleted);
    EXPECT_EQ(plan::deleteMineralFertilizer(db, fy, free, true), R::NotFound);
    EXPECT_EQ(plan::loadMineralFertilizers(db, fy).size(), 1u);
}

TEST_F(FarmFertilizers, BalanceColours)
{
    struct Case {
        std::optional<double> saldo, proc;
        bool saldoWarning, procGood;
    };
    const Case cases[] = {
        {5, 95.0, false, true}, {0, 100.0, false, true}, {-10, 110.0, true, false},
        {10, 94.9, false, false}, {0, 105.0, false, true}, {100, std::nullopt, false, false},
    };
    for (const auto& c : cases) {
        const auto s = plan::balanceStyle(c.saldo, c.proc);
        EXPECT_EQ(s.saldoWarning, c.saldoWarning);
        EXPECT_EQ(s.procSaldoGood, c.procGood);
    }
}

TEST_F(FarmFertilizers, ANewNaturalFertilizerGetsAFreeNineIdentifier)
{
    // 9 followed by the draw; 912345 is taken in this farm-year (not in another), so it is drawn again.
    addNaturalFertilizer(db, fy, 912345, 10, 1, 3);
    addNaturalFertilizer(db, addClient(db, 10), 977, 10, 1, 3);
    auto draws = std::make_shared<std::deque<int>>(std::deque<int>{12345, 77});
    auto row = plan::NaturalFertilizerRow::create(db, fy, [draws] {
        const int v = draws->front();
        draws->pop_front();
        return v;
    });
    const auto entry = plan::naturalCatalogue(db).at(0);
    row.chooseCatalogue(entry.id);
    EXPECT_EQ(row.values().id, 977);
    EXPECT_EQ(row.values().name, entry.name);
    EXPECT_EQ(row.values().colAzotTn, entry.n);
    row.set("col_natural", "40");
    row.set("col_Azot_tn", "4,5");
    row.set("id_natural_fert", "12");
    row.set("id_term", "1");
    ASSERT_TRUE(row.canSave());
    std::vector<std::string> asked;
    const auto outcome = row.save(answer(true, &asked));
    EXPECT_TRUE(asked.empty()); // a new row asks nothing
    EXPECT_EQ(outcome.id, 977);
    auto st = db.prepare("SELECT J, W, col_azot, saldo, chk_add FROM t_list_natural WHERE id = 977 AND id_info = ?1");
    st.bind(1, fy.clientId);
    ASSERT_TRUE(st.step());
    EXPECT_DOUBLE_EQ(st.getDouble(0), 0.3); // manure (12) equivalents of row 1
    EXPECT_DOUBLE_EQ(st.getDouble(1), 0.3);
    EXPECT_DOUBLE_EQ(st.getDouble(2), 180);
    EXPECT_DOUBLE_EQ(st.getDouble(3), 40);
    EXPECT_EQ(st.getInt(4), 1);
}

TEST_F(FarmFertilizers, ReChoosingTheCatalogueEntryKeepsTheIdentifierAndOffersTheRegister)
{
    addNaturalFertilizer(db, fy, 11003, 100, 5, 3);
    db.exec("UPDATE t_list_natural SET id_type = 1, id_natural_fert = 14, id_term = 1 WHERE id = 11003");
    const auto parcel = addFullParcel(db, fy);
    addNaturalDose(db, parcel, 11003, 10, 1);
    auto row = plan::NaturalFertilizerRow::load(db, fy, 11003);
    row.chooseCatalogue(plan::naturalCatalogue(db).at(1).id);
    row.set("col_Azot_tn", "6");
    EXPECT_EQ(row.values().id, 11003);
    std::vector<std::string> asked;
    const auto outcome = row.save(answer(true, &asked));
    EXPECT_EQ(asked, std::vector<std::string>{std::string(plan::kNaturalChangedQuestion)});
    EXPECT_TRUE(outcome.registerRecalculated);
    // The application still points at the entry, and the register now uses its new content.
    EXPECT_DOUBLE_EQ(*parcelValue(db, parcel, plan::ParcelField::DawNnNAll), 60);
    EXPECT_DOUBLE_EQ(*db.scalar<double>("SELECT col_inv FROM t_list_natural WHERE id = 11003"), 20);
}
