// Bringing every client up to date while the coefficient set changes under the run: each
// farm-year ends either computed with the set it was computed with and current, or out of date,
// never looking current with an older set.

#include "test_farm_support.h"

#include "catalogues/coefficient_set.h"
#include "plan/figures_state.h"
#include "plan/recalc_all.h"

#include <gtest/gtest.h>

using namespace zentrix;
using namespace zentrix::testing;

TEST(RecalcAll, ASetLoadedDuringTheRunLeavesNoFarmYearCurrentWithTheOlderSet)
{
    TempDir dir;
    auto db = openShippedCopy(dir);
    catalogues::ensureSetTables(db);
    plan::ensureFiguresState(db);
    std::vector<app::FarmYear> farms;
    for (int i = 0; i < 3; ++i) {
        farms.push_back(addClient(db, 10));
        db.exec("INSERT INTO t_obrot_stada (id_info, id_year, id_type_animal, stan_na_pocz, Il_mies_grup, "
                "gl_ob_col_sr) VALUES (?1, 10, 3, 10, 12, 10)",
                farms.back().clientId);
    }
    const auto before = plan::currentSetStamp(db);

    // Between the first and the second client another program stores a newer set.
    const auto clients = plan::recalcAllClients(db, [&](int done, int, const std::string&) {
        if (done != 1)
            return;
        auto other = store::Database::open(dir / "db.db", kKey);
        auto set = catalogues::parseSetText(std::string(catalogues::kSetHeader) +
                                            "\nzestaw,,Nowszy,,,\nrocznik,,2026,,,\n"
                                            "t_type_animal,3,Krowy mleczne,gl_ob_zaw,5,Ośrodek\n");
        catalogues::applyImport(other, catalogues::planImport(other, set));
    });
    ASSERT_EQ(clients.size(), 3u);
    const auto after = plan::currentSetStamp(db);
    ASSERT_NE(after, before);
    EXPECT_EQ(after.name, "Nowszy");

    const auto first = plan::figuresState(db, farms[0]);
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->current()) << "computed with the older set, then marked by the newer one";
    EXPECT_EQ(first->set, before);
    for (int i = 1; i < 3; ++i) {
        const auto s = plan::figuresState(db, farms[i]);
        ASSERT_TRUE(s);
        EXPECT_TRUE(s->current()) << i;
        EXPECT_EQ(s->set, after) << i;
    }
}
