// The storage sizing: the per-row slab and tank figures, the older and current methods, the
// storage periods, and the tab's rules around "Zapisz i przelicz". Expected values are worked out
// by hand from the sizing formulas.

#include "herd/storage_sizing.h"
#include "../store/test_support.h"
#include "util/rounding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

using namespace zentrix;
using namespace zentrix::testing;
using store::Database;
using herd::StorageField;
using R = herd::StorageResult;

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

// The eighteen stored results, X1_1 … X1_15, X_16 … X_18 (NULL as empty).
std::vector<std::optional<double>> storedResults(Database& db, app::FarmYear fy)
{
    auto st = db.prepare("SELECT X1_1, X1_2, X1_3, X1_4, X1_5, X1_6, X1_7, X1_8, X1_9, X1_10, X1_11, X1_12, "
                         "X1_13, X1_14, X1_15, X_16, X_17, X_18 FROM t_plita_obornika "
                         "WHERE id_info = ?1 AND id_year = ?2");
    st.bindAll(fy.clientId, fy.yearId);
    std::vector<std::optional<double>> out;
    if (st.step())
        for (int i = 0; i < 18; ++i)
            out.push_back(st.getOptDouble(i));
    return out;
}

std::optional<double> stored(Database& db, app::FarmYear fy, R result)
{
    const auto all = storedResults(db, fy);
    return all.empty() ? std::nullopt : all[static_cast<std::size_t>(result)];
}

std::vector<std::optional<double>> all(const herd::StorageResults& r)
{
    return {r.values.begin(), r.values.end()};
}

// A result that must have been computed.
double value(const herd::StorageResults& r, R result)
{
    if (!r.computed(result)) {
        ADD_FAILURE() << herd::resultColumn(result) << " is empty";
        return -1;
    }
    return *r[result];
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

namespace zentrix::herd {
void PrintTo(const MissingReference& m, std::ostream* os)
{
    *os << describe(m);
}
} // namespace zentrix::herd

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
        EXPECT_DOUBLE_EQ(value(r, R::X1_1), c.djpSlab);
        EXPECT_DOUBLE_EQ(value(r, R::X1_2), c.djpSlab);
        EXPECT_DOUBLE_EQ(value(r, R::X1_3), c.djpSlurry);
        EXPECT_DOUBLE_EQ(value(r, R::X1_10), c.slab);
        EXPECT_DOUBLE_EQ(value(r, R::X1_11), c.liquid);
        EXPECT_DOUBLE_EQ(value(r, R::X1_12), c.slurry);
        const bool takesPart = c.slab > 0 || c.liquid > 0 || c.slurry > 0;
        EXPECT_DOUBLE_EQ(value(r, R::X1_4), takesPart ? 3.5 : 0);
        EXPECT_DOUBLE_EQ(value(r, R::X1_5), takesPart ? 3.0 : 0);
        EXPECT_DOUBLE_EQ(value(r, R::X1_6), takesPart ? 10.0 : 0);
        EXPECT_DOUBLE_EQ(value(r, R::X1_7), c.djpSlab * 3.5);
        EXPECT_DOUBLE_EQ(value(r, R::X1_9), c.djpSlurry * 10.0);
    }
}

TEST_F(StorageSizing, TheWorkedExampleOfTenCowsOnDeepLitter)
{
    db.exec("UPDATE t_container_volume_coef SET coef_po = 2.0 WHERE id = 1");
    addHerd(db, fy, 1, {10, 0, 0, 0});
    auto in = herd::storageInputs(answers({{StorageField::Chk1, 1}, {StorageField::H1, 0}, {StorageField::U1, 50}}));
    in.height = 2;
    const auto r = herd::calculateStorage(db, fy, in);
    EXPECT_DOUBLE_EQ(value(r, R::X1_10), 10.00);  // X1 = 20, / 2 m
    EXPECT_DOUBLE_EQ(value(r, R::X1_13), 5.00);  // half goes under contracts
    EXPECT_DOUBLE_EQ(value(r, R::X_16), 2.08);     // 5 / 12 × 5
    EXPECT_DOUBLE_EQ(value(r, R::X1_1), 10.00);
    EXPECT_DOUBLE_EQ(value(r, R::X1_7), 35.00);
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
    const std::vector<std::pair<R, double>> expected{
        {R::X1_1, 10}, {R::X1_2, 10}, {R::X1_3, 5}, // livestock units: slab, liquid-manure tank, slurry tank
        {R::X1_4, 3.5}, {R::X1_5, 3.0}, {R::X1_6, 10}, // older sizes per unit
        {R::X1_7, 35}, {R::X1_8, 30}, {R::X1_9, 50},   // older method
        {R::X1_10, 6.4},   // 20 × 0.8 / 2.5
        {R::X1_11, 30},    // (15 + 100 × 0.15) × 1
        {R::X1_12, 19.35}, // (20 + 10 × 0.15) × 0.9
        {R::X1_13, 3.2},   // 20 × 0.5 × 0.8 / 2.5
        {R::X1_14, 24},    // 30 × 0.8
        {R::X1_15, 15.48}, // 21.5 × 0.8 × 0.9
        {R::X_16, 1.33},   // 3.2 / 12 × 5
        {R::X_17, 12},     // 24 / 12 × 6
        {R::X_18, 7.74},   // 15.48 / 12 × 6
    };
    ASSERT_EQ(expected.size(), herd::kStorageResultCount);
    for (const auto& [result, expectedValue] : expected)
        EXPECT_DOUBLE_EQ(value(r, result), expectedValue) << herd::resultColumn(result);
}

TEST_F(StorageSizing, AnUncoveredRunCountsOnlyForATankTheHerdAlreadyNeeds)
{
    addHerd(db, fy, 1, {10, 0, 0, 0});
    auto in = herd::storageInputs(answers({{StorageField::Chk1, 1}, {StorageField::G2, 100}, {StorageField::G3, 100}}));
    in.height = 2;
    EXPECT_DOUBLE_EQ(value(herd::calculateStorage(db, fy, in), R::X1_11), 30) << "15 + 15";
    EXPECT_DOUBLE_EQ(value(herd::calculateStorage(db, fy, in), R::X1_12), 0) << "no slurry: the run adds nothing";

    db.exec("UPDATE t_container_volume_coef SET coef_ZnGke = NULL WHERE id = 1");
    const auto r = herd::calculateStorage(db, fy, in);
    EXPECT_FALSE(r.computed(R::X1_11)) << "brak danych, not the run alone";
    EXPECT_DOUBLE_EQ(value(r, R::X1_10), 10) << "the slab still counts";
}

TEST_F(StorageSizing, WholeNumberAnswersRoundHalvesToEven)
{
    addHerd(db, fy, 1, {10, 0, 0, 0}); // X1 = 20, X2 = 15
    struct Case {
        StorageField field;
        double value;
        R result;
        double expected;
    };
    const Case cases[] = {
        {StorageField::G2, 12.5, R::X1_11, 16.8},  // 12 × 0.15 = 1.8
        {StorageField::G2, 13.5, R::X1_11, 17.1},  // 14 × 0.15 = 2.1
        {StorageField::G2, 12.6, R::X1_11, 16.95}, // 13
        {StorageField::U1, 12.5, R::X1_13, 8.8},   // 20 × 0.88 / 2
        {StorageField::U1, 13.5, R::X1_13, 8.6},   // 20 × 0.86 / 2
        {StorageField::H1, 0.5, R::X1_10, 10},     // 0: no reduction
        {StorageField::H1, 1.5, R::X1_10, 9.9},    // 2: 20 × 0.99 / 2
        {StorageField::U1, 100, R::X1_13, 0},
        {StorageField::H1, 40, R::X1_10, 8},       // 20 % less
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        auto in = herd::storageInputs(answers({{StorageField::Chk1, 1}, {c.field, c.value}}));
        in.height = 2;
        EXPECT_DOUBLE_EQ(value(herd::calculateStorage(db, fy, in), c.result), c.expected);
    }
}

TEST_F(StorageSizing, NothingTakingPartGivesZeroEverywhere)
{
    auto in = herd::storageInputs(answers({{StorageField::Chk1, 1}, {StorageField::G2, 100}, {StorageField::G3, 100}}));
    in.height = 2;
    const std::vector<std::optional<double>> zeros(18, 0.0);
    EXPECT_EQ(all(herd::calculateStorage(db, fy, in)), zeros) << "no herd";

    // Deep litter not stored on the slab, and a type without livestock units but no head either:
    // neither needs a coefficient.
    db.exec("INSERT INTO t_type_animal (id, id_group_animal, name, coef_DJP) VALUES (600, 1, 'bez DJP', NULL)");
    addHerd(db, fy, 1, {10, 0, 0, 0});
    db.exec("INSERT INTO t_obrot_stada (id_info, id_year, id_type_animal) VALUES (?1, ?2, 600)", fy.clientId, fy.yearId);
    in.chk1 = false;
    const auto r = herd::calculateStorage(db, fy, in);
    EXPECT_EQ(all(r), zeros);
    EXPECT_TRUE(r.allMissing().empty());
}

// A result that needs a reference value the data lacks is empty ("brak danych") and names the
// value, never 0; the results that do not need it are computed.
TEST_F(StorageSizing, AMissingReferenceValueEmptiesTheResultsThatNeedItAndNamesIt)
{
    using M = herd::MissingReference;
    db.exec("INSERT INTO t_type_animal (id, id_group_animal, name, coef_DJP, coef_plita_calc) "
            "VALUES (600, 1, 'bez DJP', NULL, 1), (601, 1, 'bez mnożnika', 1, NULL)");
    db.exec("UPDATE t_group_animal SET id_container_volume_coef = 99 WHERE id = 4"); // no such container row
    db.exec("UPDATE t_group_animal SET id_container_volume_coef = NULL WHERE id = 5");

    const std::vector<R> slab{R::X1_10, R::X1_13, R::X_16};
    const std::vector<R> liquid{R::X1_11, R::X1_14, R::X_17};
    const std::vector<R> slurry{R::X1_12, R::X1_15, R::X_18};
    const std::vector<R> older{R::X1_1, R::X1_2, R::X1_3, R::X1_4, R::X1_5, R::X1_6, R::X1_7, R::X1_8, R::X1_9};
    // A row that may or may not take part, without litter-free head: its slurry units are known to be 0.
    const std::vector<R> olderButSlurry{R::X1_1, R::X1_2, R::X1_4, R::X1_5, R::X1_6, R::X1_7, R::X1_8};
    const auto join = [](std::initializer_list<std::vector<R>> lists) {
        std::vector<R> out;
        for (const auto& l : lists)
            out.insert(out.end(), l.begin(), l.end());
        return out;
    };
    struct Case {
        const char* label;
        const char* setup;   // run before the row is added
        std::int64_t typeId; // of the herd row
        Heads heads;
        herd::StorageAnswers answers;
        std::vector<R> empty; // every other result is computed
        std::vector<M> missing;
    };
    const std::vector<Case> cases{
        {"pigs without a slurry coefficient and without their own slurry production",
         "UPDATE t_container_volume_coef SET coef_ZnGce = NULL WHERE id = 2", 0, {0, 10, 86.77, 0}, {}, slurry,
         {{"t_type_animal", 15, "bz_gpo_sz"}}},
        {"pigs without slurry need no slurry coefficient", "UPDATE t_container_volume_coef SET coef_ZnGce = NULL WHERE id = 2",
         0, {0, 10, 0, 0}, {}, {}, {}},
        {"a grazing factor counts only when grazing is answered yes", "UPDATE t_container_volume_coef SET A = NULL WHERE id = 2",
         0, {0, 10, 4, 0}, {}, {}, {}},
        {"grazing without its slab factor", "UPDATE t_container_volume_coef SET A = NULL WHERE id = 2", 0, {0, 10, 4, 0},
         answers({{StorageField::Chk4, 1}}), slab, {{"t_container_volume_coef", 2, "A"}}},
        {"the increase of dairy cows without the type's multiplier", "", 601, {0, 10, 4, 0},
         answers({{StorageField::Chk9, 1}}), join({older, slab, liquid, slurry}),
         {{"t_type_animal", 601, "coef_plita_calc"}}},
        {"no livestock-unit coefficient: nothing can be told", "", 600, {0, 10, 0, 0}, {},
         join({olderButSlurry, slab, liquid}), {{"t_type_animal", 600, "coef_DJP"}}},
        {"the group's container row does not exist", "", -4, {0, 10, 0, 0}, {}, join({olderButSlurry, slab, liquid}),
         {{"t_container_volume_coef", 99, ""}}},
        {"the group names no container row", "", -5, {0, 10, 0, 0}, {}, join({olderButSlurry, slab, liquid}),
         {{"t_group_animal", 5, "id_container_volume_coef"}}},
        {"no such animal type", "", 9999, {0, 10, 0, 0}, {}, join({olderButSlurry, slab, liquid}), {{"t_type_animal", 9999, ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        store::Savepoint undo(db, "one_case"); // rolled back at the end of the case
        if (*c.setup)
            db.exec(c.setup);
        const auto f = addClient(db, 10);
        if (c.typeId > 0)
            db.exec("INSERT INTO t_obrot_stada (id_info, id_year, id_type_animal, pl_ob_col_sr, bz_col_sr) "
                    "VALUES (?1, ?2, ?3, ?4, ?5)",
                    f.clientId, f.yearId, c.typeId, c.heads.pl, c.heads.bz);
        else
            addHerd(db, f, c.typeId == 0 ? 3 : static_cast<int>(-c.typeId), c.heads);
        auto in = herd::storageInputs(c.answers);
        in.height = 2;
        const auto r = herd::calculateStorage(db, f, in);
        for (std::size_t i = 0; i < herd::kStorageResultCount; ++i) {
            const auto result = static_cast<R>(i);
            const bool expectEmpty = std::find(c.empty.begin(), c.empty.end(), result) != c.empty.end();
            EXPECT_EQ(r.computed(result), !expectEmpty) << herd::resultColumn(result);
            if (expectEmpty)
                EXPECT_EQ(r.missingFor(result), c.missing) << herd::resultColumn(result);
            else
                EXPECT_TRUE(r.missingFor(result).empty()) << herd::resultColumn(result);
        }
        EXPECT_EQ(r.allMissing(), c.missing);
    }
}

TEST_F(StorageSizing, AnEmptyResultIsStoredAsNullAndLoadingNamesWhatItLacks)
{
    db.exec("UPDATE t_container_volume_coef SET coef_ZnGce = NULL WHERE id = 2");
    addHerd(db, fy, 3, {0, 10, 86.77, 0});
    auto s = herd::StorageSizing::load(db, fy);
    s.show();
    ASSERT_FALSE(s.saveAndRecalculate(db).refused);
    const auto row = storedResults(db, fy);
    ASSERT_EQ(row.size(), 18u);
    EXPECT_FALSE(row[static_cast<std::size_t>(R::X1_12)]) << "NULL, not 0";
    EXPECT_FALSE(row[static_cast<std::size_t>(R::X_18)]);
    EXPECT_EQ(row[static_cast<std::size_t>(R::X1_3)], 86.77) << "the older method does not need it";
    EXPECT_TRUE(herd::storageResultsUpToDate(db, fy));

    // Without the coefficient the tank waits for the herd's own slurry production (none stored here).
    const auto loaded = herd::StorageSizing::load(db, fy);
    EXPECT_FALSE(loaded.results().computed(R::X1_15));
    const std::vector<herd::MissingReference> lacking{{"t_type_animal", 15, "bz_gpo_sz"}};
    EXPECT_EQ(loaded.results().missingFor(R::X1_15), lacking);

    // Filling the coefficient in makes the stored results out of date until they are recalculated.
    db.exec("UPDATE t_container_volume_coef SET coef_ZnGce = 5 WHERE id = 2");
    EXPECT_FALSE(herd::storageResultsUpToDate(db, fy));
    auto again = herd::StorageSizing::load(db, fy);
    again.saveAndRecalculate(db);
    EXPECT_EQ(stored(db, fy, R::X1_12), 433.85); // 5 × 86.77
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
    const std::vector<std::pair<R, double>> named{
        {R::X1_1, 10}, {R::X1_2, 10}, {R::X1_3, 0}, {R::X1_4, 3.5}, {R::X1_5, 3}, {R::X1_6, 10},
        {R::X1_7, 35}, {R::X1_8, 30}, {R::X1_9, 0}, {R::X1_10, 10}, {R::X1_11, 15}, {R::X1_12, 0},
        {R::X1_13, 5}, {R::X1_14, 7.5}, {R::X1_15, 0}, {R::X_16, 2.08}, {R::X_17, 3.75}, {R::X_18, 0}};
    ASSERT_EQ(named.size(), herd::kStorageResultCount);
    for (const auto& [result, expectedValue] : named) {
        EXPECT_EQ(stored(db, fy, result), expectedValue) << herd::resultColumn(result);
        EXPECT_EQ(outcome.results[result], expectedValue) << herd::resultColumn(result);
    }
    const auto expected = storedResults(db, fy);
    EXPECT_TRUE(herd::storageResultsUpToDate(db, fy));

    // The herd changes: the stored results stay until the next "Zapisz i przelicz".
    addHerd(db, fy, 1, {10, 0, 0, 0});
    EXPECT_FALSE(herd::storageResultsUpToDate(db, fy));
    EXPECT_EQ(storedResults(db, fy), expected);
    auto again = herd::StorageSizing::load(db, fy);
    again.markOutOfDate();
    EXPECT_TRUE(again.outOfDate());
    EXPECT_FALSE(again.saveAndRecalculate(db).refused);
    EXPECT_EQ(stored(db, fy, R::X1_10), 20);
    EXPECT_FALSE(again.outOfDate());
    EXPECT_TRUE(herd::storageResultsUpToDate(db, fy));
}

TEST_F(StorageSizing, ResultsFallBackToZeroWhenTheHerdIsGone)
{
    addHerd(db, fy, 1, {0, 10, 0, 0});
    auto s = herd::StorageSizing::load(db, fy);
    s.show();
    s.saveAndRecalculate(db);
    EXPECT_EQ(stored(db, fy, R::X1_1), 10);

    db.exec("DELETE FROM t_obrot_stada WHERE id_info = ?1", fy.clientId);
    s.saveAndRecalculate(db);
    EXPECT_EQ(storedResults(db, fy), std::vector<std::optional<double>>(18, 0.0));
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
    EXPECT_EQ(stored(db, fy, R::X1_1), 10);
    EXPECT_EQ(stored(db, other, R::X1_1), 77);
    in.height = 0;
    EXPECT_THROW(herd::recalcPlita(db, fy, in), std::invalid_argument);
}

// The answers as typed, in the window and on the command line alike: one setter in core.
TEST_F(StorageSizing, TypedAnswersAreParsedAndCheckedNamingTheFieldByItsLabel)
{
    using K = herd::StorageInputError::Kind;
    struct Case {
        const char* column;
        const char* text;
        std::optional<double> stored;   // when accepted
        std::optional<K> refused;       // when refused
        const char* message = "";       // the whole message when refused
    };
    const Case cases[] = {
        {"W", "-", {}, K::NotANumber,
         "Nieprawidłowa wartość pola \"Wysokość składowania obornika na płycie\": \"-\" nie jest liczbą."},
        {"G2", "abc", {}, K::NotANumber,
         "Nieprawidłowa wartość pola \"Powierzchnia wybiegu niezadaszonego - ściółka\": \"abc\" nie jest liczbą."},
        {"W", "1,5", 1.5, {}},
        {"W", " 2.25 ", 2.25, {}},
        {"G3", "2", 2.0, {}},
        {"H1", "", std::nullopt, {}},
        {"U1", "150", {}, K::OutOfRange,
         "Wartość \"150\" pola \"Zbycie obornika na podstawie umów\" jest poza zakresem (od 0 do 100)."},
        {"G2", "-5", {}, K::OutOfRange,
         "Wartość \"-5\" pola \"Powierzchnia wybiegu niezadaszonego - ściółka\" jest poza zakresem (najmniejsza "
         "dopuszczalna wartość: 0)."},
        {"W", "1,2,3", {}, K::NotANumber,
         "Nieprawidłowa wartość pola \"Wysokość składowania obornika na płycie\": \"1,2,3\" nie jest liczbą."},
        {"chk_1", "1", 1.0, {}},
        {"chk_4", "0", 0.0, {}},
        {"chk_6", "", std::nullopt, {}},
        {"chk_1", "2", {}, K::NotAFlag,
         "Nieprawidłowa wartość pola \"Obornik z głębokiej ściółki na płycie\": \"2\". Dozwolone wartości: 0 lub 1."},
        {"chk_7", "1,0", {}, K::NotAFlag,
         "Nieprawidłowa wartość pola \"Zadaszenie płyty lub przykrycie zbiornika\": \"1,0\". Dozwolone wartości: 0 "
         "lub 1."},
        {"X9", "1", {}, K::UnknownField,
         "Nieznane pole \"X9\". Można zmieniać pola: chk_1, chk_2, chk_4, chk_5, chk_6, chk_7, chk_9, W, G2, G3, H1, H3, "
         "U1, U2, U3."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.column) + "=" + c.text);
        auto s = herd::StorageSizing::load(db, fy);
        s.set(StorageField::W, 3.0);
        s.set(StorageField::G2, 7.0);
        s.set(StorageField::U1, 7.0);
        s.set(StorageField::Chk1, 0.0);
        const auto before = s.answers().values;
        try {
            s.setText(c.column, c.text);
            ASSERT_FALSE(c.refused) << "accepted";
            EXPECT_EQ(s.get(*herd::storageFieldByColumn(c.column)), c.stored);
        } catch (const herd::StorageInputError& e) {
            ASSERT_TRUE(c.refused) << e.what();
            EXPECT_EQ(e.kind(), *c.refused);
            EXPECT_EQ(std::string(e.what()), c.message);
            EXPECT_EQ(e.column(), c.column);
            EXPECT_EQ(s.answers().values, before) << "a refused text assigns nothing";
        }
    }
    auto s = herd::StorageSizing::load(db, fy);
    s.setText(StorageField::U1, "30");
    EXPECT_EQ(s.get(StorageField::U2), 30.0) << "the typed manure share is copied too";
    EXPECT_EQ(sizingRows(db, fy), 0) << "typing stores nothing";
}

TEST(StorageSizingShipped, TanksWithoutACoefficientPerLivestockUnitHoldTheHerdsOwnProduction)
{
    // The shipped data give tank coefficients per livestock unit for cattle only (container row 1):
    // a pig or poultry farm's tanks hold the animals' own yearly production of liquid manure and
    // slurry as the herd turnover stored it, and the storage period six months of it.
    TempDir dir;
    Database db = openShippedCopy(dir);
    ASSERT_FALSE(db.scalar<double>("SELECT coef_ZnGce FROM t_container_volume_coef WHERE id = 2").has_value());
    struct Case {
        const char* label;
        int type;
        double pl, bz, liquidProduction, slurryProduction;
        herd::StorageAnswers answers;
        double liquid, slurry, slurryUnits; // X1_11, X1_12, X1_3
        bool liquidFromProduction, slurryFromProduction;
    };
    const Case cases[] = {
        // 100 fatteners on slurry, 1,9 m3 a head: 190 m3 a year, 95 for six months; 0,14 DJP a head.
        {"fatteners on slurry", 19, 0, 100, 0, 190, {}, 0, 190, 14, false, true},
        // Grazing applies the container row's slurry factor C (0,3), as it does to a coefficient.
        {"fatteners on slurry, grazing", 19, 0, 100, 0, 190, answers({{StorageField::Chk4, 1}}), 0, 57, 14, false, true},
        // Sows on shallow litter: 20 × 1,8 m3 of liquid manure.
        {"sows on shallow litter", 16, 20, 0, 36, 0, {}, 36, 0, 0, true, false},
        // Laying hens: their litter-free output is droppings, kept on the slab, not in a tank.
        {"laying hens", 39, 0, 5000, 0, 0, {}, 0, 0, 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        store::Savepoint undo(db, "one_case");
        const auto f = addClient(db, 10);
        db.exec("INSERT INTO t_obrot_stada (id_info, id_year, id_type_animal, pl_ob_col_sr, bz_col_sr, "
                "pl_ob_g_prod_og, bz_prod_og) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
                f.clientId, f.yearId, c.type, c.pl, c.bz, c.liquidProduction, c.slurryProduction);
        auto s = herd::StorageSizing::load(db, f);
        for (const auto& field : herd::storageFields())
            if (c.answers[field.field])
                s.set(field.field, c.answers[field.field]);
        s.show();
        const auto out = s.saveAndRecalculate(db);
        ASSERT_FALSE(out.refused);
        const auto& r = out.results;
        EXPECT_TRUE(r.allMissing().empty()) << herd::describe(r.allMissing().front());
        EXPECT_DOUBLE_EQ(value(r, R::X1_11), c.liquid);
        EXPECT_DOUBLE_EQ(value(r, R::X1_12), c.slurry);
        EXPECT_DOUBLE_EQ(value(r, R::X_17), util::round2(c.liquid / 12 * 6));
        EXPECT_DOUBLE_EQ(value(r, R::X_18), util::round2(c.slurry / 12 * 6));
        EXPECT_DOUBLE_EQ(value(r, R::X1_3), c.slurryUnits);
        EXPECT_EQ(r.fromProduction[1], c.liquidFromProduction);
        EXPECT_EQ(r.fromProduction[2], c.slurryFromProduction);
        // The page, the command line and the printed sizing say how the tanks were sized.
        const auto note = herd::StorageSizing::load(db, f).methodNote();
        EXPECT_EQ(note, herd::storageMethodNote(r));
        EXPECT_EQ(db.scalar<std::string>("SELECT T_1 FROM t_plita_obornika WHERE id_info = ?1", f.clientId),
                  note.empty() ? std::nullopt : std::optional<std::string>(note));
        if (c.slurryFromProduction)
            EXPECT_EQ(note.rfind("Zbiornik na gnojowicę: ", 0), 0u) << note;
        if (c.liquidFromProduction)
            EXPECT_EQ(note.rfind("Zbiornik na gnojówkę: ", 0), 0u) << note;
        if (!c.liquidFromProduction && !c.slurryFromProduction)
            EXPECT_TRUE(note.empty()) << note;
    }
}
