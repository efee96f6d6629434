// The farm's natural-fertilizer list as the page shows it: its order and the colours of its grid.

#include "herd/natural_list.h"
#include "../store/test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <vector>

using namespace zentrix;
using namespace zentrix::testing;

// naturalRowStyle turns an entry's purchased flag, saldo and percentage into a background, a saldo
// warning and a colour for the percentage.
TEST(NaturalListStyle, RowBackgroundSaldoWarningAndShareColour)
{
    struct Case {
        const char* label;
        bool purchased;
        std::optional<double> saldo, proc;
        std::optional<herd::Rgb> background;
        bool saldoWarning;
        herd::Rgb procColour;
    };
    // The cases pin down these rules. A bought row with saldo ≥ 0 gets the purchased background,
    // and an unbought row with saldo exactly 0 gets the used-up one. A negative saldo gets no
    // background and a warning. 95–105 % counts as good, both bounds included. A bought row above
    // 100 % is still good.
    const Case cases[] = {
        {"used up exactly: 10 t, 6 applied, 4 sold", false, 0, 100, herd::kUsedUpBackground, false, herd::kGoodColour},
        {"over-used: 7 applied", false, -1, 110, std::nullopt, true, herd::kWarningColour},
        {"bought in with some left", true, 2, 80, herd::kPurchasedBackground, false, herd::kWarningColour},
        {"bought in and used up", true, 0, 100, herd::kPurchasedBackground, false, herd::kGoodColour},
        {"bought in and over-used", true, -0.5, 101, std::nullopt, true, herd::kGoodColour},
        {"share at the lower bound", false, 3, 95, std::nullopt, false, herd::kGoodColour},
        {"share at the upper bound", false, 3, 105, std::nullopt, false, herd::kGoodColour},
        {"share just below", false, 3, 94.9, std::nullopt, false, herd::kWarningColour},
        {"no share counts as 0", false, 0, std::nullopt, herd::kUsedUpBackground, false, herd::kWarningColour},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A new entry per case, so only the three fields set here differ from the defaults.
        herd::NaturalEntry e;
        e.purchased = c.purchased;
        e.saldo = c.saldo;
        e.procSaldo = c.proc;
        const auto style = herd::naturalRowStyle(e);
        EXPECT_EQ(style.background, c.background);
        EXPECT_EQ(style.saldoWarning, c.saldoWarning);
        EXPECT_EQ(style.procSaldoColour, c.procColour);
    }
    // The palette is fixed as exact RGB triples.
    EXPECT_EQ(herd::kPurchasedBackground, (herd::Rgb{228, 255, 223}));
    EXPECT_EQ(herd::kUsedUpBackground, (herd::Rgb{253, 245, 221}));
    EXPECT_EQ(herd::kWarningColour, (herd::Rgb{255, 99, 71}));
    EXPECT_EQ(herd::kGoodColour, (herd::Rgb{43, 110, 21}));
}

TEST(NaturalList, TheFarmYearsEntriesInOrderOfTheirSource)
{
    TempDir dir;
    auto db = openShippedCopy(dir);
    db.exec("INSERT INTO t_info (name_firm, id_year) VALUES ('a', 10)");
    const app::FarmYear fy{db.lastInsertRowId(), 10};
    db.exec("INSERT INTO t_info (name_firm, id_year) VALUES ('b', 10)");
    const app::FarmYear other{db.lastInsertRowId(), 10};
    // Inserts one list row for a farm-year with the given id and fertilizer kind.
    const auto add = [&](app::FarmYear f, std::int64_t id, int fert) {
        db.exec("INSERT INTO t_list_natural (id, id_info, id_year, name, id_natural_fert) VALUES (?3, ?1, ?2, 'n', ?4)",
                f.clientId, f.yearId, id, fert);
    };
    add(fy, 14001, 14);
    add(other, 11002, 11);
    add(fy, 11001, 11);
    add(fy, 40001, 0);
    add(fy, 912, 11);
    // A row of the same farm in year 9, which must not appear in year 10's list.
    add(app::FarmYear{fy.clientId, 9}, 40002, 0);

    std::vector<std::int64_t> ids;
    for (const auto& e : herd::loadNaturalList(db, fy))
        ids.push_back(e.id);
    // The fixed row (kind 0) comes first, then kind 11 with 11001 ahead of 912, then kind 14; the
    // other farm's and other year's rows are excluded.
    EXPECT_EQ(ids, (std::vector<std::int64_t>{40001, 11001, 912, 14001}));
    // The lookup is scoped to the farm-year, so the same id finds nothing from another farm.
    EXPECT_FALSE(herd::findNaturalEntryById(db, fy, 11002)) << "another farm's entry";
    EXPECT_EQ(herd::findNaturalEntryById(db, other, 11002)->id, 11002);
}

TEST(NaturalList, AContentTheCatalogueLacksIsUnknownNotZero)
{
    // Catalogue 14001 (slurry) has no P, K2O, MgO or Ca; 11001 has all four. A generated entry
    // holds 0 where the catalogue has nothing; a value typed over it is a figure again.
    TempDir dir;
    auto db = openShippedCopy(dir);
    db.exec("INSERT INTO t_info (name_firm, id_year) VALUES ('a', 10)");
    const app::FarmYear fy{db.lastInsertRowId(), 10};
    // Checks the shipped catalogue's premise: 14001 lacks P and 11001 has it.
    ASSERT_FALSE(db.scalar<double>("SELECT P FROM t_list_natural_sprav WHERE id = 14001"));
    ASSERT_TRUE(db.scalar<double>("SELECT P FROM t_list_natural_sprav WHERE id = 11001"));
    struct Case {
        std::int64_t id;
        double p2o5;
        // One flag each for P2O5, K2O, Mg and CaO, in that order.
        std::array<bool, 4> unknown;
    };
    const Case cases[] = {
        {14001, 0, {true, true, true, true}},
        {11001, 0, {false, false, false, false}}, // a real 0 from a catalogue that has the value
        {912, 0, {false, false, false, false}},   // bought in, no catalogue row
    };
    // Every row stores 0 in all four contents, so only the catalogue decides which are unknown.
    for (const auto& c : cases)
        db.exec("INSERT INTO t_list_natural (id, id_info, id_year, name, col_P2O5, col_K2O, col_Mg, col_CaO) "
                "VALUES (?3, ?1, ?2, 'n', ?4, 0, 0, 0)",
                fy.clientId, fy.yearId, c.id, c.p2o5);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(herd::findNaturalEntryById(db, fy, c.id)->contentUnknown, c.unknown);
    }
    // A non-zero value typed over the P2O5 clears only that flag; the other three stay unknown.
    db.exec("UPDATE t_list_natural SET col_P2O5 = 1.2 WHERE id = 14001");
    EXPECT_EQ(herd::findNaturalEntryById(db, fy, 14001)->contentUnknown, (std::array<bool, 4>{false, true, true, true}));
}
