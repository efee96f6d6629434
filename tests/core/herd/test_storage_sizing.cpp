// The storage sizing: the per-row slab and tank figures, the older and current methods, the
// storage periods, and the tab's rules around "Zapisz i przelicz". Expected values are worked out
// by hand from the sizing formulas.

#include "herd/storage_sizing.h"
#include "../store/test_support.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace zentrix;
using namespace zentrix::testing;
using store::Database;
using herd::StorageField;

namespace {

app::FarmYear addClient(Database& db, int year)
{
    db.exec("INSERT INTO t_info (name_firm, id_year) VALUES ('Gospodarstwo', ?1)", year);
    return {db.lastInsertRowId(), year};
}

struct Heads {
    double gl = 0, pl = 0, bz = 0, so = 0;
};

// A herd row of the group's first type, with the head kept in each housing system.
void addHerd(Database& db, app::FarmYear fy, int group, Heads h)
{
    db.exec("INSERT INTO t_obrot_stada (id_info, id_year, id_type_animal, gl_ob_col_sr, pl_ob_col_sr, "
            "bz_col_sr, so_col_sr) VALUES (?1, ?2, (SELECT min(id) FROM t_type_animal WHERE id_group_animal = ?3), "
            "?4, ?5, ?6, ?7)",
            fy.clientId, fy.yearId, group, h.gl, h.pl, h.bz, h.so);
}

herd::StorageAnswers answers(std::initializer_list<std::pair<StorageField, double>> values)
{
    herd::StorageAnswers a;
    for (const auto& [f, v] : values)
        a[f] = v;
    return a;
}

std::int64_t sizingRows(Database& db, app::FarmYear fy)
{
    return *db.scalar<std::int64_t>("SELECT count(*) FROM t_plita_obornika WHERE id_info = ?1 AND id_year = ?2",
                                    fy.clientId, fy.yearId);
}

// The eighteen stored results, X1_1 … X1_15, X_16 … X_18.
std::vector<double> storedResults(Database& db, app::FarmYear fy)
{
    auto st = db.prepare("SELECT X1_1, X1_2, X1_3, X1_4, X1_5, X1_6, X1_7, X1_8, X1_9, X1_10, X1_11, X1_12, "
                         "X1_13, X1_14, X1_15, X_16, X_17, X_18 FROM t_plita_obornika "
                         "WHERE id_info = ?1 AND id_year = ?2");
    st.bindAll(fy.clientId, fy.yearId);
    std::vector<double> out;
    if (st.step())
        for (int i = 0; i < 18; ++i)
            out.push_back(st.getDouble(i));
    return out;
}

std::vector<double> all(const herd::StorageResults& r)
{
    std::vector<double> out(r.x1.begin(), r.x1.end());
    out.insert(out.end(), {r.x16, r.x17, r.x18});
    return out;
}

struct StorageSizing : ::testing::Test {
    TempDir dir;
    Database db = openShippedCopy(dir);
    app::FarmYear fy = addClient(db, 10);

    StorageSizing()
    {
        // Container rows: 1 for groups 1 and 2, 2 for pigs, 3 for the others.
        db.exec("UPDATE t_container_volume_coef SET coef_po = 2, coef_ZnGke = 1.5, coef_ZnGce = 4, "
                "A = 0.5, B = 0.6, C = 0.7, D = 0.8, E = 0.9, F = 0.95 WHERE id = 1");
        db.exec("UPDATE t_container_volume_coef SET coef_po = 3, coef_ZnGke = 2, coef_ZnGce = 5, "
                "A = 0.4, B = 0.5, C = 0.6, D = 0.75, E = 0.85, F = 0.9 WHERE id = 2");
        db.exec("UPDATE t_container_volume_coef SET coef_po = 1, coef_ZnGke = 0.5, coef_ZnGce = 2, "
                "A = 0.3, B = 0.3, C = 0.3, D = 0.5, E = 0.8, F = 0.7 WHERE id = 3");
        db.exec("UPDATE t_group_animal SET id_container_volume_coef = 2 WHERE id = 3");
        db.exec("UPDATE t_group_animal SET id_container_volume_coef = 3 WHERE id IN (8, 19, 29)");
        db.exec("UPDATE t_type_animal SET coef_DJP = 1.0, coef_plita_calc = 1.1");
    }
};

} // namespace

TEST_F(StorageSizing, EachAnswerAppliesItsFactorToTheRowsItConcerns)
{
    struct Case {
        const char* label;
        int group;
        Heads heads;
        herd::StorageAnswers answers;
        double djpSlab, djpSlurry, slab, liquid, slurry; // X1_1, X1_3, X1_10, X1_11, X1_12 at W = 1
    };
    const Case cases[] = {
        {"no answer", 1, {0, 10, 4, 0}, {}, 10, 4, 20, 15, 16},
        {"grazing: A, B, C", 1, {0, 10, 4, 0}, answers({{StorageField::Chk4, 1}}), 10, 4, 10, 9, 11.2},
        {"separation E and roofing F", 1, {0, 10, 4, 0}, answers({{StorageField::Chk6, 1}, {StorageField::Chk7, 1}}),
         10, 4, 20, 14.25 /* 1.5 × 0.95 × 10 */, 13.68 /* 4 × 0.9 × 0.95 × 4 */},
        {"increase for group 1", 1, {0, 10, 4, 0}, answers({{StorageField::Chk9, 1}}), 10, 4, 22, 16.5, 17.6},
        {"no increase for group 2", 2, {0, 10, 4, 0}, answers({{StorageField::Chk9, 1}}), 10, 4, 20, 15, 16},
        {"D for pigs", 3, {0, 10, 4, 0}, answers({{StorageField::Chk5, 1}}), 10, 4, 22.5 /* 3 × 0.75 × 10 */, 20, 20},
        {"no D for cattle", 1, {0, 10, 4, 0}, answers({{StorageField::Chk5, 1}}), 10, 4, 20, 15, 16},
        {"deep litter not on the slab", 1, {10, 0, 0, 0}, {}, 0, 0, 0, 0, 0},
        {"deep litter on the slab", 1, {10, 0, 0, 0}, answers({{StorageField::Chk1, 1}}), 10, 0, 20, 15, 0},
        {"open system not on the slab", 1, {0, 0, 0, 10}, {}, 0, 0, 0, 0, 0},
        {"open system of cattle on the slab", 1, {0, 0, 0, 10}, answers({{StorageField::Chk2, 1}}), 10, 0, 20, 15, 0},
        {"open system of deer never counts", 8, {0, 0, 0, 10}, answers({{StorageField::Chk2, 1}}), 0, 0, 0, 0, 0},
        {"poultry litterless output goes to the slab", 19, {0, 0, 10, 5},
         answers({{StorageField::Chk2, 1}, {StorageField::Chk6, 1}}), 10, 0, 10, 4 /* 0.5 × 0.8 × 10 */, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto f = addClient(db, 10);
        addHerd(db, f, c.group, c.heads);
        auto in = herd::storageInputs(c.answers);
        in.height = 1;
        const auto r = herd::calculateStorage(db, f, in);
        EXPECT_DOUBLE_EQ(r.x1[0], c.djpSlab);
        EXPECT_DOUBLE_EQ(r.x1[1], c.djpSlab);
        EXPECT_DOUBLE_EQ(r.x1[2], c.djpSlurry);
        EXPECT_DOUBLE_EQ(r.x1[9], c.slab);
        EXPECT_DOUBLE_EQ(r.x1[10], c.liquid);
        EXPECT_DOUBLE_EQ(r.x1[11], c.slurry);
        const bool takesPart = c.slab > 0 || c.liquid > 0 || c.slurry > 0;
        EXPECT_DOUBLE_EQ(r.x1[3], takesPart ? 3.5 : 0);
        EXPECT_DOUBLE_EQ(r.x1[4], takesPart ? 3.0 : 0);
        EXPECT_DOUBLE_EQ(r.x1[5], takesPart ? 10.0 : 0);
        EXPECT_DOUBLE_EQ(r.x1[6], c.djpSlab * 3.5);
        EXPECT_DOUBLE_EQ(r.x1[8], c.djpSlurry * 10.0);
    }
}

TEST_F(StorageSizing, TheWorkedExampleOfTenCowsOnDeepLitter)
{
    db.exec("UPDATE t_container_volume_coef SET coef_po = 2.0 WHERE id = 1");
    addHerd(db, fy, 1, {10, 0, 0, 0});
    auto in = herd::storageInputs(answers({{StorageField::Chk1, 1}, {StorageField::H1, 0}, {StorageField::U1, 50}}));
    in.height = 2;
    const auto r = herd::calculateStorage(db, fy, in);
    EXPECT_DOUBLE_EQ(r.x1[9], 10.00);  // X1 = 20, / 2 m
    EXPECT_DOUBLE_EQ(r.x1[12], 5.00);  // half goes under contracts
    EXPECT_DOUBLE_EQ(r.x16, 2.08);     // 5 / 12 × 5
    EXPECT_DOUBLE_EQ(r.x1[0], 10.00);
    EXPECT_DOUBLE_EQ(r.x1[6], 35.00);
}

TEST_F(StorageSizing, EveryAnswerEntersTheCurrentMethodAndTheStoragePeriods)
{
    // X1 = 2 × 10 = 20, X2 = 1.5 × 10 = 15, X3 = 4 × 5 = 20.
    addHerd(db, fy, 1, {10, 0, 5, 0});
    auto in = herd::storageInputs(answers({{StorageField::Chk1, 1}, {StorageField::H1, 40}, {StorageField::H3, 20},
                                           {StorageField::G2, 100}, {StorageField::G3, 10}, {StorageField::U1, 50},
                                           {StorageField::U2, 20}, {StorageField::U3, 20}}));
    in.height = 2.5;
    const auto r = herd::calculateStorage(db, fy, in);
    const std::vector<double> expected{
        10, 10, 5,     // livestock units: slab, liquid-manure tank, slurry tank
        3.5, 3.0, 10,  // older sizes per unit
        35, 30, 50,    // older method
        6.4,           // 20 × 0.8 / 2.5
        30,            // (15 + 100 × 0.15) × 1
        19.35,         // (20 + 10 × 0.15) × 0.9
        3.2,           // 20 × 0.5 × 0.8 / 2.5
        24,            // 30 × 0.8
        15.48,         // 21.5 × 0.8 × 0.9
        1.33,          // 3.2 / 12 × 5
        12,            // 24 / 12 × 6
        7.74,          // 15.48 / 12 × 6
    };
    const auto got = all(r);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_DOUBLE_EQ(got[i], expected[i]) << "result " << i + 1;
}

TEST_F(StorageSizing, AnUncoveredRunCountsOnlyForATankTheHerdAlreadyNeeds)
{
    addHerd(db, fy, 1, {10, 0, 0, 0});
    auto in = herd::storageInputs(answers({{StorageField::Chk1, 1}, {StorageField::G2, 100}, {StorageField::G3, 100}}));
    in.height = 2;
    EXPECT_DOUBLE_EQ(herd::calculateStorage(db, fy, in).x1[10], 30) << "15 + 15";
    EXPECT_DOUBLE_EQ(herd::calculateStorage(db, fy, in).x1[11], 0) << "no slurry: the run adds nothing";

    db.exec("UPDATE t_container_volume_coef SET coef_ZnGke = NULL WHERE id = 1");
    const auto r = herd::calculateStorage(db, fy, in);
    EXPECT_DOUBLE_EQ(r.x1[10], 0);
    EXPECT_DOUBLE_EQ(r.x1[9], 10) << "the slab still counts";
}

TEST_F(StorageSizing, WholeNumberAnswersRoundHalvesToEven)
{
    addHerd(db, fy, 1, {10, 0, 0, 0}); // X1 = 20, X2 = 15
    struct Case {
        StorageField field;
        double value;
        int result; // index into X1_*
        double expected;
    };
    const Case cases[] = {
        {StorageField::G2, 12.5, 10, 16.8},  // 12 × 0.15 = 1.8
        {StorageField::G2, 13.5, 10, 17.1},  // 14 × 0.15 = 2.1
        {StorageField::G2, 12.6, 10, 16.95}, // 13
        {StorageField::U1, 12.5, 12, 8.8},   // 20 × 0.88 / 2
        {StorageField::U1, 13.5, 12, 8.6},   // 20 × 0.86 / 2
        {StorageField::H1, 0.5, 9, 10},      // 0: no reduction
        {StorageField::H1, 1.5, 9, 9.9},     // 2: 20 × 0.99 / 2
        {StorageField::U1, 100, 12, 0},
        {StorageField::H1, 40, 9, 8},        // 20 % less
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        auto in = herd::storageInputs(answers({{StorageField::Chk1, 1}, {c.field, c.value}}));
        in.height = 2;
        EXPECT_DOUBLE_EQ(herd::calculateStorage(db, fy, in).x1[static_cast<std::size_t>(c.result)], c.expected);
    }
}

TEST_F(StorageSizing, NothingTakingPartGivesZeroEverywhere)
{
    db.exec("INSERT INTO t_type_animal (id, id_group_animal, name, coef_DJP) VALUES (600, 1, 'bez DJP', NULL)");
    db.exec("UPDATE t_group_animal SET id_container_volume_coef = 99 WHERE id = 4"); // no such container row
    const auto all18 = [&](app::FarmYear f) {
        auto in = herd::storageInputs(answers({{StorageField::Chk1, 1}, {StorageField::Chk2, 1}, {StorageField::G2, 100},
                                               {StorageField::G3, 100}}));
        in.height = 2;
        return all(herd::calculateStorage(db, f, in));
    };
    const std::vector<double> zeros(18, 0.0);
    EXPECT_EQ(all18(fy), zeros) << "no herd";

    addHerd(db, fy, 4, {10, 10, 10, 10});
    db.exec("INSERT INTO t_obrot_stada (id_info, id_year, id_type_animal, gl_ob_col_sr, pl_ob_col_sr) VALUES (?1, ?2, 600, 10, 10)",
            fy.clientId, fy.yearId);
    db.exec("INSERT INTO t_obrot_stada (id_info, id_year, id_type_animal, pl_ob_col_sr) VALUES (?1, ?2, 9999, 10)",
            fy.clientId, fy.yearId);
    EXPECT_EQ(all18(fy), zeros) << "no container row, no livestock units, no type";
}

TEST_F(StorageSizing, ShowingTheTabProposesTwoMetresWithoutStoringAnything)
{
    auto s = herd::StorageSizing::load(db, fy);
    EXPECT_FALSE(s.outOfDate()) << "the button starts disabled";
    s.show();
    EXPECT_EQ(s.get(StorageField::W), 2.0);
    EXPECT_TRUE(s.editing());
    EXPECT_TRUE(s.outOfDate()) << "a new sizing row enables the button";
    EXPECT_FALSE(s.stored());
    EXPECT_EQ(sizingRows(db, fy), 0);

    db.exec("INSERT INTO t_plita_obornika (id_info, id_year, W) VALUES (?1, ?2, 0)", fy.clientId, fy.yearId);
    auto zero = herd::StorageSizing::load(db, fy);
    zero.show();
    EXPECT_EQ(zero.get(StorageField::W), 2.0);

    db.exec("UPDATE t_plita_obornika SET W = 3 WHERE id_info = ?1", fy.clientId);
    auto three = herd::StorageSizing::load(db, fy);
    three.show();
    EXPECT_EQ(three.get(StorageField::W), 3.0);
    EXPECT_FALSE(three.editing());
    EXPECT_FALSE(three.outOfDate());
}

TEST_F(StorageSizing, TheManureContractShareIsCopiedToLiquidManure)
{
    auto s = herd::StorageSizing::load(db, fy);
    s.set(StorageField::U1, 30);
    EXPECT_EQ(s.get(StorageField::U2), 30.0);
    s.set(StorageField::U2, 10);
    EXPECT_EQ(s.get(StorageField::U1), 30.0);
    EXPECT_EQ(s.get(StorageField::U2), 10.0);
    s.set(StorageField::U1, std::nullopt);
    EXPECT_FALSE(s.get(StorageField::U2));
    s.set(StorageField::U3, 5);
    EXPECT_FALSE(s.get(StorageField::U2));
}

TEST_F(StorageSizing, AHeightOfZeroIsRefusedAndNothingIsStoredOrComputed)
{
    addHerd(db, fy, 1, {10, 0, 0, 0});
    struct Case {
        const char* label;
        std::optional<double> height;
    };
    const Case cases[] = {{"zero", 0.0}, {"empty", std::nullopt}, {"rounds to zero", 0.004}, {"negative", -2.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto s = herd::StorageSizing::load(db, fy);
        s.show();
        s.set(StorageField::Chk1, 1);
        s.set(StorageField::W, c.height);
        const auto outcome = s.saveAndRecalculate(db);
        EXPECT_TRUE(outcome.refused);
        EXPECT_EQ(outcome.message, "Wysokość składowania obornika na płycie nie może wynosić 0. Zasugerowano 2m");
        EXPECT_EQ(sizingRows(db, fy), 0);
        EXPECT_TRUE(s.outOfDate());
        EXPECT_TRUE(s.editing());
    }
}

TEST_F(StorageSizing, SaveAndRecalculateStoresAnswersAndResultsAndClearsTheSignal)
{
    addHerd(db, fy, 1, {10, 0, 0, 0});
    auto s = herd::StorageSizing::load(db, fy);
    s.show();
    s.set(StorageField::Chk1, 1);
    s.set(StorageField::U1, 50);
    const auto outcome = s.saveAndRecalculate(db);
    ASSERT_FALSE(outcome.refused);
    EXPECT_FALSE(s.outOfDate());
    EXPECT_FALSE(s.editing());
    EXPECT_TRUE(s.stored());

    auto st = db.prepare("SELECT chk_1, W, G2, G3, H1, H3, U1, U2, U3, chk_4 FROM t_plita_obornika WHERE id_info = ?1");
    st.bindAll(fy.clientId);
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.getInt(0), 1);
    EXPECT_EQ(st.getDouble(1), 2.0);
    for (int i = 2; i <= 5; ++i)
        EXPECT_EQ(st.getOptDouble(i), 0.0) << "an empty area or share is stored as 0";
    EXPECT_EQ(st.getDouble(6), 50.0);
    EXPECT_EQ(st.getDouble(7), 50.0);
    EXPECT_EQ(st.getDouble(8), 0.0);
    EXPECT_TRUE(st.isNull(9)) << "an unanswered question stays empty";

    // X1 = 20, X2 = 15; W = 2; half of the manure and the liquid manure under contracts.
    const std::vector<double> expected{10, 10, 0, 3.5, 3, 10, 35, 30, 0, 10, 15, 0, 5, 7.5, 0, 2.08, 3.75, 0};
    EXPECT_EQ(storedResults(db, fy), expected);
    EXPECT_EQ(all(outcome.results), expected);
    EXPECT_TRUE(herd::storageResultsUpToDate(db, fy));

    // The herd changes: the stored results stay until the next "Zapisz i przelicz".
    addHerd(db, fy, 1, {10, 0, 0, 0});
    EXPECT_FALSE(herd::storageResultsUpToDate(db, fy));
    EXPECT_EQ(storedResults(db, fy), expected);
    auto again = herd::StorageSizing::load(db, fy);
    again.markOutOfDate();
    EXPECT_TRUE(again.outOfDate());
    EXPECT_FALSE(again.saveAndRecalculate(db).refused);
    EXPECT_EQ(storedResults(db, fy)[9], 20);
    EXPECT_FALSE(again.outOfDate());
    EXPECT_TRUE(herd::storageResultsUpToDate(db, fy));
}

TEST_F(StorageSizing, ResultsFallBackToZeroWhenTheHerdIsGone)
{
    addHerd(db, fy, 1, {0, 10, 0, 0});
    auto s = herd::StorageSizing::load(db, fy);
    s.show();
    s.saveAndRecalculate(db);
    EXPECT_EQ(storedResults(db, fy)[0], 10);

    db.exec("DELETE FROM t_obrot_stada WHERE id_info = ?1", fy.clientId);
    s.saveAndRecalculate(db);
    EXPECT_EQ(storedResults(db, fy), std::vector<double>(18, 0.0));
}

TEST_F(StorageSizing, RecalcPlitaWritesOnlyTheFarmYearsRow)
{
    const auto other = addClient(db, 10);
    db.exec("INSERT INTO t_plita_obornika (id_info, id_year, W, X1_1) VALUES (?1, ?2, 2, 77)", other.clientId, other.yearId);
    addHerd(db, fy, 1, {0, 10, 0, 0});
    auto in = herd::storageInputs({});
    in.height = 2;
    herd::recalcPlita(db, fy, in);
    EXPECT_EQ(sizingRows(db, fy), 1);
    EXPECT_EQ(storedResults(db, fy)[0], 10);
    EXPECT_EQ(storedResults(db, other)[0], 77);
    in.height = 0;
    EXPECT_THROW(herd::recalcPlita(db, fy, in), std::invalid_argument);
}
