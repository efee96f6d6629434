/*
 * Recomputes the per-parcel results of a fertilization plan and writes them into t_plan_nawozovy:
 * nitrogen figures, lime, magnesium, phosphorus and potassium requirements, nitrogen balance,
 * nutrient coverage and application nitrogen. Each value travels as a Num, which holds either a
 * figure or the missing cells and reason that left it empty, so an empty result can say which data
 * it lacks. forFarmYear or forParcel loads the reference tables, the farm-year's fertilizer lists,
 * the parcels and their applications into memory. Three routines then run per parcel in a fixed
 * order (recalc_dz_pn, calc_h_el_rn, update_N_pn), and each routine's uncomputed values and notes
 * are kept only when it succeeds. The report gathers these with any failures, and the text
 * functions format it for the adviser.
 */
#include "plan/recalculation.h"

#include "catalogues/reference_tables.h"
#include "plan/missing_places.h"
#include "plan/parcel_fields.h"
#include "plan/plan_messages.h"
#include "util/rounding.h"
#include "util/text.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>

namespace zentrix::plan {

namespace {

using store::Database;
using store::Statement;
using Key = std::optional<std::int64_t>;
using Opt = std::optional<double>;

// ---- Values that know why they are missing --------------------------------------------------

struct Num {
    // The figure itself; empty when it could not be computed.
    Opt v;
    // The cells whose absence left v empty, in the order they were met. It is empty when reason
    // explains the gap instead, and it can also be empty together with reason.
    std::vector<MissingValue> why;
    std::string reason; // set when nothing is missing but the value still cannot be computed
};

Num known(double v)
{
    return {v, {}, {}};
}

// One missing cell, named by table, row key (empty when the row has no key) and column.
Num missing(std::string table, Key row, std::string column)
{
    return {std::nullopt, {MissingValue{std::move(table), row, std::move(column)}}, {}};
}

// For example, from(std::nullopt, "t_culture", 7, "redukcja") gives an empty value that names
// column redukcja of t_culture row 7.
Num from(Opt v, const std::string& table, Key row, const std::string& column)
{
    return v ? known(*v) : missing(table, row, column);
}

// Called only when a side lacks a value. The result has no figure: a's cells come first, then b's
// cells not already listed, and a's reason wins over b's.
Num merged(const Num& a, const Num& b)
{
    Num out;
    out.why = a.why;
    for (const auto& m : b.why)
        if (std::find(out.why.begin(), out.why.end(), m) == out.why.end())
            out.why.push_back(m);
    out.reason = !a.reason.empty() ? a.reason : b.reason;
    return out;
}

// True only for a known value that is exactly 0; an empty value is never zero.
bool isZero(const Num& n)
{
    return n.v && *n.v == 0.0;
}

// A factor of 0 makes a product 0 whatever the other factor: it is then not needed.
Num operator*(const Num& a, const Num& b)
{
    // The zero test comes before the emptiness test, so known(0) * missing(...) is known(0) and
    // the missing cells are dropped.
    if (isZero(a) || isZero(b))
        return known(0.0);
    if (a.v && b.v)
        return known(*a.v * *b.v);
    return merged(a, b);
}
// Unlike the product, a sum has no short cut: one empty side leaves the sum empty, carrying both
// sides' causes.
Num operator+(const Num& a, const Num& b)
{
    if (a.v && b.v)
        return known(*a.v + *b.v);
    return merged(a, b);
}
Num operator-(const Num& a, const Num& b)
{
    if (a.v && b.v)
        return known(*a.v - *b.v);
    return merged(a, b);
}
// A known zero divisor gives an empty value with zeroReason and no missing cells. With an empty
// zeroReason, the result carries no cause at all.
Num divide(const Num& a, const Num& b, std::string zeroReason)
{
    if (a.v && b.v) {
        if (*b.v == 0.0) {
            Num out;
            out.reason = std::move(zeroReason);
            return out;
        }
        return known(*a.v / *b.v);
    }
    return merged(a, b);
}
// An empty value keeps its causes unchanged; digits 0 rounds to whole numbers, as the requirement
// routines use it.
Num rounded(const Num& a, int digits)
{
    if (!a.v)
        return a;
    return known(util::roundDigits(*a.v, digits));
}

// ---- What the recalculation reads ------------------------------------------------------------

struct Soil {
    // One t_soil_category row, in the column order of its SELECT in loadReference.
    Opt res, coefN, coefCalc, coefP2O5, coefK2O, coefMgO, coefCaO;
};
struct Culture {
    // One t_culture row; groupAll is the key into t_group_culture_all.
    Opt pobrSkladnik, redukcja, maxDawNM, idBob, p2o5Coef, k2oCoef, mgoCoef, caoCoef;
    Key groupAll;
};
struct GroupAll {
    Opt n, p2o5, k2o, mgo;
};
struct ContentClass {
    Opt p2o5Coef, k2oCoef, mgoGBL, mgoGL, mgoGS, mgoGC, mgoGO;
};
struct Acidity {
    Opt gBL, gL, gS, gC;
};
struct GroupObPrzed {
    Opt nCoef, p2o5Coef, k2oCoef, mgo;
};
// One row of the farm's t_list_natural. group is the key into t_group_ob_przed, and groups 4 and 5
// count as liquid.
struct Natural {
    Opt azotTn, j, w, p2o5, k2o, mg, cao;
    Key group;
    std::string name;
};
struct Mineral {
    Opt n, p2o5, k20, mg, cao;
    std::string name;
};
// One t_plan_nawozovy_natural_detail row. In applicationNitrogen, term 1 selects the fertilizer's
// J value and any other term the W value.
struct NaturalApp {
    std::int64_t id = 0;
    Opt dose;
    Key term, fertilizer;
};
struct MineralApp {
    std::int64_t id = 0;
    Opt dose;
    Key fertilizer;
};

// The parcel's inputs and the stored results the routines read back.
struct Parcel {
    // Field_3, Field_6 and the four requirement fields are overwritten by the routines after they
    // run, so a later routine reads this run's figures.
    std::int64_t id = 0;
    std::string name;
    app::FarmYear farmYear;
    Opt powH, plonT, colTnPrzed;
    Key idKatGleby, idTypePlant, idUprawa, idRodPrzed, idObPrzed, idZP2O5, idZK2O, idZMg, idZPH;
    Opt field3, field6, p2o5T, k2oT, mgoT, caoT;
};

// The table name that MissingValue entries use for a parcel's own cells.
constexpr const char* kParcelTable = "t_plan_nawozovy";

// Soil-texture groups of the soil categories.
enum class SoilGroup { VeryLight, Light, Medium, Heavy, Organic, None };
// Any category number outside those listed, including 0, falls into None.
SoilGroup soilGroup(std::int64_t category)
{
    switch (category) {
    case 1: case 5: case 9: case 13: case 14: return SoilGroup::VeryLight;
    case 2: case 6: case 10: case 15: return SoilGroup::Light;
    case 3: case 7: case 11: return SoilGroup::Medium;
    case 4: case 8: case 12: return SoilGroup::Heavy;
    case 55: return SoilGroup::Organic;
    default: return SoilGroup::None;
    }
}

// An empty group is not liquid.
bool isLiquidGroup(Key group)
{
    return group && (*group == 4 || *group == 5);
}

// Keyed by row id; during loading, a later row with the same id overwrites an earlier one.
template <typename Row>
using Table = std::map<std::int64_t, Row>;

// The value `column` of the reference row the parcel's key `keyColumn` points to.
template <typename Row>
Num lookup(const Parcel& p, Key key, const char* keyColumn, const Table<Row>& table, const char* tableName,
           Opt Row::*member, const char* column)
{
    // There are three ways to fail. An empty parcel key names the parcel's key column. A key with
    // no reference row names the requested column of that row id. An empty column names the cell
    // itself.
    if (!key)
        return missing(kParcelTable, p.id, keyColumn);
    const auto it = table.find(*key);
    if (it == table.end())
        return missing(tableName, *key, column);
    return from(it->second.*member, tableName, *key, column);
}

// The same for a table of one value per row.
Num lookupValue(const Parcel& p, Key key, const char* keyColumn, const Table<Opt>& table, const char* tableName,
                const char* column)
{
    // The same three cases as lookup, for tables that hold a single value per key.
    if (!key)
        return missing(kParcelTable, p.id, keyColumn);
    const auto it = table.find(*key);
    if (it == table.end())
        return missing(tableName, *key, column);
    return from(it->second, tableName, *key, column);
}

Opt optDouble(const Statement& st, int col)
{
    return st.getOptDouble(col);
}
Key optKey(const Statement& st, int col)
{
    return st.getOptInt64(col);
}

} // namespace

// ---- The recalculator ----------------------------------------------------------------------------

struct Recalculator::Impl {
    // Not owned; the database must outlive the recalculator.
    Database* db = nullptr;
    app::FarmYear farmYear;
    RecalcOptions options;

    // Reference tables, loaded once by loadReference and shared by all parcels.
    Table<Soil> soils;
    Table<Opt> plantRes; // t_type_plant.res
    Table<Culture> cultures;
    Table<GroupAll> groupsAll;
    Table<ContentClass> contents;
    Table<Acidity> acidities;
    Table<GroupObPrzed> groupsObPrzed;
    Table<Opt> previousCrops; // t_quantity_n_after_legumes.quantity
    Table<Natural> naturals;
    Table<Mineral> minerals;

    // Parcel ids in the order they were read. This order drives recalcAll and the order of notes
    // in buildReport.
    std::vector<std::int64_t> order;
    // Working state of each parcel; routine replaces an entry only after a successful body.
    std::map<std::int64_t, Parcel> parcels;
    std::map<std::int64_t, std::vector<NaturalApp>> naturalApps;
    std::map<std::int64_t, std::vector<MineralApp>> mineralApps;

    // The values of this run that could not be computed, by parcel and field; the notes of the
    // routine under way join them when it succeeds.
    using NoteKey = std::pair<std::int64_t, ParcelField>;
    // Committed causes per parcel and field. A later successful routine that computes the field
    // erases its entry.
    std::map<NoteKey, Num> uncomputed;
    // Results of the routine under way. An empty optional marks a value computed now, whose old
    // entry must be erased.
    std::vector<std::pair<NoteKey, std::optional<Num>>> pending;
    // Prepared statements keyed by their SQL text; run uses them only in one-transaction mode.
    std::map<std::string, Statement> statements;
    RecalcReport report;

    // The notes of each parcel by routine (a routine's run replaces its earlier notes); the notes of
    // the routine under way join them when it succeeds.
    std::map<std::int64_t, std::map<std::string, std::vector<std::string>>> notes;
    std::vector<std::string> pendingNotes;
    // Field_5 as the requirement routine computes it (soil, previous crop, last year's manure).
    std::map<std::int64_t, Opt> supply;

    // Drops a text already pending, so repeated checks within one routine give one note.
    void addNote(std::string text)
    {
        if (std::find(pendingNotes.begin(), pendingNotes.end(), text) == pendingNotes.end())
            pendingNotes.push_back(std::move(text));
    }

    // Where each missing value is found, looked up once per value.
    struct MissingLess {
        // Orders by table, then row, then column, so MissingValue can key a map.
        bool operator()(const MissingValue& a, const MissingValue& b) const
        {
            return std::tie(a.table, a.row, a.column) < std::tie(b.table, b.row, b.column);
        }
    };
    // Kept across buildReport calls, so each distinct missing cell is located once per
    // recalculator.
    std::map<MissingValue, herd::ReferencePlace, MissingLess> places;

    // Rebuilds the uncomputed and notes lists from scratch, so report() can be called again;
    // failures and the parcel count are not reset here.
    void buildReport()
    {
        report.uncomputed.clear();
        // The map order gives the report's order: parcel id first, then the ParcelField order.
        for (const auto& [key, value] : uncomputed) {
            UncomputedValue u;
            u.parcelId = key.first;
            if (const auto it = parcels.find(key.first); it != parcels.end())
                u.parcelName = it->second.name;
            u.column = std::string(parcelColumn(key.second));
            u.label = std::string(parcelLabel(key.second));
            u.missing = value.why;
            for (const auto& m : u.missing) {
                auto place = places.find(m);
                // A cached place keeps the parcel name of the first parcel that needed it.
                if (place == places.end())
                    place = places.emplace(m, missingPlace(*db, m, u.parcelName)).first;
                u.places.push_back(place->second);
            }
            u.reason = value.reason;
            report.uncomputed.push_back(std::move(u));
        }
        report.notes.clear();
        // Notes come in parcel order and in the fixed routine order. A text produced by two
        // routines of the same parcel is listed once.
        for (auto id : order) {
            const auto it = notes.find(id);
            if (it == notes.end())
                continue;
            std::vector<std::string> seen;
            for (const char* routine : {"recalc_dz_pn", "calc_h_el_rn", "update_N_pn"}) {
                const auto r = it->second.find(routine);
                if (r == it->second.end())
                    continue;
                for (const auto& text : r->second) {
                    if (std::find(seen.begin(), seen.end(), text) != seen.end())
                        continue;
                    seen.push_back(text);
                    // at() is safe here because notes only gets entries for ids that routine found
                    // in parcels.
                    report.notes.push_back({id, parcels.at(id).name, text});
                }
            }
        }
    }

    // ---- Statements ----
    Statement& cached(const std::string& sql)
    {
        // The statement is reset and its bindings cleared, so no state from its previous use
        // carries over.
        auto it = statements.find(sql);
        if (it == statements.end())
            it = statements.emplace(sql, db->prepare(sql)).first;
        it->second.reset();
        it->second.clearBindings();
        return it->second;
    }

    // This does nothing when options.write is false, so even the savepoints are skipped then.
    // Arguments bind by position, so the first one after sql fills ?1. A fresh statement is
    // prepared per call unless oneTransaction is set.
    template <typename... Args>
    void run(const std::string& sql, Args&&... args)
    {
        if (!options.write)
            return;
        if (options.oneTransaction) {
            auto& st = cached(sql);
            st.bindAll(std::forward<Args>(args)...);
            st.run();
            st.reset();
        } else {
            auto st = db->prepare(sql);
            st.bindAll(std::forward<Args>(args)...);
            st.run();
        }
    }

    // ---- Loading ----
    void loadReference()
    {
        // Each query is prepared and fully stepped here. Nullable columns become empty Opt values,
        // which lookup later reports as missing cells.
        auto read = [&](const char* sql, auto&& each) {
            auto st = db->prepare(sql);
            while (st.step())
                each(st);
        };
        read("SELECT id, res, coef_n, coef_calc, coef_P2O5, coef_K2O, coef_MgO, coef_CaO FROM t_soil_category",
             [&](const Statement& s) {
                 soils[s.getInt64(0)] = {optDouble(s, 1), optDouble(s, 2), optDouble(s, 3), optDouble(s, 4),
                                         optDouble(s, 5), optDouble(s, 6), optDouble(s, 7)};
             });
        read("SELECT id, res FROM t_type_plant", [&](const Statement& s) { plantRes[s.getInt64(0)] = optDouble(s, 1); });
        read("SELECT id, pobr_skladnik, redukcja, max_daw_n_m, id_bob, P2O5_coef, K2O_coef, MgO_coef, CaO_coef, "
             "id_group_culture_all FROM t_culture",
             [&](const Statement& s) {
                 cultures[s.getInt64(0)] = {optDouble(s, 1), optDouble(s, 2), optDouble(s, 3), optDouble(s, 4),
                                            optDouble(s, 5), optDouble(s, 6), optDouble(s, 7), optDouble(s, 8),
                                            optKey(s, 9)};
             });
        read("SELECT id, N, P2O5, K2O, MgO FROM t_group_culture_all", [&](const Statement& s) {
            groupsAll[s.getInt64(0)] = {optDouble(s, 1), optDouble(s, 2), optDouble(s, 3), optDouble(s, 4)};
        });
        read("SELECT id, P2O5_coef, K2O_coef, MgO_g_b_l, MgO_g_l, MgO_g_s, MgO_g_c, MgO_g_o FROM t_content_comp",
             [&](const Statement& s) {
                 contents[s.getInt64(0)] = {optDouble(s, 1), optDouble(s, 2), optDouble(s, 3), optDouble(s, 4),
                                            optDouble(s, 5), optDouble(s, 6), optDouble(s, 7)};
             });
        read("SELECT id, g_b_l, g_l, g_s, g_c FROM t_type_acidity", [&](const Statement& s) {
            acidities[s.getInt64(0)] = {optDouble(s, 1), optDouble(s, 2), optDouble(s, 3), optDouble(s, 4)};
        });
        read("SELECT id, N_coef, P2O5_coef, K2O_coef, MgO FROM t_group_ob_przed", [&](const Statement& s) {
            groupsObPrzed[s.getInt64(0)] = {optDouble(s, 1), optDouble(s, 2), optDouble(s, 3), optDouble(s, 4)};
        });
        read("SELECT id, quantity FROM t_quantity_n_after_legumes",
             [&](const Statement& s) { previousCrops[s.getInt64(0)] = optDouble(s, 1); });
    }

    // The fertilizer lists are loaded only for this farm-year's client and year.
    void loadFarmLists()
    {
        {
            // Identifiers repeat across farm-years; within one the first row (lowest id_1) counts.
            auto st = db->prepare("SELECT id, col_Azot_tn, J, W, col_P2O5, col_K2O, col_Mg, col_CaO, "
                                  "id_group_ob_przed, name FROM t_list_natural WHERE id_info = ?1 AND id_year = ?2 "
                                  "ORDER BY id_1 DESC");
            // With ORDER BY id_1 DESC, the lowest id_1 is written last and kept. For example, rows
            // with id_1 9 and then 3 for the same id keep the row with 3.
            st.bindAll(farmYear.clientId, farmYear.yearId);
            while (st.step())
                naturals[st.getInt64(0)] = {optDouble(st, 1), optDouble(st, 2), optDouble(st, 3),
                                            optDouble(st, 4), optDouble(st, 5), optDouble(st, 6),
                                            optDouble(st, 7), optKey(st, 8), st.getOptText(9).value_or("")};
        }
        // This query has no ORDER BY, so for repeated ids the row stepped last wins.
        auto st = db->prepare("SELECT id, N, P2O5, K20, Mg, CaO, Name FROM t_list_mineral_nitr_fert "
                              "WHERE id_info = ?1 AND id_year = ?2");
        st.bindAll(farmYear.clientId, farmYear.yearId);
        while (st.step())
            minerals[st.getInt64(0)] = {optDouble(st, 1), optDouble(st, 2), optDouble(st, 3), optDouble(st, 4),
                                        optDouble(st, 5), st.getOptText(6).value_or("")};
    }

    // The text ends with a space so a WHERE clause can be appended. Column positions match the
    // indexes used in readParcels.
    static constexpr const char* kParcelSelect =
        "SELECT id, rol_dz, id_info, id_year, pow_h, plon_t, col_tn_przed, id_kat_gleby, id_type_plant, id_uprawa, "
        "id_rod_przed, id_ob_przed, id_z_P2O5, id_z_K2O, id_z_Mg, id_z_pH, Field_3, Field_6, P2O5_t, K2O_t, "
        "MgO_t, CaO_t FROM t_plan_nawozovy ";

    // Appends to order and parcels. A missing id_info or id_year becomes 0 in the parcel's
    // farm-year.
    void readParcels(Statement& st)
    {
        while (st.step()) {
            Parcel p;
            p.id = st.getInt64(0);
            p.name = st.getOptText(1).value_or("");
            p.farmYear = {st.getOptInt64(2).value_or(0), st.getOptInt64(3).value_or(0)};
            p.powH = optDouble(st, 4);
            p.plonT = optDouble(st, 5);
            p.colTnPrzed = optDouble(st, 6);
            p.idKatGleby = optKey(st, 7);
            p.idTypePlant = optKey(st, 8);
            p.idUprawa = optKey(st, 9);
            p.idRodPrzed = optKey(st, 10);
            p.idObPrzed = optKey(st, 11);
            p.idZP2O5 = optKey(st, 12);
            p.idZK2O = optKey(st, 13);
            p.idZMg = optKey(st, 14);
            p.idZPH = optKey(st, 15);
            p.field3 = optDouble(st, 16);
            p.field6 = optDouble(st, 17);
            p.p2o5T = optDouble(st, 18);
            p.k2oT = optDouble(st, 19);
            p.mgoT = optDouble(st, 20);
            p.caoT = optDouble(st, 21);
            order.push_back(p.id);
            parcels[p.id] = std::move(p);
        }
    }

    // Applications of the farm-year's parcels (or of one parcel), grouped by parcel.
    void loadApplications(std::optional<std::int64_t> onlyParcel)
    {
        // For a single parcel only ?3 is bound; for the farm-year, ?1 and ?2. In both cases ORDER
        // BY d.id keeps each parcel's applications in id order.
        const std::string scope = onlyParcel ? "WHERE d.id_plan_nawozovy = ?3 "
                                             : "JOIN t_plan_nawozovy p ON p.id = d.id_plan_nawozovy "
                                               "WHERE p.id_info = ?1 AND p.id_year = ?2 ";
        auto bindScope = [&](Statement& st) {
            if (onlyParcel)
                st.bind(3, *onlyParcel);
            else
                st.bind(1, farmYear.clientId).bind(2, farmYear.yearId);
        };
        {
            auto st = db->prepare("SELECT d.id, d.id_plan_nawozovy, d.col_naw_natur_tn, d.id_term, d.id_naw_natural "
                                  "FROM t_plan_nawozovy_natural_detail d " +
                                  scope + "ORDER BY d.id");
            bindScope(st);
            while (st.step())
                naturalApps[st.getInt64(1)].push_back({st.getInt64(0), optDouble(st, 2), optKey(st, 3), optKey(st, 4)});
        }
        auto st = db->prepare("SELECT d.id, d.id_plan_nawozovy, d.col_naw_mineral_tn_ga, d.id_naw_mineral "
                              "FROM t_plan_nawozovy_mineral_detail d " +
                              scope + "ORDER BY d.id");
        bindScope(st);
        while (st.step())
            mineralApps[st.getInt64(1)].push_back({st.getInt64(0), optDouble(st, 2), optKey(st, 3)});
    }

    // ---- Reporting ----
    void note(const Parcel& p, ParcelField field, const Num& value)
    {
        // Queues the result into pending; applyNotes commits it only when the routine succeeds.
        pending.emplace_back(NoteKey{p.id, field}, value.v ? std::nullopt : std::optional<Num>(value));
    }
    // Computed values erase earlier causes, and uncomputed ones replace them.
    void applyNotes()
    {
        for (auto& [key, value] : pending) {
            if (value)
                uncomputed[key] = std::move(*value);
            else
                uncomputed.erase(key);
        }
        pending.clear();
    }

    // A stored result read back by a later routine: this run's reasons when it could not be
    // computed now, the stored value otherwise.
    Num stored(const Parcel& p, ParcelField field, Opt value)
    {
        // If the field's pending entry has no cause, the parcel's own column is named, so the
        // value read back still explains itself. Otherwise the in-memory stored value is used, and
        // an empty one counts as a missing parcel cell.
        const auto it = uncomputed.find({p.id, field});
        if (it != uncomputed.end()) {
            Num n = it->second;
            if (n.why.empty() && n.reason.empty())
                n.why.push_back({kParcelTable, p.id, std::string(parcelColumn(field))});
            return n;
        }
        return from(value, kParcelTable, p.id, std::string(parcelColumn(field)));
    }

    // ---- One routine as a unit ----
    template <typename Body>
    void routine(std::int64_t parcelId, const char* name, Body&& body)
    {
        // An unknown id does nothing and adds nothing to the report.
        const auto it = parcels.find(parcelId);
        if (it == parcels.end())
            return;
        // The body works on a copy, so a throw leaves the parcel's in-memory figures as they were.
        Parcel work = it->second;
        pending.clear();
        pendingNotes.clear();
        const bool unit = options.oneTransaction;
        if (unit)
            run("SAVEPOINT plan_routine");
        try {
            body(work);
            if (unit)
                run("RELEASE plan_routine");
            it->second = std::move(work);
            applyNotes();
            // A successful run replaces this routine's earlier notes for the parcel and leaves the
            // other routines' notes alone.
            notes[parcelId][name] = std::move(pendingNotes);
            pendingNotes.clear();
        } catch (const std::exception& e) {
            if (unit) {
                // Errors while rolling back are swallowed, so the failure recorded is the body's
                // own.
                try {
                    run("ROLLBACK TO plan_routine");
                    run("RELEASE plan_routine");
                } catch (...) {
                }
            }
            pending.clear();
            pendingNotes.clear();
            // The failure is recorded and not rethrown, so the other routines and parcels still
            // run.
            report.failures.push_back({parcelId, name, e.what()});
        }
    }

    // ---- recalc_dz_pn ----
    Num cultureValue(const Parcel& p, Opt Culture::*m, const char* column)
    {
        // Looks up a t_culture column through the parcel's id_uprawa.
        return lookup(p, p.idUprawa, "id_uprawa", cultures, "t_culture", m, column);
    }
    // Looks up a t_soil_category column through the parcel's id_kat_gleby.
    Num soilValue(const Parcel& p, Opt Soil::*m, const char* column)
    {
        return lookup(p, p.idKatGleby, "id_kat_gleby", soils, "t_soil_category", m, column);
    }
    // ---- The farm's own data that count as 0 ----

    // The previous crop's manure dose, when a manure of the farm's list goes with it; nothing when
    // the farm's data leave the manure out (its terms then count 0, with a note).
    std::optional<double> previousManureDose(const Parcel& p)
    {
        // The checks run in order: no manure, manure not in the list, no dose, then a zero dose. A
        // zero dose returns nothing and adds no note. Every term that needs the dose calls this,
        // and addNote keeps its notes from repeating.
        const double dose = p.colTnPrzed.value_or(0.0);
        if (!p.idObPrzed) {
            if (dose != 0)
                addNote("Podano dawkę obornika pod przedplon (" + polishNumber(dose) +
                        " t/ha) bez wskazania obornika: obornik z ub.r. liczono jako 0.");
            else
                addNote("Nie podano obornika pod przedplon: obornik z ub.r. liczono jako 0.");
            return std::nullopt;
        }
        if (naturals.find(*p.idObPrzed) == naturals.end()) {
            addNote("Obornika pod przedplon (nr " + std::to_string(*p.idObPrzed) +
                    ") nie ma w wykazie nawozów naturalnych gospodarstwa: obornik z ub.r. liczono jako 0.");
            return std::nullopt;
        }
        if (!p.colTnPrzed) {
            addNote("Nie podano dawki obornika pod przedplon: obornik z ub.r. liczono jako 0.");
            return std::nullopt;
        }
        if (dose == 0)
            return std::nullopt;
        return dose;
    }
    // Precondition: idObPrzed is set and present in naturals, which holds once previousManureDose
    // has returned a dose.
    std::string manureName(const Parcel& p) const
    {
        return util::inQuotes(naturals.at(*p.idObPrzed).name);
    }
    // col_tn_przed × the previous-crop manure's nitrogen content (kg N/ha of last year's manure).
    Num previousManureNitrogen(const Parcel& p)
    {
        // For example, a dose of 20 t/ha with a nitrogen content of 5 gives 100.
        const auto dose = previousManureDose(p);
        if (!dose)
            return known(0.0);
        const auto& m = naturals.at(*p.idObPrzed);
        if (!m.azotTn) {
            addNote("Obornik pod przedplon " + manureName(p) + " nie ma zawartości azotu: liczono jako 0.");
            return known(0.0);
        }
        return known(*dose * *m.azotTn);
    }
    // col_tn_przed × a coefficient of the previous-crop manure's group (t_group_ob_przed); a
    // missing coefficient of the group is a missing reference value.
    Num previousManureTimesGroup(const Parcel& p, Opt GroupObPrzed::*m, const char* column)
    {
        // For example, a dose of 30 and a group coefficient of 0.5 give 15, and callers multiply
        // that by 10. A manure without a group counts 0 with a note, but a missing group row or
        // coefficient leaves the value empty.
        const auto dose = previousManureDose(p);
        if (!dose)
            return known(0.0);
        const auto& manure = naturals.at(*p.idObPrzed);
        if (!manure.group) {
            addNote("Obornik pod przedplon " + manureName(p) +
                    " nie ma grupy („Stan i rok stosowania”): obornik z ub.r. liczono jako 0.");
            return known(0.0);
        }
        const auto g = groupsObPrzed.find(*manure.group);
        if (g == groupsObPrzed.end())
            return missing("t_group_ob_przed", *manure.group, column);
        return known(*dose) * from(g->second.*m, "t_group_ob_przed", *manure.group, column);
    }
    // The nitrogen the previous crop leaves; no previous-crop kind counts 0.
    Num previousCropNitrogen(const Parcel& p)
    {
        // With no previous-crop kind, the value counts 0 with a note. A kind that is not in the
        // table, or has no quantity, is a missing value.
        if (!p.idRodPrzed) {
            addNote("Nie podano rodzaju przedplonu: azot z przedplonu liczono jako 0.");
            return known(0.0);
        }
        return lookupValue(p, p.idRodPrzed, "id_rod_przed", previousCrops, "t_quantity_n_after_legumes", "quantity");
    }
    // The soil group of the parcel; a category in no group (or none) is noted: its lime requirement
    // and magnesium factor count 0.
    SoilGroup parcelSoilGroup(const Parcel& p)
    {
        // This adds its note on every call (lime and magnesium both call it), but only one copy is
        // kept. Organic soil adds no note.
        const auto g = p.idKatGleby ? soilGroup(*p.idKatGleby) : SoilGroup::None;
        if (g == SoilGroup::None)
            addNote(p.idKatGleby ? "Kategoria gleby (nr " + std::to_string(*p.idKatGleby) +
                                       ") nie należy do żadnej grupy gleb: potrzebę wapnowania i współczynnik "
                                       "magnezu liczono jako 0."
                                 : std::string("Nie podano kategorii gleby: potrzebę wapnowania i współczynnik "
                                               "magnezu liczono jako 0."));
        return g;
    }
    // A content of a fertilizer of the farm's lists: an empty one counts 0, with a note.
    Num fertilizerContent(Opt value, bool mineral, const std::string& name, const char* what)
    {
        // Unlike a reference coefficient, an empty content never leaves the result empty.
        if (value)
            return known(*value);
        addNote(std::string(mineral ? "Nawóz mineralny " : "Nawóz naturalny ") + util::inQuotes(name) +
                " nie ma zawartości " + what + ": liczono jako 0.");
        return known(0.0);
    }
    // The dose of an application: an empty one counts 0, with a note.
    Num applicationDose(Opt dose, const std::string& name)
    {
        // The dose likewise counts 0 instead of leaving the result empty.
        if (dose)
            return known(*dose);
        addNote("Zastosowanie nawozu " + util::inQuotes(name) + " nie ma dawki: liczono jako 0.");
        return known(0.0);
    }
    // An application whose fertilizer is not in the farm's list adds nothing, with a note.
    void fertilizerNotInList(Key fertilizer, bool mineral)
    {
        addNote(std::string("Zastosowanego nawozu ") + (mineral ? "mineralnego" : "naturalnego") +
                (fertilizer ? " (nr " + std::to_string(*fertilizer) + ")" : std::string()) +
                " nie ma w wykazie nawozów gospodarstwa: liczono jako 0.");
    }
    // The crop's nutrient-uptake group; nothing in `group` when the crop has none.
    Num cropGroupValue(const Parcel& p, Opt GroupAll::*m, const char* column, Key* groupId = nullptr)
    {
        // An unknown crop and a crop without a group both name t_culture's id_group_culture_all.
        if (!p.idUprawa)
            return missing(kParcelTable, p.id, "id_uprawa");
        const auto c = cultures.find(*p.idUprawa);
        if (c == cultures.end())
            return missing("t_culture", *p.idUprawa, "id_group_culture_all");
        // groupId is set before the group is checked, so a caller can tell a known crop with no
        // group (empty groupId) apart. It stays unchanged when the crop is unknown.
        if (groupId)
            *groupId = c->second.groupAll;
        if (!c->second.groupAll)
            return missing("t_culture", *p.idUprawa, "id_group_culture_all");
        const auto g = groupsAll.find(*c->second.groupAll);
        if (g == groupsAll.end())
            return missing("t_group_culture_all", *c->second.groupAll, column);
        return from(g->second.*m, "t_group_culture_all", *c->second.groupAll, column);
    }
    Num yield(const Parcel& p)
    {
        // An empty yield names the parcel's plon_t as missing.
        return from(p.plonT, kParcelTable, p.id, "plon_t");
    }

    // Writes one result: its value, or empty when it cannot be computed (never an earlier figure).
    void writeOne(const Parcel& p, ParcelField field, const Num& value)
    {
        // Queues the note first, then writes the value; an empty value is written too, replacing
        // whatever was stored.
        note(p, field, value);
        run("UPDATE t_plan_nawozovy SET " + std::string(parcelColumn(field)) + " = ?2 WHERE id = ?1", p.id, value.v);
    }

    // Derives the seven nitrogen figures. Field_1 is the soil supply (s). Field_2 is the
    // requirement (r). Field_3 is the maximum dose (m). Field_4 is r as a percentage of m. Field_5
    // is the total supply (prev). Field_6 is the dose still allowed. Field_7 is that dose over the
    // area.
    void nitrogenFigures(Parcel& p)
    {
        const Num s = soilValue(p, &Soil::res, "res") *
                      lookupValue(p, p.idTypePlant, "id_type_plant", plantRes, "t_type_plant", "res");
        Num r = yield(p) * cultureValue(p, &Culture::pobrSkladnik, "pobr_skladnik");
        // The cap applies only when r is known and the crop exists; an empty or zero redukcja
        // means no cap. For example, r 180 with redukcja 150 becomes 150.
        if (r.v && p.idUprawa) {
            const auto c = cultures.find(*p.idUprawa);
            const Opt red = c != cultures.end() ? c->second.redukcja : Opt{};
            if (red && *red != 0.0 && *r.v > *red)
                r = known(*red);
        }
        const Num maxDose = cultureValue(p, &Culture::maxDawNM, "max_daw_n_m");
        // When the crop is unknown or the column is empty, bob counts 0, so id_bob alone never
        // leaves m empty.
        Opt bob;
        if (p.idUprawa)
            if (const auto c = cultures.find(*p.idUprawa); c != cultures.end())
                bob = c->second.idBob;
        // For example, a maximum of 200 with coef_n 0.1 and bob 1 gives 200 − 20 − 20 = 160.
        const Num m = maxDose - maxDose * soilValue(p, &Soil::coefN, "coef_n") - known(20.0 * bob.value_or(0.0));
        const Num l = previousCropNitrogen(p);
        // Only 15% of last year's manure nitrogen counts toward the supply.
        const Num manure = previousManureNitrogen(p) * known(0.15);
        const Num prev = s + l + manure;
        // The dose still allowed never exceeds the maximum dose (a requirement from a mistyped
        // yield would otherwise allow any amount).
        Num allowed = r - prev;
        if (allowed.v && m.v && *allowed.v > *m.v) {
            allowed = m;
            addNote("Zapotrzebowanie pomniejszone o azot z gleby i przedplonu przekracza dawkę maksymalną: dawkę "
                    "do zastosowania ograniczono do dawki maksymalnej " + polishNumber(util::round2(*m.v)) +
                    " kg N/ha.");
        }

        // For example, r 120 and m 160 give 75. With m 0, the value is empty with the zero reason.
        const Num field4 = rounded(divide(r, m, "maksymalna dawka azotu wynosi 0") * known(100.0), 2);
        // The note is added only when Field_4 is known. A missing area counts 0, so Field_7
        // becomes 0 rather than empty.
        if (field4.v && !p.powH)
            addNote("Nie podano powierzchni, na której zastosowano nawóz: dawkę na całą działkę liczono jako 0.");
        const Num area = p.powH ? known(*p.powH) : known(0.0);
        // Only known negative values are raised to 0; empty ones pass through unchanged.
        auto notNegative = [](Num n) {
            if (n.v && *n.v < 0)
                n.v = 0.0;
            return n;
        };
        // The order of this array matters: index 2 is Field_3, index 4 is Field_5 and index 5 is
        // Field_6, as read below.
        std::array<std::pair<ParcelField, Num>, 7> values = {{
            {ParcelField::Field1, rounded(s, 2)},
            {ParcelField::Field2, rounded(r, 2)},
            {ParcelField::Field3, rounded(m, 2)},
            {ParcelField::Field4, field4},
            {ParcelField::Field5, rounded(prev, 2)},
            {ParcelField::Field6, notNegative(rounded(allowed, 2))},
            {ParcelField::Field7, notNegative(rounded(allowed * area, 2))},
        }};
        if (!field4.v) {
            // Field_4 guards the seven: all are empty, each for Field_4's reasons.
            for (auto& [f, v] : values) {
                // Field_4's own cells or reason carry over. Only a Field_4 with no cause gets the
                // default reason.
                Num reasoned = field4;
                if (reasoned.why.empty() && reasoned.reason.empty())
                    reasoned.reason = "nie można obliczyć procentu dawki maksymalnej";
                v = reasoned;
            }
        }
        for (const auto& [f, v] : values)
            note(p, f, v);
        // Kept in memory because update_N_pn later overwrites Field_5 in the table; nitrogenSupply
        // reads it from here.
        supply[p.id] = values[4].second.v;
        run("UPDATE t_plan_nawozovy SET Field_1 = ?2, Field_2 = ?3, Field_3 = ?4, Field_4 = ?5, Field_5 = ?6, "
            "Field_6 = ?7, Field_7 = ?8 WHERE id = ?1",
            p.id, values[0].second.v, values[1].second.v, values[2].second.v, values[3].second.v, values[4].second.v,
            values[5].second.v, values[6].second.v);
        // Later routines read these through stored(), so this run's figures take the place of
        // those loaded from the table.
        p.field3 = values[2].second.v;
        p.field6 = values[5].second.v;
    }

    void lime(Parcel& p)
    {
        Opt Acidity::*column = nullptr;
        const char* name = "";
        // Only the four mineral soil groups have an acidity column. Organic and None count 0.
        switch (parcelSoilGroup(p)) {
        case SoilGroup::VeryLight: column = &Acidity::gBL; name = "g_b_l"; break;
        case SoilGroup::Light: column = &Acidity::gL; name = "g_l"; break;
        case SoilGroup::Medium: column = &Acidity::gS; name = "g_s"; break;
        case SoilGroup::Heavy: column = &Acidity::gC; name = "g_c"; break;
        case SoilGroup::Organic:
        case SoilGroup::None: break;
        }
        Num value = known(0.0); // outside the four lime groups
        // The result is the acidity class value times the crop's CaO_coef times the soil's
        // coef_CaO, rounded nowhere.
        if (column)
            value = lookup(p, p.idZPH, "id_z_pH", acidities, "t_type_acidity", column, name) *
                    cultureValue(p, &Culture::caoCoef, "CaO_coef") * soilValue(p, &Soil::coefCaO, "coef_CaO");
        writeOne(p, ParcelField::CaOT, value);
        // calc_h_el_rn reads this as the CaO requirement.
        p.caoT = value.v;
    }

    // A requirement is at least 0: what last year's manure more than covers is held at 0, noted.
    Num atLeastZero(Num value, const char* nutrient)
    {
        // Only a known negative value is held at 0; for example, −12.5 becomes 0 with a note.
        if (value.v && *value.v < 0) {
            addNote("Obornik pod przedplon pokrył potrzeby " + std::string(nutrient) + " (wynik " +
                    polishTwoDecimals(*value.v) + " kg/ha): zapotrzebowanie przyjęto jako 0.");
            value.v = 0.0;
        }
        return value;
    }

    void magnesium(Parcel& p)
    {
        Opt ContentClass::*column = nullptr;
        const char* name = "";
        switch (parcelSoilGroup(p)) {
        case SoilGroup::VeryLight: column = &ContentClass::mgoGBL; name = "MgO_g_b_l"; break;
        case SoilGroup::Light: column = &ContentClass::mgoGL; name = "MgO_g_l"; break;
        case SoilGroup::Medium: column = &ContentClass::mgoGS; name = "MgO_g_s"; break;
        case SoilGroup::Heavy: column = &ContentClass::mgoGC; name = "MgO_g_c"; break;
        case SoilGroup::Organic: column = &ContentClass::mgoGO; name = "MgO_g_o"; break;
        case SoilGroup::None: break;
        }
        // With no soil group, k is 0, so the removal is 0 whatever the crop data, and the result
        // rests on the manure term alone.
        const Num k = column ? lookup(p, p.idZMg, "id_z_Mg", contents, "t_content_comp", column, name) : known(0.0);
        // For example, k 1.2, an uptake of 0.5 and a yield of 6 give 0.5 × 6 × 10 × 1.2 = 36.
        const Num removal = k * (cropGroupValue(p, &GroupAll::mgo, "MgO") * yield(p) * known(10.0));
        const Num left = previousManureTimesGroup(p, &GroupObPrzed::mgo, "MgO") * known(10.0);
        // The difference is rounded to a whole number before the soil and crop coefficients apply,
        // and the product is rounded to two digits.
        const Num value = atLeastZero(rounded(rounded(removal - left, 0) * soilValue(p, &Soil::coefMgO, "coef_MgO") *
                                                  cultureValue(p, &Culture::mgoCoef, "MgO_coef"),
                                              2),
                                      "MgO");
        writeOne(p, ParcelField::MgOT, value);
        p.mgoT = value.v;
    }

    Num requirement(const Parcel& p, Opt GroupAll::*uptake, const char* uptakeColumn, Key classKey,
                    const char* classKeyColumn, Opt ContentClass::*classCoef, const char* classColumn,
                    Opt GroupObPrzed::*manureCoef, const char* manureColumn, Opt Soil::*soilCoef,
                    const char* soilColumn, Opt Culture::*cropCoef, const char* cropColumn)
    {
        // The content-class coefficient q scales the removal.
        const Num q = lookup(p, classKey, classKeyColumn, contents, "t_content_comp", classCoef, classColumn);
        // For example, an uptake of 1.1, a yield of 8 and q 1.0 give 88. With manure of 20 t and a
        // coefficient of 0.2 (4, then 40), the difference is 48. With soil and crop coefficients
        // of 1, the result is 48.
        const Num removal = cropGroupValue(p, uptake, uptakeColumn) * yield(p) * known(10.0) * q;
        const Num left = previousManureTimesGroup(p, manureCoef, manureColumn) * known(10.0);
        return rounded(rounded(removal - left, 0) * soilValue(p, soilCoef, soilColumn) *
                           cultureValue(p, cropCoef, cropColumn),
                       2);
    }

    // Stores the result on p so calc_h_el_rn reads this run's requirement.
    void phosphorus(Parcel& p)
    {
        const Num value = atLeastZero(requirement(p, &GroupAll::p2o5, "P2O5", p.idZP2O5, "id_z_P2O5",
                                                  &ContentClass::p2o5Coef, "P2O5_coef", &GroupObPrzed::p2o5Coef,
                                                  "P2O5_coef", &Soil::coefP2O5, "coef_P2O5", &Culture::p2o5Coef,
                                                  "P2O5_coef"),
                                      "P2O5");
        writeOne(p, ParcelField::P2O5T, value);
        p.p2o5T = value.v;
    }

    // Same shape as phosphorus, with the potassium columns.
    void potassium(Parcel& p)
    {
        const Num value = atLeastZero(requirement(p, &GroupAll::k2o, "K2O", p.idZK2O, "id_z_K2O",
                                                  &ContentClass::k2oCoef, "K2O_coef", &GroupObPrzed::k2oCoef,
                                                  "K2O_coef", &Soil::coefK2O, "coef_K2O", &Culture::k2oCoef,
                                                  "K2O_coef"),
                                      "K2O");
        writeOne(p, ParcelField::K2OT, value);
        p.k2oT = value.v;
    }

    void nitrogenBalance(Parcel& p)
    {
        // The crop group decides which sum the crop's nitrogen joins: group 1 joins nZS, group 2
        // joins nZSK and any other joins nSum.
        Num nSum = known(0.0), nZS = known(0.0), nZSK = known(0.0);
        Key group;
        const Num n = cropGroupValue(p, &GroupAll::n, "N", &group);
        // Only an unknown crop lets its missing cells through, via nSum. A known crop without a
        // group makes all three 0 and drops n's causes.
        const bool cropKnown = p.idUprawa && cultures.count(*p.idUprawa);
        if (!cropKnown) {
            nSum = n; // the crop itself is missing
        } else if (group) {
            const Num b = n * yield(p) * known(10.0);
            if (*group == 1)
                nZS = b;
            else if (*group == 2)
                nZSK = b;
            else
                nSum = b;
        } // a crop without a group counts 0
        const Num o = previousManureTimesGroup(p, &GroupObPrzed::nCoef, "N_coef") * known(10.0);
        const Num nOb = o;
        // 0.01 is added before rounding to a whole number. o is subtracted here and added back
        // below.
        const Num nRounded = rounded(nSum - o + nZS + nZSK + known(0.01), 0);
        const Num area = from(p.powH, kParcelTable, p.id, "pow_h");
        // The area cancels unless it is 0. For example, nSum 100 and o 40: round(60.01) = 60, (60
        // + 40) × 1.01 − 100 = 1, so the result is 1.00. A zero area gives the stated reason.
        const Num value = rounded(divide((rounded(nRounded, 0) + nOb) * area * known(1.01) - (nSum + nZS + nZSK) * area,
                                         area, "powierzchnia nawożona wynosi 0"),
                                  2);
        writeOne(p, ParcelField::NBilans, value);
    }

    void recalcDzPn(Parcel& p)
    {
        // All six steps share the one routine's notes. Field_3 and Field_6 set by nitrogenFigures
        // are read later by update_N_pn.
        nitrogenFigures(p);
        lime(p);
        magnesium(p);
        phosphorus(p);
        potassium(p);
        nitrogenBalance(p);
    }

    // ---- calc_h_el_rn ----
    void coverage(Parcel& p)
    {
        // operator[] creates an empty list for a parcel without applications, which leaves every
        // coverage at 0.
        const auto& nat = naturalApps[p.id];
        const auto& min = mineralApps[p.id];
        struct Nutrient {
            ParcelField result, requirement;
            Opt Mineral::*mineral;
            Opt Natural::*natural;
            const char* name;
            // The coefficients weigh the mineral, liquid and other natural applications. scale
            // multiplies the stored requirement before the division, and only CaO uses 1000.
            double mineralCoef, liquidCoef, otherCoef, scale;
            Opt Parcel::*stored;
        };
        static const Nutrient kNutrients[] = {
            {ParcelField::RnPP2O5, ParcelField::P2O5T, &Mineral::p2o5, &Natural::p2o5, "P2O5", 0.7, 0.8, 0.4, 1.0,
             &Parcel::p2o5T},
            {ParcelField::RnPK2O, ParcelField::K2OT, &Mineral::k20, &Natural::k2o, "K2O", 0.7, 0.8, 0.4, 1.0,
             &Parcel::k2oT},
            {ParcelField::RnPMg, ParcelField::MgOT, &Mineral::mg, &Natural::mg, "Mg", 0.8, 0.55, 0.5, 1.0,
             &Parcel::mgoT},
            {ParcelField::RnPCaO, ParcelField::CaOT, &Mineral::cao, &Natural::cao, "CaO", 0.9, 0.9, 0.7, 1000.0,
             &Parcel::caoT},
        };
        // For each nutrient, h is the nutrient brought by all applications, and the result is h as
        // a percentage of the requirement.
        std::array<Num, 4> values;
        for (std::size_t i = 0; i < 4; ++i) {
            const auto& n = kNutrients[i];
            // A product with an empty factor of the farm's data adds nothing.
            Num h = known(0.0);
            // Any mineral application sets rows, even one not in the list. Natural ones set it
            // only when they are listed and have a group.
            bool rows = false;
            for (const auto& a : min) {
                rows = true;
                if (!a.fertilizer || !minerals.count(*a.fertilizer)) {
                    fertilizerNotInList(a.fertilizer, true);
                    continue;
                }
                const auto& f = minerals.at(*a.fertilizer);
                // For example, a content of 46 at dose 100 gives 46 × 100 / 100 = 46, which times
                // 0.7 is 32.2. Against a requirement of 40, the coverage is 80.5%.
                h = h + divide(fertilizerContent(f.*n.mineral, true, f.name, n.name) *
                                   applicationDose(a.dose, f.name),
                               known(100.0), "") *
                            known(n.mineralCoef);
            }
            for (const auto& a : nat) {
                if (!a.fertilizer || !naturals.count(*a.fertilizer)) {
                    fertilizerNotInList(a.fertilizer, false);
                    continue; // in neither natural group
                }
                const auto& f = naturals.at(*a.fertilizer);
                if (!f.group)
                    continue; // a fertilizer without a group is in neither natural group
                rows = true;
                const double coef = isLiquidGroup(f.group) ? n.liquidCoef : n.otherCoef;
                h = h + fertilizerContent(f.*n.natural, false, f.name, n.name) * applicationDose(a.dose, f.name) *
                            known(coef);
            }
            // No application, or applications that bring none of the nutrient: 0 whatever the requirement.
            if (!rows || isZero(h)) {
                // In that case the requirement is not read, so an uncomputed requirement leaves no
                // trace here.
                values[i] = known(0.0);
                continue;
            }
            // An empty requirement gives an empty coverage with the requirement's causes. A zero
            // requirement gives h × 100.
            const Num r = stored(p, n.requirement, p.*n.stored) * known(n.scale);
            if (!r.v)
                values[i] = r;
            else if (*r.v == 0.0)
                values[i] = rounded(h * known(100.0), 2);
            else
                values[i] = rounded(divide(h, r, "") * known(100.0), 2);
        }
        for (std::size_t i = 0; i < 4; ++i)
            note(p, kNutrients[i].result, values[i]);
        // Parameters bind by number: P2O5 goes to ?2, K2O to ?3, Mg to ?4 and CaO to ?5, whatever
        // the column order in the SQL.
        run("UPDATE t_plan_nawozovy SET rn_p_K2O = ?3, rn_p_Mg = ?4, rn_p_P2O5 = ?2, rn_p_CaO = ?5 WHERE id = ?1", p.id,
            values[0].v, values[1].v, values[2].v, values[3].v);
    }

    // ---- update_N_pn ----
    void applicationNitrogen(Parcel& p)
    {
        const auto& nat = naturalApps[p.id];
        const auto& min = mineralApps[p.id];

        // Steps 1–3: nitrogen of the natural applications by kind.
        Num solid = known(0.0), liquid = known(0.0), all = known(0.0);
        // Only listed fertilizers count. Groups 4 and 5 go to liquid, other groups to solid, and a
        // fertilizer without a group counts only in the total.
        for (const auto& a : nat) {
            if (!a.fertilizer || !naturals.count(*a.fertilizer)) {
                fertilizerNotInList(a.fertilizer, false);
                continue;
            }
            const auto& f = naturals.at(*a.fertilizer);
            const Num nitrogen = applicationDose(a.dose, f.name) * fertilizerContent(f.azotTn, false, f.name, "azotu");
            all = all + nitrogen;
            if (isLiquidGroup(f.group))
                liquid = liquid + nitrogen;
            else if (f.group)
                solid = solid + nitrogen;
        }
        note(p, ParcelField::DawNnNSt, solid);
        note(p, ParcelField::DawNnNPl, liquid);
        note(p, ParcelField::DawNnNAll, all);
        run("UPDATE t_plan_nawozovy SET Daw_nn_N_st = ?2, Daw_nn_N_pl = ?3, Daw_nn_N_all = ?4 WHERE id = ?1", p.id,
            solid.v, liquid.v, all.v);

        // Step 5: mineral nitrogen and the part taken up (coef_calc is the soil's reference value).
        Num taken = known(0.0), given = known(0.0);
        // Only listed mineral fertilizers add to given and taken.
        for (const auto& a : min) {
            if (!a.fertilizer || !minerals.count(*a.fertilizer)) {
                fertilizerNotInList(a.fertilizer, true);
                continue;
            }
            const auto& f = minerals.at(*a.fertilizer);
            const Num n = fertilizerContent(f.n, true, f.name, "azotu");
            const Num dose = applicationDose(a.dose, f.name);
            given = given + divide(dose * n, known(100.0), "");
            // An empty coef_calc leaves taken empty while given stays known. Without any listed
            // mineral application, the soil is never consulted and taken is 0.
            taken = taken + divide(n * dose * soilValue(p, &Soil::coefCalc, "coef_calc"), known(100.0), "");
        }
        note(p, ParcelField::NNmRosl, taken);
        note(p, ParcelField::DawNmNAll, given);
        run("UPDATE t_plan_nawozovy SET N_nm_rosl = ?2, Daw_nm_N_all = ?3 WHERE id = ?1", p.id, taken.v, given.v);

        // Step 6: natural nitrogen taken up, by the term's equivalent (a sum over no rows is 0).
        Num takenLiquid = known(0.0), takenSolid = known(0.0);
        for (const auto& a : nat) {
            if (!a.fertilizer || !naturals.count(*a.fertilizer))
                continue;
            const auto& f = naturals.at(*a.fertilizer);
            if (!f.group)
                continue;
            // Term 1 reads J and any other term, empty included, reads W. An empty J or W is a
            // missing t_list_natural cell.
            const bool autumn = a.term && *a.term == 1;
            const Num e = autumn ? from(f.j, "t_list_natural", *a.fertilizer, "J")
                                 : from(f.w, "t_list_natural", *a.fertilizer, "W");
            // Each part is rounded to two digits, and the sums are rounded again below.
            const Num part = rounded(applicationDose(a.dose, f.name) *
                                         fertilizerContent(f.azotTn, false, f.name, "azotu") * e,
                                     2);
            if (isLiquidGroup(f.group))
                takenLiquid = takenLiquid + part;
            else
                takenSolid = takenSolid + part;
        }
        takenLiquid = rounded(takenLiquid, 2);
        takenSolid = rounded(takenSolid, 2);
        note(p, ParcelField::NNnPRosl, takenLiquid);
        note(p, ParcelField::NNnSRosl, takenSolid);
        run("UPDATE t_plan_nawozovy SET N_nn_p_rosl = ?2, N_nn_s_rosl = ?3 WHERE id = ?1", p.id, takenLiquid.v,
            takenSolid.v);

        // Step 7: Field_5 becomes the nitrogen taken up from this year's fertilizers.
        const Num uptake = taken + takenSolid + takenLiquid;
        // This overwrites the Field_5 written by recalc_dz_pn in the table and in the notes.
        // nitrogenSupply still returns the earlier figure.
        writeOne(p, ParcelField::Field5, uptake);

        // Step 8: the coverage of the allowed dose (or of the maximum dose when none is allowed).
        const Num field6 = stored(p, ParcelField::Field6, p.field6);
        Num field8;
        // Field_6 is held at 0 or more, so the else branch covers Field_6 equal to 0 and falls
        // back to Field_3.
        if (!field6.v)
            field8 = field6;
        else if (*field6.v > 0)
            field8 = rounded(divide(uptake, field6, "") * known(100.0), 2);
        else
            field8 = rounded(divide(uptake, stored(p, ParcelField::Field3, p.field3),
                                    "dawka maksymalna (Field_3) wynosi 0, a dopuszczalna (Field_6) 0") *
                                 known(100.0),
                             2);
        writeOne(p, ParcelField::Field8, field8);
    }
};

// The special members are defined here, where Impl is a complete type.
Recalculator::Recalculator(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Recalculator::Recalculator(Recalculator&&) noexcept = default;
Recalculator& Recalculator::operator=(Recalculator&&) noexcept = default;
Recalculator::~Recalculator() = default;

// Loads the reference tables, the farm's lists, every parcel of the farm-year ordered by id, and
// their applications, before any routine runs.
Recalculator Recalculator::forFarmYear(Database& db, app::FarmYear farmYear, RecalcOptions options)
{
    auto impl = std::make_unique<Impl>();
    impl->db = &db;
    impl->farmYear = farmYear;
    impl->options = options;
    impl->loadReference();
    impl->loadFarmLists();
    auto st = db.prepare(std::string(Impl::kParcelSelect) + "WHERE id_info = ?1 AND id_year = ?2 ORDER BY id");
    st.bindAll(farmYear.clientId, farmYear.yearId);
    impl->readParcels(st);
    impl->loadApplications(std::nullopt);
    return Recalculator(std::move(impl));
}

// The parcel is read first because its farm-year selects the fertilizer lists. A missing id_info
// or id_year yields farm-year 0.
Recalculator Recalculator::forParcel(Database& db, std::int64_t parcelId, RecalcOptions options)
{
    auto impl = std::make_unique<Impl>();
    impl->db = &db;
    impl->options = options;
    auto st = db.prepare(std::string(Impl::kParcelSelect) + "WHERE id = ?1");
    st.bind(1, parcelId);
    impl->readParcels(st);
    // An unknown id throws here rather than giving an empty recalculator.
    if (impl->parcels.empty())
        throw unknownParcelError(parcelId);
    impl->farmYear = impl->parcels.begin()->second.farmYear;
    impl->loadReference();
    impl->loadFarmLists();
    impl->loadApplications(parcelId);
    return Recalculator(std::move(impl));
}

// Unknown ids do nothing; errors are recorded in the report's failures.
void Recalculator::recalcDzPn(std::int64_t parcelId)
{
    impl_->routine(parcelId, "recalc_dz_pn", [&](Parcel& p) { impl_->recalcDzPn(p); });
}

void Recalculator::calcHElRn(std::int64_t parcelId)
{
    impl_->routine(parcelId, "calc_h_el_rn", [&](Parcel& p) { impl_->coverage(p); });
}

void Recalculator::updateNPn(std::int64_t parcelId)
{
    impl_->routine(parcelId, "update_N_pn", [&](Parcel& p) { impl_->applicationNitrogen(p); });
}

// The order matters: coverage and application nitrogen read the requirements and Field_3/Field_6
// set by recalc_dz_pn. The parcel count rises even when a routine fails.
void Recalculator::recalcParcel(std::int64_t parcelId)
{
    recalcDzPn(parcelId);
    calcHElRn(parcelId);
    updateNPn(parcelId);
    ++impl_->report.parcels;
}

void Recalculator::recalcAll(const RecalcProgress& progress)
{
    // progress receives (0, total) first, then (done, total) after each parcel.
    const int total = static_cast<int>(impl_->order.size());
    if (progress)
        progress(0, total);
    // The register savepoint encloses each routine's own savepoint and takes effect only when
    // writing.
    const bool transaction = impl_->options.oneTransaction;
    if (transaction)
        impl_->run("SAVEPOINT recalc_register");
    try {
        int done = 0;
        for (auto id : impl_->order) {
            // Requirements before coverage, as the parcel recalculation does: one run brings the
            // coverage up to the requirement it is computed against.
            recalcDzPn(id);
            calcHElRn(id);
            updateNPn(id);
            ++impl_->report.parcels;
            if (progress)
                progress(++done, total);
        }
        if (transaction)
            impl_->run("RELEASE recalc_register");
    } catch (...) {
        // A routine's std::exception failures are recorded and never reach here. Anything that
        // does, such as a throw from progress, undoes the register's writes and is rethrown.
        if (transaction) {
            try {
                impl_->run("ROLLBACK TO recalc_register");
                impl_->run("RELEASE recalc_register");
            } catch (...) {
            }
        }
        throw;
    }
}

// Returns a copy of the parcel ids in read order.
std::vector<std::int64_t> Recalculator::parcelIds() const
{
    return impl_->order;
}

// Empty for a parcel whose recalc_dz_pn never ran, and when its Field_5 could not be computed.
std::optional<double> Recalculator::nitrogenSupply(std::int64_t parcelId) const
{
    const auto it = impl_->supply.find(parcelId);
    return it != impl_->supply.end() ? it->second : std::nullopt;
}

// This rebuilds the report on every call; the const method changes Impl through its pointer.
const RecalcReport& Recalculator::report() const
{
    impl_->buildReport();
    return impl_->report;
}

// Linear search; the first entry with both the parcel and the column wins.
const UncomputedValue* RecalcReport::find(std::int64_t parcelId, std::string_view column) const
{
    for (const auto& u : uncomputed)
        if (u.parcelId == parcelId && u.column == column)
            return &u;
    return nullptr;
}

// Returns empty text when the report is complete. Otherwise lines with identical text share one
// line listing their parcels, followed by one line per failure.
std::string recalcReportText(const RecalcReport& report, bool internalNames)
{
    if (report.complete())
        return {};
    // One line per value and cause; the parcels that share them are listed together (a register
    // recalculation on incomplete reference data would otherwise repeat a line for every parcel).
    struct Line {
        std::string what;
        std::vector<std::string> parcels;
    };
    std::vector<Line> lines;
    for (const auto& u : report.uncomputed) {
        // internalNames appends the parcel column in brackets after the caption.
        std::string what = util::inQuotes(adviserCaption(u.label)) + (internalNames ? " [" + u.column + "]" : std::string());
        if (!u.missing.empty()) {
            what += " – brak wartości: ";
            for (std::size_t i = 0; i < u.missing.size(); ++i) {
                // Reference tables show their located place; the parcel's own cells show only a
                // column caption, falling back to the raw column, because the line already names
                // the parcel.
                const auto& m = u.missing[i];
                if (i)
                    what += "; ";
                // The place names the parcel for the parcel's own values: the line's parcel list
                // does that already.
                if (i < u.places.size() && m.table != kParcelTable)
                    what += herd::adviserText(u.places[i]);
                else if (i < u.places.size())
                    what += u.places[i].column.empty() ? m.column : u.places[i].column;
                else
                    what += m.table + " " + m.column;
                if (internalNames)
                    what += " [" + internalName(m) + "]";
            }
        } else if (!u.reason.empty()) {
            what += " – " + u.reason;
        }
        // A parcel without a name is shown by its id.
        const std::string parcel = u.parcelName.empty() ? std::to_string(u.parcelId) : u.parcelName;
        auto it = std::find_if(lines.begin(), lines.end(), [&](const Line& l) { return l.what == what; });
        if (it == lines.end())
            lines.push_back({what, {parcel}});
        else
            it->parcels.push_back(parcel);
    }
    // At most ten parcel names per line; the rest are only counted.
    constexpr std::size_t kNamesShown = 10;
    std::string text = "Nie wszystkie wartości udało się obliczyć; są puste (brak danych).\n";
    for (const auto& l : lines) {
        text += l.parcels.size() == 1 ? "Działka " : "Działki ";
        for (std::size_t i = 0; i < l.parcels.size() && i < kNamesShown; ++i)
            text += (i ? ", " : "") + l.parcels[i];
        if (l.parcels.size() > kNamesShown)
            text += " i " + std::to_string(l.parcels.size() - kNamesShown) + " innych";
        text += ": " + l.what + "\n";
    }
    // Failures are named by parcel id only.
    for (const auto& f : report.failures)
        text += "Działka " + std::to_string(f.parcelId) + ": błąd w " + f.routine + ": " + f.message + "\n";
    return text;
}

std::string adviserCaption(std::string_view label)
{
    std::string_view text = label;
    // Trailing spaces are trimmed first, so a label ending in spaces still splits cleanly at its
    // last '|'.
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    // A label without '|' comes back trimmed and otherwise unchanged.
    const auto bar = text.rfind('|');
    if (bar == std::string_view::npos)
        return std::string(text);
    std::string heading(text.substr(0, bar));
    while (!heading.empty() && heading.back() == ' ')
        heading.pop_back();
    // For example, "Dawka|Field" becomes "Dawka – Field".
    const std::string part(text.substr(bar + 1));
    // A heading over the nutrients ("Procent nawożenia … %|P2O5"): the nutrient first.
    if (!heading.empty() && heading.back() == '%') {
        // Only an ASCII capital is lowered; any other first character is kept as it is.
        if (heading[0] >= 'A' && heading[0] <= 'Z')
            heading[0] = static_cast<char>(heading[0] - 'A' + 'a');
        return part + ": " + heading;
    }
    return heading + " – " + part;
}

std::string recalcSummaryText(const RecalcReport& report)
{
    if (report.complete())
        return {};
    // The parcels in the order the report met them, each with the captions of its values.
    struct Parcel {
        std::int64_t id = 0;
        std::string name;
        std::vector<std::string> values;
        std::vector<std::string> failures;
    };
    std::vector<Parcel> parcels;
    // Returns the parcel's entry, creating it at the end on first sight, so parcels keep the order
    // in which the report met them.
    auto parcelOf = [&](std::int64_t id, const std::string& name) -> Parcel& {
        auto it = std::find_if(parcels.begin(), parcels.end(), [&](const Parcel& p) { return p.id == id; });
        if (it != parcels.end())
            return *it;
        parcels.push_back({id, name.empty() ? std::to_string(id) : name, {}, {}});
        return parcels.back();
    };
    // Each parcel counts its distinct captions, so two fields with the same caption count once.
    for (const auto& u : report.uncomputed) {
        auto& p = parcelOf(u.parcelId, u.parcelName);
        const auto caption = adviserCaption(u.label);
        if (std::find(p.values.begin(), p.values.end(), caption) == p.values.end())
            p.values.push_back(caption);
    }
    for (const auto& f : report.failures)
        parcelOf(f.parcelId, {}).failures.push_back(f.routine);

    // At most ten parcels are shown; the rest are counted in one closing line. Parcels known only
    // from failures are named by id.
    constexpr std::size_t kParcelsShown = 10;
    std::string text = "Nie wszystkie wartości udało się obliczyć; są puste (brak danych).\n";
    for (std::size_t i = 0; i < parcels.size() && i < kParcelsShown; ++i) {
        const auto& p = parcels[i];
        text += "Działka " + p.name + ":";
        // The first caption stands for the others.
        if (!p.values.empty()) {
            text += " nie obliczono " + std::to_string(p.values.size()) + " wartości (" + util::inQuotes(p.values.front()) +
                    (p.values.size() > 1 ? " i inne)" : ")");
            if (!p.failures.empty())
                text += ";";
        }
        if (!p.failures.empty())
            text += " błąd obliczeń";
        text += ".\n";
    }
    if (parcels.size() > kParcelsShown)
        text += "Oraz " + std::to_string(parcels.size() - kParcelsShown) + " innych działek.\n";
    return text;
}

// Returns the first place whose missing table is a known reference catalogue and whose place names
// a column; otherwise null.
const herd::ReferencePlace* firstCataloguePlace(const RecalcReport& report)
{
    for (const auto& u : report.uncomputed)
        for (std::size_t i = 0; i < u.missing.size() && i < u.places.size(); ++i)
            if (catalogues::referenceTableByName(u.missing[i].table) && !u.places[i].column.empty())
                return &u.places[i];
    return nullptr;
}

// The parcel's notes, in report order.
std::vector<std::string> RecalcReport::notesOf(std::int64_t parcelId) const
{
    std::vector<std::string> out;
    for (const auto& n : notes)
        if (n.parcelId == parcelId)
            out.push_back(n.text);
    return out;
}

// Empty when there are no notes; one line per note, naming the parcel by name or id.
std::string recalcNotesText(const RecalcReport& report)
{
    std::string text;
    for (const auto& n : report.notes)
        text += "Działka " + (n.parcelName.empty() ? std::to_string(n.parcelId) : n.parcelName) + ": " + n.text + "\n";
    return text;
}

ParcelInsight parcelInsight(Database& db, std::int64_t parcelId)
{
    RecalcOptions options;
    // Without writing, run skips every statement, savepoints included, so all three routines only
    // compute the notes and the supply.
    options.write = false;
    auto r = Recalculator::forParcel(db, parcelId, options);
    r.recalcParcel(parcelId);
    ParcelInsight out;
    out.notes = r.report().notesOf(parcelId);
    out.nitrogenSupply = r.nitrogenSupply(parcelId);
    return out;
}

std::vector<std::string> parcelNotes(Database& db, std::int64_t parcelId)
{
    return parcelInsight(db, parcelId).notes;
}

RecalcReport recalcParcel(Database& db, std::int64_t parcelId)
{
    // Reading and writing in one unit: another process cannot change the parcel in between.
    store::Savepoint unit(db, "recalc_parcel");
    // The default options apply, unlike recalcRegister, which passes its caller's.
    auto r = Recalculator::forParcel(db, parcelId);
    r.recalcParcel(parcelId);
    unit.commit();
    return r.report();
}

RecalcReport recalcRegister(Database& db, app::FarmYear farmYear, const RecalcProgress& progress, RecalcOptions options)
{
    // Reading and writing in one unit: another process cannot change the farm in between, and a
    // writer waits for the file instead of failing after it has read.
    std::optional<store::Savepoint> unit;
    // The outer savepoint exists only in one-transaction mode; otherwise each statement stands on
    // its own.
    if (options.oneTransaction)
        unit.emplace(db, "recalc_farm");
    auto r = Recalculator::forFarmYear(db, farmYear, options);
    r.recalcAll(progress);
    if (unit)
        unit->commit();
    return r.report();
}

} // namespace zentrix::plan
