#include "herd/natural_generation.h"

#include "herd/herd_row.h"

#include <string>
#include <vector>

namespace zentrix::herd {

using store::Database;

namespace {

// The herd rows of the farm-year (?1 client, ?2 year) with their animal group and the group's
// nitrogen-equivalent row. A row whose type or group is missing drops out here.
constexpr const char* kHerdSource =
    " FROM t_obrot_stada o"
    " JOIN t_type_animal t ON t.id = o.id_type_animal"
    " JOIN t_group_animal g ON g.id = t.id_group_animal"
    " LEFT JOIN t_nitr_fert_by_time n ON n.id = g.id_term_s"
    " WHERE o.id_info = ?1 AND o.id_year = ?2";

// One kind of production item. Column names come from this fixed list only.
struct Kind {
    const char* prefix;  // written before the group id
    const char* opening; // the name: opening, group name, ")"
    int naturalFert;
    int groupObPrzed;
    const char* head;     // t_obrot_stada columns: the housing system's head
    const char* quantity; // the kind's quantity and nitrogen
    const char* nitrogen;
    const char* autumn; // t_nitr_fert_by_time columns of the item's coefficient pair
    const char* spring;
    const char* groupFilter; // which groups give this kind
    int componentType;       // id_type of the component in t_natural_calc_hl
};

constexpr const char* kAnyGroup = "1 = 1";
constexpr const char* kSlurryGroups = "coalesce(g.chk_pom_odch, 0) = 0";
constexpr const char* kDroppingsGroups = "g.chk_pom_odch = 1 AND g.od_type = 3";
constexpr const char* kExcrementGroups = "g.chk_pom_odch = 1 AND g.od_type IN (1, 2)";

const Kind kDeepLitter{"1100", "Obornik z obory głębokiej (", 11, 3, "gl_ob_col_sr", "gl_ob_prod_og", "gl_ob_og_v_naw",
                       "term_autumn_Ob", "term_spring_Ob", kAnyGroup, 11};
const Kind kShallowLitter{"1200", "Obornik z obory płytkiej (", 12, 3, "pl_ob_col_sr", "pl_ob_prod_og", "pl_ob_og_v_naw",
                          "term_autumn_Ob", "term_spring_Ob", kAnyGroup, 12};
const Kind kLiquidManure{"1300", "Gnojówka z obory płytkiej (", 13, 5, "pl_ob_col_sr", "pl_ob_g_prod_og", "pl_ob_g_og_v_naw",
                         "term_autumn_Gn", "term_spring_Gn", kAnyGroup, 12};
const Kind kOpenSystem{"2200", "Obornik z systemu otwartego (", 11, 3, "so_col_sr", "so_prod_og", "so_og_v_naw",
                       "term_autumn_Ob", "term_spring_Ob", kAnyGroup, 11};
const Kind kSlurry{"1400", "Gnojowica z obory bezściółkowej (", 14, 4, "bz_col_sr", "bz_prod_og", "bz_og_v_naw",
                   "term_autumn_G_P_Od", "term_spring_G_P_Od", kSlurryGroups, 14};
const Kind kDroppings{"1500", "Pomiot (", 15, 1, "bz_col_sr", "bz_prod_og", "bz_og_v_naw",
                      "term_autumn_G_P_Od", "term_spring_G_P_Od", kDroppingsGroups, 15};
const Kind kExcrement{"1500", "Odchody (", 16, 1, "bz_col_sr", "bz_prod_og", "bz_og_v_naw",
                      "term_autumn_G_P_Od", "term_spring_G_P_Od", kExcrementGroups, 16};

// One mixed item: the kinds it replaces and the equivalents each contributing row brings.
struct Mixed {
    std::int64_t id;
    const char* name;
    int groupObPrzed;
    std::vector<const Kind*> kinds; // same group filter for all
    std::string autumn;             // expression over n and g
    std::string spring;
    bool roundEachRow; // Σ round(coefficient × quantity, 2), as for 20001
};

std::string col(const char* table, const char* column)
{
    return std::string(table) + "." + column;
}

std::string swappedFor19(const char* ownColumn, const char* group19Column)
{
    return "CASE WHEN g.id = 19 THEN n." + std::string(group19Column) + " ELSE n." + ownColumn + " END";
}

const std::vector<Mixed>& mixedItems()
{
    static const std::vector<Mixed> items{
        {20001, "Obornik mieszany", 3, {&kDeepLitter, &kShallowLitter},
         "n.term_autumn_Ob", "n.term_spring_Ob", true},
        {20002, "Gnojówka mieszana", 5, {&kLiquidManure}, "n.term_autumn_Gn", "n.term_spring_Gn", true},
        {2200, "Obornik mieszany z systemu otwartego", 3, {&kOpenSystem},
         swappedFor19("term_autumn_Ob", "term_autumn_G_P_Od"),
         swappedFor19("term_spring_Ob", "term_spring_G_P_Od"), false},
        {20003, "Gnojowica mieszana", 4, {&kSlurry}, "n.term_autumn_G_P_Od", "n.term_spring_G_P_Od", true},
        {20004, "Pomiot mieszany", 1, {&kDroppings},
         swappedFor19("term_autumn_G_P_Od", "term_autumn_Ob"),
         swappedFor19("term_spring_G_P_Od", "term_spring_Ob"), false},
        {20005, "Odchody mieszany", 1, {&kExcrement}, "n.term_autumn_G_P_Od", "n.term_spring_G_P_Od", true},
    };
    return items;
}

const Mixed& mixed(std::int64_t id)
{
    for (const auto& m : mixedItems())
        if (m.id == id)
            return m;
    throw std::logic_error("unknown mixed item");
}

// A row's quantity of a kind. Where the row keeps no head in the kind's housing system an empty
// quantity is 0; where it does, an empty quantity waits for a coefficient of the animal type and
// stays empty, so every sum it enters is empty too ("brak danych", never 0).
std::string qty(const Kind& k)
{
    return "(CASE WHEN coalesce(" + col("o", k.head) + ", 0) = 0 THEN coalesce(" + col("o", k.quantity) +
           ", 0) ELSE " + col("o", k.quantity) + " END)";
}

// A row's nitrogen of a kind: empty where the quantity is empty or is above 0 without its
// nitrogen (the animal type lacks the content).
std::string nit(const Kind& k)
{
    return "(CASE WHEN " + qty(k) + " = 0 THEN coalesce(" + col("o", k.nitrogen) + ", 0) ELSE " +
           col("o", k.nitrogen) + " END)";
}

// The rows a kind takes: a quantity above 0, or an empty one (waiting for a coefficient).
std::string contributes(const std::string& quantity)
{
    return "(" + quantity + " IS NULL OR " + quantity + " > 0)";
}

// The sum of a column over rows of which any may be empty: empty when one is.
std::string completeSum(const char* column)
{
    return "CASE WHEN count(" + std::string(column) + ") = count(*) THEN sum(" + column + ") END";
}

void insertFixedRows(Database& db, app::FarmYear fy)
{
    auto st = db.prepare(
        "INSERT INTO t_list_natural (id, name, col_natural, col_azot, id_year, id_natural_fert, "
        "col_Azot_tn, J, W, id_group_ob_przed, id_info) VALUES (?3, ?4, 0, 0, ?2, 0, 0, 0, 0, 0, ?1)");
    for (auto [id, name] : {std::pair<std::int64_t, const char*>{40001, kMixingName}, {40002, kStrawName}}) {
        st.reset();
        st.bindAll(fy.clientId, fy.yearId, id, name);
        st.run();
    }
}

// One item per animal group for a kind that the farm does not mix.
void insertSeparateItems(Database& db, app::FarmYear fy, const Kind& k)
{
    const std::string sql =
        "INSERT INTO t_list_natural (id, name, col_natural, col_azot, id_year, id_natural_fert, "
        "col_Azot_tn, J, W, id_group_ob_przed, id_info) "
        "SELECT CAST(?3 || gid AS INTEGER), ?4 || gname || ')', " + completeSum("q") + ", " + completeSum("nn") +
        ", ?2, ?5, round((" + completeSum("nn") + ") / (" + completeSum("q") +
        "), 2), round(avg(aut), 2), round(avg(spr), 2), ?6, ?1 "
        "FROM (SELECT g.id AS gid, coalesce(g.name, '') AS gname, " + qty(k) + " AS q, " + nit(k) +
        " AS nn, " + col("n", k.autumn) + " AS aut, " + col("n", k.spring) + " AS spr" + kHerdSource +
        " AND " + contributes(qty(k)) + " AND " + k.groupFilter + ") "
        "GROUP BY gid ORDER BY gname, gid";
    db.exec(sql, fy.clientId, fy.yearId, k.prefix, k.opening, k.naturalFert, k.groupObPrzed);
}

// The mixed item itself; true when it was created (its quantity is above 0).
bool insertMixedItem(Database& db, app::FarmYear fy, const Mixed& m)
{
    std::string q, nn;
    for (const Kind* k : m.kinds) {
        q += (q.empty() ? "" : " + ") + qty(*k);
        nn += (nn.empty() ? "" : " + ") + nit(*k);
    }
    const auto weighted = [&](const char* c) {
        const std::string product = m.roundEachRow ? "round(" + std::string(c) + " * q, 2)"
                                                   : std::string(c) + " * q";
        // An empty equivalent on any contributing row leaves the mixed value unknown.
        return "CASE WHEN count(" + std::string(c) + ") = count(*) THEN sum(" + product + ") END";
    };
    const std::string sql =
        "INSERT INTO t_list_natural (id, name, col_natural, col_azot, id_year, id_natural_fert, "
        "col_Azot_tn, J, W, id_group_ob_przed, id_info) "
        "SELECT ?3, ?4, Q, N, ?2, 19, round(N / Q, 2), round(AJ / Q, 2), round(AW / Q, 2), ?5, ?1 "
        "FROM (SELECT " + completeSum("q") + " AS Q, " + completeSum("nn") + " AS N, count(*) AS R, " +
        weighted("aut") + " AS AJ, " + weighted("spr") +
        " AS AW FROM (SELECT " + q + " AS q, " + nn + " AS nn, " + m.autumn + " AS aut, " + m.spring +
        " AS spr" + kHerdSource + " AND " + m.kinds.front()->groupFilter + ") WHERE " + contributes("q") + ") "
        "WHERE R > 0";
    return db.exec(sql, fy.clientId, fy.yearId, m.id, m.name, m.groupObPrzed) > 0;
}

// The components of a mixed item, one per animal group and kind, into t_natural_calc_hl.
void insertComponents(Database& db, app::FarmYear fy, const Kind& k)
{
    const std::string sql =
        "INSERT INTO t_natural_calc_hl (id, name, col, id_type, N) "
        "SELECT CAST(?3 || gid AS INTEGER), ?4 || gname || ')', " + completeSum("q") + ", ?5, round((" +
        completeSum("nn") + ") / (" + completeSum("q") + "), 2) "
        "FROM (SELECT g.id AS gid, coalesce(g.name, '') AS gname, " + qty(k) + " AS q, " + nit(k) +
        " AS nn" + kHerdSource + " AND " + contributes(qty(k)) + " AND " + k.groupFilter + ") "
        "GROUP BY gid ORDER BY gname, gid";
    db.exec(sql, fy.clientId, fy.yearId, k.prefix, k.opening, k.componentType);
}

void generateMixed(Database& db, app::FarmYear fy, std::int64_t id)
{
    const Mixed& m = mixed(id);
    insertMixedItem(db, fy, m);
    for (const Kind* k : m.kinds)
        insertComponents(db, fy, *k);
    if (db.scalar<std::int64_t>("SELECT count(*) FROM t_natural_calc_hl").value_or(0) > 0)
        updateHlSmes(db, fy, m.id);
}

struct MixingFlags {
    bool manure = false, slurry = false, droppings = false, excrement = false;
};

MixingFlags mixingFlags(Database& db, app::FarmYear fy)
{
    MixingFlags f;
    auto st = db.prepare("SELECT Ob_mix, Gnca_mix, Pomiot_mix, Odch_mix FROM t_info WHERE id = ?1");
    st.bindAll(fy.clientId);
    if (st.step()) {
        f.manure = st.getOptInt64(0) == 1;
        f.slurry = st.getOptInt64(1) == 1;
        f.droppings = st.getOptInt64(2) == 1;
        f.excrement = st.getOptInt64(3) == 1;
    }
    return f;
}

std::vector<SkippedHerdRow> rowsWithoutGroup(Database& db, app::FarmYear fy)
{
    auto st = db.prepare(
        "SELECT o.id, o.id_type_animal FROM t_obrot_stada o "
        "LEFT JOIN t_type_animal t ON t.id = o.id_type_animal "
        "LEFT JOIN t_group_animal g ON g.id = t.id_group_animal "
        "WHERE o.id_info = ?1 AND o.id_year = ?2 AND g.id IS NULL AND ("
        " coalesce(o.gl_ob_prod_og, 0) > 0 OR coalesce(o.pl_ob_prod_og, 0) > 0 OR "
        " coalesce(o.pl_ob_g_prod_og, 0) > 0 OR coalesce(o.bz_prod_og, 0) > 0 OR "
        " coalesce(o.so_prod_og, 0) > 0) ORDER BY o.id");
    st.bindAll(fy.clientId, fy.yearId);
    std::vector<SkippedHerdRow> out;
    while (st.step())
        out.push_back({st.getInt64(0), st.getOptInt64(1)});
    return out;
}

} // namespace

std::vector<HerdRowWithoutFigures> herdRowsWithoutFigures(Database& db, app::FarmYear farmYear)
{
    std::string condition;
    for (const Kind* k : {&kDeepLitter, &kShallowLitter, &kLiquidManure, &kOpenSystem, &kSlurry}) {
        condition += condition.empty() ? "" : " OR ";
        condition += "(" + nit(*k) + ") IS NULL";
    }
    auto st = db.prepare("SELECT o.id FROM t_obrot_stada o JOIN t_type_animal t ON t.id = o.id_type_animal "
                         "WHERE o.id_info = ?1 AND o.id_year = ?2 AND (" + condition + ") ORDER BY o.id");
    st.bindAll(farmYear.clientId, farmYear.yearId);
    std::vector<std::int64_t> ids;
    while (st.step())
        ids.push_back(st.getInt64(0));

    std::vector<HerdRowWithoutFigures> out;
    for (const auto id : ids) {
        const HerdRow row = HerdRow::load(db, id);
        for (const auto system : kHousingSystems) {
            if (row.number(headField(system)) == 0)
                continue;
            bool empty = false;
            for (const auto product : kProducts) {
                const auto& f = productFields(product);
                if (f.system != system)
                    continue;
                const auto quantity = row.get(f.quantity);
                empty = empty || !quantity || (*quantity != 0 && !row.get(f.nitrogen));
            }
            if (!empty)
                continue;
            HerdRowWithoutFigures r;
            r.herdRowId = id;
            r.typeId = row.type().id;
            r.typeName = row.type().name;
            r.system = std::string(fieldInfo(headField(system)).label);
            const auto missing = row.missingCoefficientsOfSystem(system);
            // The type may have got its coefficient since the row was last computed.
            r.missing = missing.empty() ? std::string("brak danych: obrót stada nie został przeliczony")
                                        : missingCoefficientsNote(missing);
            out.push_back(std::move(r));
        }
    }
    return out;
}

std::string withoutFiguresText(const std::vector<HerdRowWithoutFigures>& rows)
{
    if (rows.empty())
        return {};
    std::string text = "Nawozy naturalne z tych wierszy obrotu stada mają „brak danych” (ilość i azot nie są "
                       "liczone jako 0):";
    for (const auto& r : rows) {
        std::string name = r.typeName;
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        text += "\n" + name + " (wiersz " + std::to_string(r.herdRowId) + "), " + r.system + " – " + r.missing;
    }
    return text;
}

void updateHlSmes(Database& db, app::FarmYear farmYear, std::int64_t mixedId)
{
    // The mixture's content: the components' contents weighted by their quantities; a component
    // without the value counts towards neither sum.
    const auto average = [](const char* column) {
        const std::string c = column;
        return "(SELECT sum(s." + c + " * c.col) / sum(c.col) FROM t_natural_calc_hl c "
               "JOIN t_list_natural_sprav s ON s.id = c.id WHERE s." + c + " IS NOT NULL AND c.col > 0)";
    };
    db.exec("UPDATE t_list_natural SET col_P2O5 = " + average("P") + ", col_K2O = " + average("K2O") +
                ", col_Mg = " + average("MgO") + ", col_CaO = " + average("Ca") +
                " WHERE id = ?3 AND id_info = ?1 AND id_year = ?2",
            farmYear.clientId, farmYear.yearId, mixedId);
    db.exec("DELETE FROM t_natural_calc_hl");
}

ProductionOutcome createListNaturalClient(Database& db, app::FarmYear farmYear)
{
    store::Savepoint unit(db, "natural_generation");
    ProductionOutcome outcome;

    // Exactly the generated entries: both flags 0 (the table's defaults for generated rows).
    db.exec("DELETE FROM t_list_natural WHERE id_year = ?2 AND id_info = ?1 "
            "AND chk_zakup = 0 AND chk_add = 0",
            farmYear.clientId, farmYear.yearId);
    db.exec("DELETE FROM t_natural_calc_hl");
    insertFixedRows(db, farmYear);

    const MixingFlags mix = mixingFlags(db, farmYear);
    if (mix.manure) {
        generateMixed(db, farmYear, 20001);
        generateMixed(db, farmYear, 20002);
        generateMixed(db, farmYear, 2200);
    } else {
        for (const Kind* k : {&kDeepLitter, &kShallowLitter, &kLiquidManure, &kOpenSystem})
            insertSeparateItems(db, farmYear, *k);
    }
    if (mix.slurry)
        generateMixed(db, farmYear, 20003);
    else
        insertSeparateItems(db, farmYear, kSlurry);
    if (mix.droppings)
        generateMixed(db, farmYear, 20004);
    else
        insertSeparateItems(db, farmYear, kDroppings);
    if (mix.excrement)
        generateMixed(db, farmYear, 20005);
    else
        insertSeparateItems(db, farmYear, kExcrement);

    // The scratch list holds nothing between runs, also when a mixed item had no components.
    db.exec("DELETE FROM t_natural_calc_hl");
    outcome.skipped = rowsWithoutGroup(db, farmYear);
    outcome.withoutFigures = herdRowsWithoutFigures(db, farmYear);
    unit.commit();
    return outcome;
}

} // namespace zentrix::herd
