// The generation of the farm's natural-fertilizer items from the herd and the nutrients of the
// mixed items. Expected values are worked out by hand from the generation rules.

#include "herd/natural_generation.h"
#include "../store/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace zentrix;
using namespace zentrix::testing;
using store::Database;

namespace {

// One row of t_list_natural as read back. The optional members keep a NULL column apart from a
// stored 0, which is what the tests on missing figures need.
struct Item {
    std::string name;
    // In order, these hold col_natural, col_azot, col_Azot_tn, J and W: the item's amount, its
    // total nitrogen, the nitrogen per unit and the autumn and spring equivalents.
    std::optional<double> quantity, nitrogen, perUnit, j, w;
    std::optional<std::int64_t> fert, groupOb;
    std::optional<double> p2o5, k2o, mg, cao;
    // These are filled with -1 when the flag column is NULL, so an expectation of 0 fails on a
    // NULL flag.
    std::int64_t purchased = 0, added = 0;
    std::int64_t idInfo = 0, idYear = 0;
};

// The rows of t_list_natural of a farm-year by identifier, read straight from the table.
std::multimap<std::int64_t, Item> items(Database& db, app::FarmYear fy)
{
    // The column order here fixes the getter indexes below: 0 is the key, and 1–16 fill the
    // members in declaration order. Rows of any other farm or year are filtered out.
    auto st = db.prepare("SELECT id, name, col_natural, col_azot, col_Azot_tn, J, W, id_natural_fert, "
                         "id_group_ob_przed, col_P2O5, col_K2O, col_Mg, col_CaO, chk_zakup, chk_add, "
                         "id_info, id_year FROM t_list_natural WHERE id_info = ?1 AND id_year = ?2");
    st.bindAll(fy.clientId, fy.yearId);
    std::multimap<std::int64_t, Item> out;
    while (st.step()) {
        Item it;
        it.name = st.getOptText(1).value_or("");
        it.quantity = st.getOptDouble(2);
        it.nitrogen = st.getOptDouble(3);
        it.perUnit = st.getOptDouble(4);
        it.j = st.getOptDouble(5);
        it.w = st.getOptDouble(6);
        it.fert = st.getOptInt64(7);
        it.groupOb = st.getOptInt64(8);
        it.p2o5 = st.getOptDouble(9);
        it.k2o = st.getOptDouble(10);
        it.mg = st.getOptDouble(11);
        it.cao = st.getOptDouble(12);
        // A NULL chk_zakup or chk_add becomes -1 rather than 0, so the fixed rows' "0"
        // expectations really test a stored zero.
        it.purchased = st.getOptInt64(13).value_or(-1);
        it.added = st.getOptInt64(14).value_or(-1);
        // id_info and id_year are read as plain integers; the WHERE clause means they always equal
        // the requested farm-year.
        it.idInfo = st.getInt64(15);
        it.idYear = st.getInt64(16);
        // Keyed by the row id in a multimap, so a duplicated id shows up twice instead of being
        // merged, and iteration runs in ascending id order.
        out.emplace(st.getInt64(0), it);
    }
    return out;
}

// Identifiers in ascending order, repeats kept.
std::vector<std::int64_t> ids(Database& db, app::FarmYear fy)
{
    // Relies on the multimap's ordering, so the result can be compared with a sorted vector; a
    // duplicate id would appear twice.
    std::vector<std::int64_t> out;
    for (const auto& [id, it] : items(db, fy))
        out.push_back(id);
    return out;
}

// The four flags are written to Ob_mix, Gnca_mix, Pomiot_mix and Odch_mix. The tests below show
// that only the value 1 turns mixing on for a kind.
struct Mixing {
    int manure = 0, slurry = 0, droppings = 0, excrement = 0;
};

// Adds a farm row for `year` and returns its new row id as clientId, with the year itself as
// yearId.
app::FarmYear addClient(Database& db, int year, Mixing m = {})
{
    db.exec("INSERT INTO t_info (name_firm, id_year, Ob_mix, Gnca_mix, Pomiot_mix, Odch_mix) "
            "VALUES ('Gospodarstwo', ?1, ?2, ?3, ?4, ?5)",
            year, m.manure, m.slurry, m.droppings, m.excrement);
    return {db.lastInsertRowId(), year};
}

// Takes the lowest-numbered animal type of the group, so every herd row added through
// addHerdToGroup for one group shares that type.
std::int64_t typeOf(Database& db, int group)
{
    return *db.scalar<std::int64_t>("SELECT min(id) FROM t_type_animal WHERE id_group_animal = ?1", group);
}

// Read from the shipped table, because generated item names end with the group's name in
// parentheses.
std::string groupName(Database& db, int group)
{
    return *db.scalar<std::string>("SELECT name FROM t_group_animal WHERE id = ?1", group);
}

// Builds the INSERT from the given column/value pairs. Columns that are not named are left to the
// table's defaults, which is how tests produce rows with a missing figure.
void addHerd(Database& db, app::FarmYear fy, std::int64_t type,
             const std::vector<std::pair<std::string, double>>& values)
{
    std::string cols = "id_info, id_year, id_type_animal", marks = "?1, ?2, ?3";
    for (std::size_t i = 0; i < values.size(); ++i) {
        cols += ", " + values[i].first;
        // Parameters ?1–?3 are taken by the farm, the year and the type, so value i goes to
        // ?(i+4); with two values the marks read "?1, ?2, ?3, ?4, ?5".
        marks += ", ?" + std::to_string(i + 4);
    }
    auto st = db.prepare("INSERT INTO t_obrot_stada (" + cols + ") VALUES (" + marks + ")");
    st.bind(1, fy.clientId).bind(2, fy.yearId).bind(3, type);
    for (std::size_t i = 0; i < values.size(); ++i)
        st.bind(static_cast<int>(i + 4), values[i].second);
    st.run();
}

void addHerdToGroup(Database& db, app::FarmYear fy, int group,
                    const std::vector<std::pair<std::string, double>>& values)
{
    addHerd(db, fy, typeOf(db, group), values);
}

// The autumn/spring equivalent pairs for three kinds. In the cases below, Ob feeds the manure
// items, Gn feeds liquid manure, and G_P_Od feeds slurry, droppings and excrement.
struct Terms {
    std::optional<double> autumnOb, springOb, autumnGpo, springGpo, autumnGn, springGn;
};

// Gives `group` its own nitrogen-equivalent row with the given values.
void setTerms(Database& db, int group, const Terms& t)
{
    // Each group gets a separate row id, such as 103 for group 3. INSERT OR REPLACE lets a loop or
    // a second call overwrite the values instead of failing on the key.
    const std::int64_t row = 100 + group;
    db.exec("INSERT OR REPLACE INTO t_nitr_fert_by_time (id, name_ist_nitr, term_autumn_Ob, term_spring_Ob, "
            "term_autumn_G_P_Od, term_spring_G_P_Od, term_autumn_Gn, term_spring_Gn) "
            "VALUES (?1, 'test', ?2, ?3, ?4, ?5, ?6, ?7)",
            row, t.autumnOb, t.springOb, t.autumnGpo, t.springGpo, t.autumnGn, t.springGn);
    // Points the group at the row just written, so generation reads these equivalents for that
    // group.
    db.exec("UPDATE t_group_animal SET id_term_s = ?1 WHERE id = ?2", row, group);
}

// In the cases below, chk_pom_odch 1 with od_type 3 gives droppings, od_type 1 or 2 gives
// excrement, and chk_pom_odch 0 gives slurry even for a droppings group.
void setGroupKind(Database& db, int group, int pomOdch, int odType)
{
    db.exec("UPDATE t_group_animal SET chk_pom_odch = ?1, od_type = ?2 WHERE id = ?3", pomOdch, odType, group);
}

// Written to the catalogue's P, K2O, MgO and Ca columns. Generated items carry them as col_P2O5,
// col_K2O, col_Mg and col_CaO.
struct Nutrients {
    std::optional<double> p, k2o, mgo, ca;
};

// N is always written as 0. An empty optional stores NULL, which tests use for a catalogue row
// that lacks a nutrient.
void setCatalogue(Database& db, std::int64_t id, const Nutrients& n)
{
    db.exec("INSERT OR REPLACE INTO t_list_natural_sprav (id, name, N, P, K2O, MgO, Ca) "
            "VALUES (?1, 'test', 0, ?2, ?3, ?4, ?5)",
            id, n.p, n.k2o, n.mgo, n.ca);
}

// The scratch table used while weighing mixed nutrients. Tests expect it to be empty after every
// generation, including one that fails.
std::int64_t scratchRows(Database& db)
{
    return *db.scalar<std::int64_t>("SELECT count(*) FROM t_natural_calc_hl");
}

// Each test gets its own copy of the shipped database in a temporary directory. `dir` is declared
// first, so it is initialised before `db` opens the copy inside it.
struct NaturalGeneration : ::testing::Test {
    TempDir dir;
    Database db = openShippedCopy(dir);
};

} // namespace

TEST_F(NaturalGeneration, AFarmYearWithoutHerdGetsOnlyTheTwoFieldOperationRows)
{
    const auto fy = addClient(db, 10);
    herd::createListNaturalClient(db, fy);

    const auto list = items(db, fy);
    // ASSERT rather than EXPECT, because the find() results below are dereferenced without a
    // check.
    ASSERT_EQ(ids(db, fy), (std::vector<std::int64_t>{40001, 40002}));
    const auto& mixing = list.find(40001)->second;
    const auto& straw = list.find(40002)->second;
    EXPECT_EQ(mixing.name, "Wymieszanie nawozu z glebą");
    EXPECT_EQ(straw.name, "Przyoranie słomy");
    // The two fixed rows carry a stored 0 in every figure and flag, not NULL (a NULL flag would
    // read -1).
    for (const auto* it : {&mixing, &straw}) {
        EXPECT_EQ(it->quantity, 0.0);
        EXPECT_EQ(it->nitrogen, 0.0);
        EXPECT_EQ(it->perUnit, 0.0);
        EXPECT_EQ(it->j, 0.0);
        EXPECT_EQ(it->w, 0.0);
        EXPECT_EQ(it->fert, 0);
        EXPECT_EQ(it->groupOb, 0);
        EXPECT_EQ(it->purchased, 0);
        EXPECT_EQ(it->added, 0);
    }
}

TEST_F(NaturalGeneration, RowsOfOneGroupAddUpToOneItem)
{
    const auto fy = addClient(db, 10);
    // Group 1's manure pair is 0.3/0.35; the other kinds' values differ, so a wrong pair would
    // show.
    setTerms(db, 1, {0.3, 0.35, 0.5, 0.6, 0.4, 0.45});
    // Two types of the same group, both on deep litter.
    addHerd(db, fy, 2, {{"gl_ob_prod_og", 10}, {"gl_ob_og_v_naw", 40}});
    // Both rows of the group are summed into one item: 10 + 5 = 15 t and 40 + 25 = 65 kg N.
    addHerd(db, fy, 3, {{"gl_ob_prod_og", 5}, {"gl_ob_og_v_naw", 25}});
    herd::createListNaturalClient(db, fy);

    const auto list = items(db, fy);
    ASSERT_EQ(list.count(11001), 1u);
    const auto& it = list.find(11001)->second;
    EXPECT_EQ(it.name, "Obornik z obory głębokiej (" + groupName(db, 1) + ")");
    EXPECT_DOUBLE_EQ(*it.quantity, 15);
    EXPECT_DOUBLE_EQ(*it.nitrogen, 65);
    // The stored per-unit figure is rounded to two decimals, so it compares equal to 4.33 and not
    // to 65 / 15.
    EXPECT_DOUBLE_EQ(*it.perUnit, 4.33); // 65 / 15 = 4.333…
    EXPECT_DOUBLE_EQ(*it.j, 0.3);
    EXPECT_DOUBLE_EQ(*it.w, 0.35);
    // Deep-litter manure carries fertilizer kind 11 and manure-group 3, whatever the animal group.
    EXPECT_EQ(it.fert, 11);
    EXPECT_EQ(it.groupOb, 3);
    EXPECT_EQ(it.idInfo, fy.clientId);
    EXPECT_EQ(it.idYear, fy.yearId);
}

TEST_F(NaturalGeneration, EachKindGivesItsSeparateItem)
{
    // Distinct equivalents per kind, so the pair each item takes shows.
    const Terms terms{0.11, 0.12, 0.21, 0.22, 0.31, 0.32};
    // `quantity` and `nitrogen` name the herd columns filled for the case, `opening` is the start
    // of the expected name, and j/w reveal which kind's pair was used: 0.11/0.12 Ob, 0.21/0.22
    // G_P_Od, 0.31/0.32 Gn.
    struct Case {
        const char* label;
        int group, pomOdch, odType;
        const char* quantity;
        const char* nitrogen;
        std::int64_t id;
        const char* opening;
        int fert, groupOb;
        double j, w;
    };
    // The open system reuses fertilizer kind 11 but gets its own identifier. Group 19 gives a
    // droppings item with chk_pom_odch 1 and a slurry item with 0.
    const Case cases[] = {
        {"deep litter", 1, 0, 0, "gl_ob_prod_og", "gl_ob_og_v_naw", 11001, "Obornik z obory głębokiej (", 11, 3, 0.11, 0.12},
        {"shallow litter", 1, 0, 0, "pl_ob_prod_og", "pl_ob_og_v_naw", 12001, "Obornik z obory płytkiej (", 12, 3, 0.11, 0.12},
        {"liquid manure", 1, 0, 0, "pl_ob_g_prod_og", "pl_ob_g_og_v_naw", 13001, "Gnojówka z obory płytkiej (", 13, 5, 0.31, 0.32},
        {"open system", 1, 0, 0, "so_prod_og", "so_og_v_naw", 22001, "Obornik z systemu otwartego (", 11, 3, 0.11, 0.12},
        {"slurry", 3, 0, 0, "bz_prod_og", "bz_og_v_naw", 14003, "Gnojowica z obory bezściółkowej (", 14, 4, 0.21, 0.22},
        {"droppings", 19, 1, 3, "bz_prod_og", "bz_og_v_naw", 150019, "Pomiot (", 15, 1, 0.21, 0.22},
        {"excrement od_type 2", 15, 1, 2, "bz_prod_og", "bz_og_v_naw", 150015, "Odchody (", 16, 1, 0.21, 0.22},
        {"excrement od_type 1", 13, 1, 1, "bz_prod_og", "bz_og_v_naw", 150013, "Odchody (", 16, 1, 0.21, 0.22},
        {"slurry of a droppings group set to slurry", 19, 0, 3, "bz_prod_og", "bz_og_v_naw", 140019, "Gnojowica z obory bezściółkowej (", 14, 4, 0.21, 0.22},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A new farm-year per case keeps earlier cases' items out of the list. The group rows are
        // shared, so each case sets the terms and kind of its own group again.
        const auto fy = addClient(db, 10);
        setTerms(db, c.group, terms);
        setGroupKind(db, c.group, c.pomOdch, c.odType);
        addHerdToGroup(db, fy, c.group, {{c.quantity, 12.5}, {c.nitrogen, 50}});
        herd::createListNaturalClient(db, fy);

        // Sorted because ids() comes back ascending, for example 11001 before the fixed rows and
        // 150019 after them.
        std::vector<std::int64_t> expected{c.id, 40001, 40002};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(ids(db, fy), expected);
        const auto list = items(db, fy);
        const auto found = list.find(c.id);
        ASSERT_NE(found, list.end());
        const auto& it = found->second;
        EXPECT_EQ(it.name, c.opening + groupName(db, c.group) + ")");
        EXPECT_DOUBLE_EQ(*it.quantity, 12.5);
        EXPECT_DOUBLE_EQ(*it.nitrogen, 50);
        // 50 kg N over 12.5 t gives 4 for every case.
        EXPECT_DOUBLE_EQ(*it.perUnit, 4);
        EXPECT_DOUBLE_EQ(*it.j, c.j);
        EXPECT_DOUBLE_EQ(*it.w, c.w);
        EXPECT_EQ(it.fert, c.fert);
        EXPECT_EQ(it.groupOb, c.groupOb);
    }
}

TEST_F(NaturalGeneration, AMissingFigureLeavesTheItemEmptyWhereAnEmptyRowAddsNothing)
{
    const auto fy = addClient(db, 10);
    setTerms(db, 1, {0.3, 0.3, 0.5, 0.6, 0.5, 0.6});
    addHerdToGroup(db, fy, 1, {{"gl_ob_prod_og", 8}});                 // nitrogen content missing
    addHerdToGroup(db, fy, 1, {{"gl_ob_og_v_naw", 30}});               // no heads, no quantity: not taken
    addHerdToGroup(db, fy, 1, {{"gl_ob_prod_og", 2}, {"gl_ob_og_v_naw", 12}});
    herd::createListNaturalClient(db, fy);

    auto it = items(db, fy).find(11001)->second;
    // 8 + 2 t. The nitrogen-only row has no quantity and is not taken, so its 30 kg neither adds
    // to the item nor empties it.
    EXPECT_DOUBLE_EQ(*it.quantity, 10);
    EXPECT_FALSE(it.nitrogen.has_value()) << "8 t without its nitrogen is not 0 kg N";
    EXPECT_FALSE(it.perUnit.has_value());

    // Heads kept on deep litter whose production the animal type lacks: the amount is missing too.
    db.exec("DELETE FROM t_obrot_stada WHERE id_info = ?1", fy.clientId);
    // Heads with no production figure: the amount of this row is unknown.
    addHerdToGroup(db, fy, 1, {{"gl_ob_col_sr", 100}});
    addHerdToGroup(db, fy, 1, {{"gl_ob_col_sr", 20}, {"gl_ob_prod_og", 100}, {"gl_ob_og_v_naw", 390}});
    // Generating again replaces the existing 11001 item instead of adding a second one.
    herd::createListNaturalClient(db, fy);
    it = items(db, fy).find(11001)->second;
    EXPECT_FALSE(it.quantity.has_value()) << "not the 100 t of the rows that have their figures";
    EXPECT_FALSE(it.nitrogen.has_value());
}

TEST_F(NaturalGeneration, AnEmptySeasonalEquivalentLeavesJAndWEmpty)
{
    const auto fy = addClient(db, 10);
    // Group 1 has no manure pair, while its other kinds do; group 3 is pointed at an absent row
    // below.
    setTerms(db, 1, {std::nullopt, std::nullopt, 0.5, 0.6, 0.5, 0.6});
    db.exec("UPDATE t_group_animal SET id_term_s = 999 WHERE id = 3"); // no such row
    addHerdToGroup(db, fy, 1, {{"gl_ob_prod_og", 10}, {"gl_ob_og_v_naw", 40}});
    addHerdToGroup(db, fy, 3, {{"bz_prod_og", 20}, {"bz_og_v_naw", 60}});
    herd::createListNaturalClient(db, fy);

    const auto list = items(db, fy);
    const auto& manure = list.find(11001)->second;
    EXPECT_FALSE(manure.j);
    EXPECT_FALSE(manure.w);
    // The per-unit figure, 40 / 10 = 4, does not depend on the equivalents being present.
    EXPECT_DOUBLE_EQ(*manure.perUnit, 4);
    const auto& slurry = list.find(14003)->second;
    EXPECT_FALSE(slurry.j);
    EXPECT_FALSE(slurry.w);
    // A group whose equivalent row is missing still gets its item, with its amount, and only J and
    // W are empty.
    EXPECT_DOUBLE_EQ(*slurry.quantity, 20);
}

TEST_F(NaturalGeneration, MixedManureWeighsTheEquivalentsOfItsRows)
{
    const auto fy = addClient(db, 10, {.manure = 1});
    // The 0.9 values of the other kinds would show up in J or W if the wrong pair were weighed.
    setTerms(db, 1, {0.5, 0.6, 0.9, 0.9, 0.9, 0.9});
    setTerms(db, 3, {0.3, 0.4, 0.9, 0.9, 0.9, 0.9});
    addHerdToGroup(db, fy, 1, {{"gl_ob_prod_og", 10}, {"gl_ob_og_v_naw", 40}});
    // Deep litter of group 1 and shallow litter of group 3 both go into the mixed manure.
    addHerdToGroup(db, fy, 3, {{"pl_ob_prod_og", 30}, {"pl_ob_og_v_naw", 90}});
    herd::createListNaturalClient(db, fy);

    EXPECT_EQ(ids(db, fy), (std::vector<std::int64_t>{20001, 40001, 40002}))
        << "no separate manure items when the farm mixes manure";
    const auto it = items(db, fy).find(20001)->second;
    EXPECT_EQ(it.name, "Obornik mieszany");
    // 10 + 30 = 40 t, 40 + 90 = 130 kg N, and 130 / 40 = 3.25.
    EXPECT_DOUBLE_EQ(*it.quantity, 40);
    EXPECT_DOUBLE_EQ(*it.nitrogen, 130);
    EXPECT_DOUBLE_EQ(*it.perUnit, 3.25);
    EXPECT_DOUBLE_EQ(*it.j, 0.35); // (0.5 × 10 + 0.3 × 30) / 40
    EXPECT_DOUBLE_EQ(*it.w, 0.45); // (0.6 × 10 + 0.4 × 30) / 40
    // Every mixed item carries fertilizer kind 19.
    EXPECT_EQ(it.fert, 19);
    EXPECT_EQ(it.groupOb, 3);
    // The scratch rows used for the weighing are gone once generation ends.
    EXPECT_EQ(scratchRows(db), 0);
}

TEST_F(NaturalGeneration, MixedItemsRoundEachRowsShareBeforeDividing)
{
    // Each row: 0.35 × 0.04 = 0.014 → 0.01; three rows: 0.03 / 0.12 = 0.25 (unrounded it would
    // be the group's 0.35).
    const auto fy = addClient(db, 10, {.slurry = 1});
    // Only the G_P_Od pair (0.35) matters for slurry; the 0.9 values belong to the other kinds.
    setTerms(db, 3, {0.9, 0.9, 0.35, 0.35, 0.9, 0.9});
    for (int i = 0; i < 3; ++i)
        addHerdToGroup(db, fy, 3, {{"bz_prod_og", 0.04}, {"bz_og_v_naw", 0.1}});
    herd::createListNaturalClient(db, fy);

    const auto it = items(db, fy).find(20003)->second;
    // NEAR rather than DOUBLE_EQ, because 0.04 added three times is not exactly 0.12 in floating
    // point.
    EXPECT_NEAR(*it.quantity, 0.12, 1e-12);
    EXPECT_DOUBLE_EQ(*it.j, 0.25);
    // 0.3 kg N over 0.12 t gives 2.5.
    EXPECT_DOUBLE_EQ(*it.perUnit, 2.5);
}

TEST_F(NaturalGeneration, EveryMixedKindGivesOneItemForTheFarm)
{
    struct Case {
        const char* label;
        Mixing mixing;
        int groupA, groupB, pomOdch, odType;
        const char* quantity;
        const char* nitrogen;
        std::int64_t id;
        const char* name;
        int groupOb;
        double j, w; // from the groups' equivalents below, weighted 20 : 60
    };
    // Group A: Ob 0.1/0.2, G_P_Od 0.5/0.6, Gn 0.7/0.8; group B: Ob 0.3/0.4, G_P_Od 0.1/0.2, Gn 0.3/0.4.
    const Case cases[] = {
        {"liquid manure", {.manure = 1}, 1, 3, 0, 0, "pl_ob_g_prod_og", "pl_ob_g_og_v_naw", 20002, "Gnojówka mieszana", 5,
         (0.7 * 20 + 0.3 * 60) / 80, (0.8 * 20 + 0.4 * 60) / 80},
        {"open system", {.manure = 1}, 1, 3, 0, 0, "so_prod_og", "so_og_v_naw", 2200, "Obornik mieszany z systemu otwartego", 3,
         (0.1 * 20 + 0.3 * 60) / 80, (0.2 * 20 + 0.4 * 60) / 80},
        {"slurry", {.slurry = 1}, 1, 3, 0, 0, "bz_prod_og", "bz_og_v_naw", 20003, "Gnojowica mieszana", 4,
         (0.5 * 20 + 0.1 * 60) / 80, (0.6 * 20 + 0.2 * 60) / 80},
        {"droppings", {.droppings = 1}, 16, 29, 1, 3, "bz_prod_og", "bz_og_v_naw", 20004, "Pomiot mieszany", 1,
         (0.5 * 20 + 0.1 * 60) / 80, (0.6 * 20 + 0.2 * 60) / 80},
        {"excrement", {.excrement = 1}, 12, 13, 1, 1, "bz_prod_og", "bz_og_v_naw", 20005, "Odchody mieszany", 1,
         (0.5 * 20 + 0.1 * 60) / 80, (0.6 * 20 + 0.2 * 60) / 80},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case switches on just its own mixing flag, on a new farm-year.
        const auto fy = addClient(db, 10, c.mixing);
        setTerms(db, c.groupA, {0.1, 0.2, 0.5, 0.6, 0.7, 0.8});
        setTerms(db, c.groupB, {0.3, 0.4, 0.1, 0.2, 0.3, 0.4});
        setGroupKind(db, c.groupA, c.pomOdch, c.odType);
        setGroupKind(db, c.groupB, c.pomOdch, c.odType);
        addHerdToGroup(db, fy, c.groupA, {{c.quantity, 20}, {c.nitrogen, 50}});
        addHerdToGroup(db, fy, c.groupB, {{c.quantity, 60}, {c.nitrogen, 110}});
        herd::createListNaturalClient(db, fy);

        EXPECT_EQ(ids(db, fy), (std::vector<std::int64_t>{c.id, 40001, 40002}));
        const auto list = items(db, fy);
        const auto found = list.find(c.id);
        ASSERT_NE(found, list.end());
        const auto& it = found->second;
        EXPECT_EQ(it.name, c.name);
        EXPECT_DOUBLE_EQ(*it.quantity, 80);
        EXPECT_DOUBLE_EQ(*it.nitrogen, 160);
        EXPECT_DOUBLE_EQ(*it.perUnit, 2);
        // A tolerance of 0.005, because each row's share is rounded to two decimals before
        // dividing.
        EXPECT_NEAR(*it.j, c.j, 0.005);
        EXPECT_NEAR(*it.w, c.w, 0.005);
        EXPECT_EQ(it.fert, 19);
        // Manure-group per kind: 5 for liquid manure, 3 for open-system manure, 4 for slurry, 1
        // for droppings and excrement.
        EXPECT_EQ(it.groupOb, c.groupOb);
    }
}

TEST_F(NaturalGeneration, Group19SwapsTheEquivalentsOfMixedOpenSystemManureAndMixedDroppings)
{
    // Group 19: Ob 0.11/0.12, G_P_Od 0.21/0.22; group 1 and 29: Ob 0.41/0.42, G_P_Od 0.51/0.52.
    struct Case {
        const char* label;
        Mixing mixing;
        const char* quantity;
        std::vector<std::pair<int, double>> rows; // group, quantity
        std::int64_t id;
        std::optional<double> j, w;
    };
    // Mixed open-system manure gives group 19 its G_P_Od pair and the other groups their Ob pair;
    // mixed droppings does the reverse.
    const Case cases[] = {
        {"open system, group 19 alone takes the droppings pair", {.manure = 1}, "so_prod_og", {{19, 10}}, 2200, 0.21, 0.22},
        {"open system, another group takes the manure pair", {.manure = 1}, "so_prod_og", {{1, 10}}, 2200, 0.41, 0.42},
        {"open system, both weighted", {.manure = 1}, "so_prod_og", {{19, 10}, {1, 30}}, 2200,
         0.36 /* (0.21×10 + 0.41×30)/40 */, 0.37 /* (0.22×10 + 0.42×30)/40 */},
        {"droppings, group 19 alone takes the manure pair", {.droppings = 1}, "bz_prod_og", {{19, 10}}, 20004, 0.11, 0.12},
        {"droppings, another group takes the droppings pair", {.droppings = 1}, "bz_prod_og", {{29, 10}}, 20004, 0.51, 0.52},
        {"droppings, both weighted", {.droppings = 1}, "bz_prod_og", {{19, 20}, {29, 20}}, 20004,
         0.31 /* (0.11×20 + 0.51×20)/40 */, 0.32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto fy = addClient(db, 10, c.mixing);
        setTerms(db, 19, {0.11, 0.12, 0.21, 0.22, 0.9, 0.9});
        setTerms(db, 1, {0.41, 0.42, 0.51, 0.52, 0.9, 0.9});
        setTerms(db, 29, {0.41, 0.42, 0.51, 0.52, 0.9, 0.9});
        for (const auto& [group, q] : c.rows)
            addHerdToGroup(db, fy, group, {{c.quantity, q}});
        herd::createListNaturalClient(db, fy);

        const auto list = items(db, fy);
        const auto found = list.find(c.id);
        ASSERT_NE(found, list.end());
        // Optionals are compared exactly, so an empty result fails as well as a wrong number.
        EXPECT_EQ(found->second.j, c.j);
        EXPECT_EQ(found->second.w, c.w);
    }
}

TEST_F(NaturalGeneration, AMixedItemWithAnEmptyEquivalentOnAnyRowLeavesItEmpty)
{
    const auto fy = addClient(db, 10, {.manure = 1});
    // Only group 1's autumn manure equivalent is empty; its spring one and group 3's pair are
    // present.
    setTerms(db, 1, {std::nullopt, 0.6, 0.5, 0.6, 0.5, 0.6});
    setTerms(db, 3, {0.3, 0.4, 0.5, 0.6, 0.5, 0.6});
    addHerdToGroup(db, fy, 1, {{"gl_ob_prod_og", 10}, {"gl_ob_og_v_naw", 40}});
    addHerdToGroup(db, fy, 3, {{"gl_ob_prod_og", 30}, {"gl_ob_og_v_naw", 90}});
    herd::createListNaturalClient(db, fy);

    const auto it = items(db, fy).find(20001)->second;
    EXPECT_FALSE(it.j) << "0.3 × 30 / 40 would be a wrong autumn equivalent";
    // Spring is unaffected: (0.6 × 10 + 0.4 × 30) / 40 = 0.45.
    EXPECT_DOUBLE_EQ(*it.w, 0.45);
    // The amount is summed even though J is empty.
    EXPECT_DOUBLE_EQ(*it.quantity, 40);
}

TEST_F(NaturalGeneration, MixingWithoutProductionGivesNoItem)
{
    // All four kinds are mixed, given positionally: manure, slurry, droppings, excrement.
    const auto fy = addClient(db, 10, {1, 1, 1, 1});
    // Heads with a production of 0, so no kind has any amount.
    addHerdToGroup(db, fy, 1, {{"gl_ob_col_sr", 10}, {"gl_ob_prod_og", 0}});
    herd::createListNaturalClient(db, fy);
    // Not even an empty mixed item is written.
    EXPECT_EQ(ids(db, fy), (std::vector<std::int64_t>{40001, 40002}));
    EXPECT_EQ(scratchRows(db), 0);
}

TEST_F(NaturalGeneration, OnlyAFlagEqualToOneMixes)
{
    // A flag of 2 does not mix, so the deep-litter item stays separate.
    const auto fy = addClient(db, 10, {.manure = 2});
    addHerdToGroup(db, fy, 1, {{"gl_ob_prod_og", 10}, {"gl_ob_og_v_naw", 40}});
    herd::createListNaturalClient(db, fy);
    EXPECT_EQ(ids(db, fy), (std::vector<std::int64_t>{11001, 40001, 40002}));
}

TEST_F(NaturalGeneration, MixedItemsTakeTheNutrientsOfTheirComponentsWeightedByQuantity)
{
    const auto fy = addClient(db, 10, {.manure = 1});
    // Components 11001 (deep litter, group 1) and 12003 (shallow litter, group 3).
    setCatalogue(db, 11001, {3, 6, std::nullopt, 4});
    setCatalogue(db, 12003, {2, std::nullopt, std::nullopt, 5});
    addHerdToGroup(db, fy, 1, {{"gl_ob_prod_og", 10}, {"gl_ob_og_v_naw", 40}});
    // 90 t of shallow-litter manure of group 3 against 10 t of deep litter of group 1.
    addHerdToGroup(db, fy, 3, {{"pl_ob_prod_og", 90}, {"pl_ob_og_v_naw", 90}});
    herd::createListNaturalClient(db, fy);

    const auto it = items(db, fy).find(20001)->second;
    // 10 t of the first and 90 t of the second: (3 × 10 + 2 × 90) / 100, not the plain 2,5.
    EXPECT_DOUBLE_EQ(*it.p2o5, 2.1);
    // Only the 10 t component has K2O, so the sum is 6 × 10 and the divisor is 10, not 100.
    EXPECT_DOUBLE_EQ(*it.k2o, 6) << "an empty value counts towards neither sum";
    EXPECT_FALSE(it.mg) << "no value at all: unknown";
    EXPECT_DOUBLE_EQ(*it.cao, 4.9); // (4 × 10 + 5 × 90) / 100
    EXPECT_EQ(scratchRows(db), 0);
}

TEST_F(NaturalGeneration, MixedNutrientsStayEmptyWhenNoComponentHasACatalogueRow)
{
    const auto fy = addClient(db, 10, {.slurry = 1});
    // Removes the catalogue rows of both slurry components, for groups 1 and 3.
    db.exec("DELETE FROM t_list_natural_sprav WHERE id IN (14001, 14003)");
    addHerdToGroup(db, fy, 1, {{"bz_prod_og", 10}, {"bz_og_v_naw", 30}});
    addHerdToGroup(db, fy, 3, {{"bz_prod_og", 10}, {"bz_og_v_naw", 30}});
    herd::createListNaturalClient(db, fy);

    const auto it = items(db, fy).find(20003)->second;
    // With no catalogue row at all, the mixed nutrients stay NULL rather than 0.
    EXPECT_FALSE(it.p2o5);
    EXPECT_FALSE(it.k2o);
    EXPECT_FALSE(it.mg);
    EXPECT_FALSE(it.cao);
}

TEST_F(NaturalGeneration, UpdateHlSmesWeighsTheScratchListIntoTheFarmYearsItemAndEmptiesIt)
{
    const auto fy = addClient(db, 10);
    const auto other = addClient(db, 10);
    // Both farm-years hold an item with the same id, 20005, to show the update is scoped to one
    // farm-year.
    for (const auto& f : {fy, other})
        db.exec("INSERT INTO t_list_natural (id, id_info, id_year, name) VALUES (20005, ?1, ?2, 'x')",
                f.clientId, f.yearId);
    setCatalogue(db, 150012, {1, 2, 3, 4});
    setCatalogue(db, 150013, {3, 4, 5, 6});
    // The scratch rows carry no farm. Their quantities are 1 and 3 t, and the third id has no
    // catalogue row.
    db.exec("INSERT INTO t_natural_calc_hl (id, name, col, id_type, N) VALUES "
            "(150012, 'a', 1, 16, 1), (150013, 'b', 3, 16, 1), (777777, 'no catalogue row', 1, 16, 1)");
    // Weighs the whole scratch table into item 20005 of `fy` only, then empties it.
    herd::updateHlSmes(db, fy, 20005);

    // 1 and 3 t: (1 × 1 + 3 × 3) / 4 and so on; the row without a catalogue row does not count.
    const auto mine = items(db, fy).find(20005)->second;
    EXPECT_DOUBLE_EQ(*mine.p2o5, 2.5);
    // For K2O: (2 × 1 + 4 × 3) / 4 = 3.5; Mg and CaO follow the same way.
    EXPECT_DOUBLE_EQ(*mine.k2o, 3.5);
    EXPECT_DOUBLE_EQ(*mine.mg, 4.5);
    EXPECT_DOUBLE_EQ(*mine.cao, 5.5);
    const auto theirs = items(db, other).find(20005)->second;
    EXPECT_FALSE(theirs.p2o5) << "another farm's item with the same identifier";
    EXPECT_EQ(scratchRows(db), 0);
}

TEST_F(NaturalGeneration, RegeneratingKeepsBoughtAndHandAddedRowsAndGivesTheSameList)
{
    const auto fy = addClient(db, 10, {.slurry = 1});
    // Only slurry is mixed, so group 1's deep litter stays a separate 11001 and both groups'
    // slurry forms 20003 (group 3's) in the list below.
    addHerdToGroup(db, fy, 1, {{"gl_ob_prod_og", 10}, {"gl_ob_og_v_naw", 40}});
    addHerdToGroup(db, fy, 3, {{"bz_prod_og", 10}, {"bz_og_v_naw", 30}});
    // Row 912345 is marked bought and added, and row 95 is added by hand; generation must leave
    // both as they are.
    db.exec("INSERT INTO t_list_natural (id, id_info, id_year, name, col_natural, chk_zakup, chk_add) "
            "VALUES (912345, ?1, ?2, 'Kupiony obornik', 25, 1, 1), (95, ?1, ?2, 'Dodany ręcznie', 7, 0, 1)",
            fy.clientId, fy.yearId);
    herd::createListNaturalClient(db, fy);
    const auto first = items(db, fy);

    // A generated row edited by hand is rebuilt; the rest must come out identical.
    db.exec("UPDATE t_list_natural SET col_natural = 999 WHERE id = 11001 AND id_info = ?1", fy.clientId);
    herd::createListNaturalClient(db, fy);
    const auto second = items(db, fy);

    // Both kept rows survive next to the rebuilt generated ones, in ascending id order.
    EXPECT_EQ(ids(db, fy), (std::vector<std::int64_t>{95, 11001, 20003, 40001, 40002, 912345}));
    ASSERT_EQ(first.size(), second.size());
    // Both maps are ordered by id and have the same size, so walking them together pairs rows with
    // equal ids.
    for (auto a = first.begin(), b = second.begin(); a != first.end(); ++a, ++b) {
        EXPECT_EQ(a->first, b->first);
        EXPECT_EQ(a->second.name, b->second.name);
        EXPECT_EQ(a->second.quantity, b->second.quantity);
        EXPECT_EQ(a->second.nitrogen, b->second.nitrogen);
        EXPECT_EQ(a->second.j, b->second.j);
        EXPECT_EQ(a->second.p2o5, b->second.p2o5);
    }
    // The kept rows still hold their own quantities, not generated ones.
    EXPECT_DOUBLE_EQ(*second.find(912345)->second.quantity, 25);
    EXPECT_DOUBLE_EQ(*second.find(95)->second.quantity, 7);
}

TEST_F(NaturalGeneration, GenerationTouchesNoOtherFarmYear)
{
    const auto fy = addClient(db, 10);
    // Year 9 of the same farm, with no farm row of its own added.
    const auto sameFarmOtherYear = app::FarmYear{fy.clientId, 9};
    const auto otherFarm = addClient(db, 10);
    addHerdToGroup(db, fy, 1, {{"gl_ob_prod_og", 10}, {"gl_ob_og_v_naw", 40}});
    addHerdToGroup(db, sameFarmOtherYear, 1, {{"gl_ob_prod_og", 3}, {"gl_ob_og_v_naw", 6}});
    addHerdToGroup(db, otherFarm, 1, {{"gl_ob_prod_og", 5}, {"gl_ob_og_v_naw", 20}});
    // The other farm-years are generated first, and `fy` twice, so a repeated run must neither
    // duplicate rows nor disturb the others.
    herd::createListNaturalClient(db, otherFarm);
    herd::createListNaturalClient(db, sameFarmOtherYear);
    herd::createListNaturalClient(db, fy);
    herd::createListNaturalClient(db, fy);

    EXPECT_DOUBLE_EQ(*items(db, fy).find(11001)->second.quantity, 10);
    EXPECT_DOUBLE_EQ(*items(db, otherFarm).find(11001)->second.quantity, 5);
    EXPECT_DOUBLE_EQ(*items(db, sameFarmOtherYear).find(11001)->second.quantity, 3);
    // Three rows each: the deep-litter item and the two fixed rows.
    EXPECT_EQ(ids(db, otherFarm).size(), 3u);
    EXPECT_EQ(ids(db, sameFarmOtherYear).size(), 3u);
}

TEST_F(NaturalGeneration, HerdRowsWithoutAnAnimalGroupAreLeftOutAndReported)
{
    const auto fy = addClient(db, 10);
    // An animal type with no group.
    db.exec("INSERT INTO t_type_animal (id, id_group_animal, name) VALUES (500, NULL, 'bez grupy')");
    addHerd(db, fy, 500, {{"gl_ob_prod_og", 10}, {"gl_ob_og_v_naw", 40}});
    addHerd(db, fy, 9999, {{"bz_prod_og", 10}});                              // no such type
    addHerd(db, fy, 500, {{"gl_ob_col_sr", 4}});                              // no production
    // Only this row reaches the list, with its 2 t.
    addHerdToGroup(db, fy, 1, {{"gl_ob_prod_og", 2}, {"gl_ob_og_v_naw", 8}});

    const auto outcome = herd::createListNaturalClient(db, fy);
    EXPECT_EQ(ids(db, fy), (std::vector<std::int64_t>{11001, 40001, 40002}));
    EXPECT_DOUBLE_EQ(*items(db, fy).find(11001)->second.quantity, 2);
    // Two reports: the group-less type that has production, and the unknown type. The group-less
    // row without production is left out without a report.
    ASSERT_EQ(outcome.skipped.size(), 2u);
    EXPECT_EQ(outcome.skipped[0].idTypeAnimal, 500);
    EXPECT_EQ(outcome.skipped[1].idTypeAnimal, 9999);
}

TEST_F(NaturalGeneration, AFailedGenerationLeavesTheListAsItWas)
{
    const auto fy = addClient(db, 10);
    addHerdToGroup(db, fy, 1, {{"gl_ob_prod_og", 10}, {"gl_ob_og_v_naw", 40}});
    // The first generation succeeds and sets the list to be preserved.
    herd::createListNaturalClient(db, fy);
    const auto before = ids(db, fy);

    // This adds a slurry item, 14003, to the next generation.
    addHerdToGroup(db, fy, 3, {{"bz_prod_og", 10}, {"bz_og_v_naw", 30}});
    // The slurry item comes after the fixed rows and the manure items.
    db.execScript("CREATE TRIGGER refuse_slurry BEFORE INSERT ON t_list_natural WHEN NEW.id = 14003 "
                  "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    // The refusal reaches the caller as a store::DatabaseError.
    EXPECT_THROW(herd::createListNaturalClient(db, fy), store::DatabaseError);
    // Every row written or removed before the failure is undone, so the list matches the first
    // run.
    EXPECT_EQ(ids(db, fy), before);
    // The scratch table is left empty on the failing path as well.
    EXPECT_EQ(scratchRows(db), 0);
}
