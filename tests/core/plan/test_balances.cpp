// Balances of the farm's fertilizer lists and the catalogue contents of its natural fertilizers.

#include "plan/balances.h"
#include "test_farm_support.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

using namespace zentrix;
using namespace zentrix::testing;
using store::Database;

namespace {

void addNatural(Database& db, app::FarmYear fy, std::int64_t id, std::optional<double> quantity)
{
    db.exec("INSERT INTO t_list_natural (id, id_info, id_year, name, col_natural) VALUES (?3, ?1, ?2, 'n', ?4)",
            fy.clientId, fy.yearId, id, quantity);
}

struct Balance {
    std::optional<double> used, sold, saldo, proc;
};

Balance natural(Database& db, app::FarmYear fy, std::int64_t id)
{
    auto st = db.prepare("SELECT col_inv, col_p, saldo, Proc_saldo FROM t_list_natural "
                         "WHERE id = ?3 AND id_info = ?1 AND id_year = ?2");
    st.bindAll(fy.clientId, fy.yearId, id);
    EXPECT_TRUE(st.step());
    return {st.getOptDouble(0), st.getOptDouble(1), st.getOptDouble(2), st.getOptDouble(3)};
}

struct Balances : FarmYearTest {};

} // namespace

TEST_F(Balances, NaturalBalanceCountsTheFarmYearsApplicationsAndContracts)
{
    // 100 t; spread 30 t/ha on 2 ha and 10 t/ha on 1.5 ha (75 t).
    struct Case {
        double sold, saldo, proc;
    };
    const Case cases[] = {{20, 5, 95.0}, {25, 0, 100.0}, {35, -10, 110.0}};
    std::int64_t id = 900;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sold);
        ++id;
        addNatural(db, fy, id, 100);
        addNaturalDose(db, addParcel(db, fy, 2.0), id, 30, 1);
        addNaturalDose(db, addParcel(db, fy, 1.5), id, 10, 1);
        addContractLine(db, fy, id, c.sold);
        plan::recalcNn(db, fy, id);

        const auto b = natural(db, fy, id);
        EXPECT_DOUBLE_EQ(*b.used, 75);
        EXPECT_DOUBLE_EQ(*b.sold, c.sold);
        EXPECT_DOUBLE_EQ(*b.saldo, c.saldo);
        EXPECT_DOUBLE_EQ(*b.proc, c.proc);
    }
}

TEST_F(Balances, OtherFarmYearsWithTheSameIdentifierNeitherCountNorChange)
{
    const auto otherYear = app::FarmYear{fy.clientId, 9};
    const auto otherFarm = addClient(db, 10);
    for (const auto& f : {fy, otherYear, otherFarm})
        addNatural(db, f, 11001, 50);
    addNaturalDose(db, addParcel(db, fy, 1.0), 11001, 10, 1);
    addNaturalDose(db, addParcel(db, otherYear, 1.0), 11001, 7, 1);
    addNaturalDose(db, addParcel(db, otherFarm, 1.0), 11001, 5, 1);
    addContractLine(db, otherFarm, 11001, 4);
    plan::recalcNn(db, fy, 11001);

    const auto mine = natural(db, fy, 11001);
    EXPECT_DOUBLE_EQ(*mine.used, 10);
    EXPECT_DOUBLE_EQ(*mine.sold, 0);
    EXPECT_DOUBLE_EQ(*mine.saldo, 40);
    for (const auto& f : {otherYear, otherFarm}) {
        const auto theirs = natural(db, f, 11001);
        EXPECT_FALSE(theirs.used);
        EXPECT_FALSE(theirs.saldo);
    }
}

TEST_F(Balances, EachApplicationIsRoundedBeforeSumming)
{
    // 0.1234 t/ha × 2 ha = 0.2468 → 0.25, three times: 0.75 (the unrounded sum would give 0.74).
    addNatural(db, fy, 905, 1);
    const auto parcel = addParcel(db, fy, 2.0);
    for (int i = 0; i < 3; ++i)
        addNaturalDose(db, parcel, 905, 0.1234, 1);
    plan::recalcNn(db, fy, 905);
    const auto b = natural(db, fy, 905);
    EXPECT_DOUBLE_EQ(*b.used, 0.75);
    EXPECT_DOUBLE_EQ(*b.saldo, 0.25);
    EXPECT_DOUBLE_EQ(*b.proc, 75.0);
}

TEST_F(Balances, DeletingTheLastApplicationGivesTheQuantityBack)
{
    addNatural(db, fy, 906, 12);
    const auto application = addNaturalDose(db, addParcel(db, fy, 1.0), 906, 4, 1);
    plan::recalcNn(db, fy, 906);
    EXPECT_DOUBLE_EQ(*natural(db, fy, 906).saldo, 8);

    db.exec("DELETE FROM t_plan_nawozovy_natural_detail WHERE id = ?1", application);
    plan::recalcNn(db, fy, 906);
    const auto b = natural(db, fy, 906);
    EXPECT_DOUBLE_EQ(*b.used, 0);
    EXPECT_DOUBLE_EQ(*b.saldo, 12);
    EXPECT_DOUBLE_EQ(*b.proc, 0);
}

TEST_F(Balances, UpdateSaldoNnCoversEveryEntryOfTheFarmYear)
{
    struct Case {
        std::int64_t id;
        std::optional<double> quantity, used, sold;
        std::optional<double> saldo, proc;
    };
    const Case cases[] = {
        {901, 0, 2, 1, -3, std::nullopt},                  // no quantity: no share
        {902, 3, 1, 0, 2, 33.3},                           // one decimal
        {903, 8, std::nullopt, std::nullopt, 8, 0},        // never balanced yet: nothing used
        {904, std::nullopt, 1, 0, std::nullopt, std::nullopt}, // generated, amount "brak danych": no balance
        {905, std::nullopt, 1, 0, -1, std::nullopt},       // typed by hand with no amount: counts as 0
    };
    for (const auto& c : cases) {
        addNatural(db, fy, c.id, c.quantity);
        db.exec("UPDATE t_list_natural SET col_inv = ?2, col_p = ?3 WHERE id = ?1", c.id, c.used, c.sold);
    }
    db.exec("UPDATE t_list_natural SET chk_add = 1 WHERE id = 905");
    const auto other = addClient(db, 10);
    addNatural(db, other, 901, 5);
    plan::updateSaldoNn(db, fy);

    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const auto b = natural(db, fy, c.id);
        EXPECT_EQ(b.saldo, c.saldo);
        EXPECT_EQ(b.proc, c.proc);
    }
    EXPECT_FALSE(natural(db, other, 901).saldo) << "another farm's entry is not touched";
}

TEST_F(Balances, UpdateHElNnCopiesTheCatalogueContentsOfSeparateItemsOnly)
{
    db.exec("INSERT OR REPLACE INTO t_list_natural_sprav (id, name, P, K2O, MgO, Ca) VALUES (11001, 'x', 2.456, 6.5, 1.5, NULL)");
    const auto other = addClient(db, 10);
    for (const std::int64_t id : {11001, 20003, 2200, 912})
        for (const auto& f : {fy, other})
            db.exec("INSERT INTO t_list_natural (id, id_info, id_year, name, col_P2O5, col_K2O, col_Mg, col_CaO) "
                    "VALUES (?3, ?1, ?2, 'n', 9, 9, 9, 9)",
                    f.clientId, f.yearId, id);
    for (const std::int64_t id : {11001, 20003, 2200, 912})
        plan::updateHElNn(db, fy, id);

    const auto contents = [&](app::FarmYear f, std::int64_t id) {
        auto st = db.prepare("SELECT col_P2O5, col_K2O, col_Mg, col_CaO FROM t_list_natural "
                             "WHERE id = ?3 AND id_info = ?1 AND id_year = ?2");
        st.bindAll(f.clientId, f.yearId, id);
        st.step();
        return std::vector<double>{st.getDouble(0), st.getDouble(1), st.getDouble(2), st.getDouble(3)};
    };
    EXPECT_EQ(contents(fy, 11001), (std::vector<double>{2.46, 6.5, 1.5, 0}));
    EXPECT_EQ(contents(fy, 20003), (std::vector<double>{9, 9, 9, 9})) << "mixed: averaged elsewhere";
    EXPECT_EQ(contents(fy, 2200), (std::vector<double>{9, 9, 9, 9})) << "mixed: averaged elsewhere";
    EXPECT_EQ(contents(fy, 912), (std::vector<double>{9, 9, 9, 9})) << "no catalogue row";
    EXPECT_EQ(contents(other, 11001), (std::vector<double>{9, 9, 9, 9})) << "another farm";
}

TEST_F(Balances, MineralBalanceCountsTheFarmYearsApplications)
{
    const auto other = addClient(db, 10);
    db.exec("INSERT INTO t_list_mineral_nitr_fert (Name, col, id_info, id_year) VALUES ('Saletra', 500, ?1, ?2)",
            fy.clientId, fy.yearId);
    const auto id = db.lastInsertRowId();
    db.exec("INSERT INTO t_list_mineral_nitr_fert (Name, col, id_info, id_year) VALUES ('Pusty', 0, ?1, ?2)",
            fy.clientId, fy.yearId);
    const auto empty = db.lastInsertRowId();
    const auto mineral = [&](std::int64_t parcel, std::int64_t fert, double dose) {
        db.exec("INSERT INTO t_plan_nawozovy_mineral_detail (id_plan_nawozovy, id_naw_mineral, col_naw_mineral_tn_ga) "
                "VALUES (?1, ?2, ?3)",
                parcel, fert, dose);
    };
    mineral(addParcel(db, fy, 2.0), id, 150);    // 300 kg
    mineral(addParcel(db, fy, 0.5), id, 50);     // 25 kg
    mineral(addParcel(db, other, 1.0), id, 100); // another farm's parcel
    plan::recalcNm(db, fy, id);
    plan::recalcNm(db, fy, empty);

    auto st = db.prepare("SELECT col_inv, saldo, Proc_saldo FROM t_list_mineral_nitr_fert WHERE id = ?1");
    st.bindAll(id);
    ASSERT_TRUE(st.step());
    EXPECT_DOUBLE_EQ(st.getDouble(0), 325);
    EXPECT_DOUBLE_EQ(st.getDouble(1), 175);
    EXPECT_DOUBLE_EQ(st.getDouble(2), 65);
    EXPECT_FALSE(db.scalar<double>("SELECT Proc_saldo FROM t_list_mineral_nitr_fert WHERE id = ?1", empty));
    EXPECT_EQ(db.scalar<double>("SELECT saldo FROM t_list_mineral_nitr_fert WHERE id = ?1", empty), 0.0);
}
