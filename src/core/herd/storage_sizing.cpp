#include "herd/storage_sizing.h"

#include "util/rounding.h"

#include <algorithm>
#include <stdexcept>

namespace zentrix::herd {

using store::Database;

const std::array<const char*, 3> kStorageRowTitles{
    "Powierzchnia płyt obornikowych, m2",
    "Objętość zbiorników na gnojówkę, m3",
    "Objętość zbiorników na gnojowicę, m3",
};
const std::array<const char*, 5> kStorageColumnTitles{
    "Ilość DJP średnioroczna",
    "Powierzchnia lub pojemność na 1 DJP, m2/m3:",
    "Wielkość obiektów do gromadzenia nawozów naturalnych:",
    "Nie biorąc pod uwagę zbycia nawozów na podstawie umów",
    "Z uwagi na zbycia nawozów na podstawie umów",
};
const std::array<const char*, 3> kStoragePeriodTitles{
    "Powierzchnia płyty obornikowej na 5 miesięcy",
    "Objętość zbiorników na gnojówkę na 6 miesięcy",
    "Objętość zbiorników na gnojowicę na 6 miesięcy",
};

const std::array<StorageFieldInfo, kStorageFieldCount>& storageFields()
{
    using K = StorageFieldKind;
    constexpr std::optional<double> none;
    static const std::array<StorageFieldInfo, kStorageFieldCount> fields{{
        {StorageField::Chk1, "chk_1", "Obornik z głębokiej ściółki na płycie", "",
         "Czy  obornik z głębokiej ściółki jest przechowywany na płycie obornikowej?", K::YesNo, 0.0, 1.0},
        {StorageField::Chk2, "chk_2", "Odchody z systemu otwartego na płycie", "",
         "Czy odchody z \"systemu otwartego\" są przechowywane na płycie obornikowej?", K::YesNo, 0.0, 1.0},
        {StorageField::Chk4, "chk_4", "Wypas", "",
         "Czy utrzymywane w gospodarstwie zwierzęta i ptaki korzystają z wypasu?", K::YesNo, 0.0, 1.0},
        {StorageField::Chk5, "chk_5", "System bezściółkowy drobiu, częściowo rusztowy świń", "",
         "Czy jest stosowany system bezściołowy dla drobiu, system częściowo-rusztowy dla świń?", K::YesNo, 0.0, 1.0},
        {StorageField::Chk6, "chk_6", "Separacja gnojowicy", "",
         "Czy gnojowica (tylko faza ciekła) jest separowana?", K::YesNo, 0.0, 1.0},
        {StorageField::Chk7, "chk_7", "Zadaszenie płyty lub przykrycie zbiornika", "",
         "Czy jest zadaszenie płyty obornikowej lub przykrycie zbiornika na gnojowicę?", K::YesNo, 0.0, 1.0},
        {StorageField::Chk9, "chk_9", "Zwiększone wartości dla krów mlecznych", "",
         "W przypadku krów mlecznych należy stosować zwiększone wartości", K::YesNo, 0.0, 1.0},
        {StorageField::W, "W", "Wysokość składowania obornika na płycie", "m",
         "Jaka wysokość składowania obornika na płycie (w metrach)?", K::Height, 0.0, none},
        {StorageField::G2, "G2", "Powierzchnia wybiegu niezadaszonego - ściółka", "m2",
         "Jaka powierzchnia wybiegu niezadaszonego - ściółka (płytka obora- gnojówka) (w m2)?", K::Area, 0.0, none},
        {StorageField::G3, "G3", "Powierzchnia wybiegu niezadaszonego - bezściółkowo", "m2",
         "Jaka powierzchnia wybiegu niezadaszonego - bezściółkowo (gnojowica) (w m2)?", K::Area, 0.0, none},
        {StorageField::H1, "H1", "Obornik w kompleksowych procesach przetwarzania", "%",
         "Ile obornika stosowano w kompleksowych procesach technologicznych przetwarzania obornika (w %)?", K::Share,
         0.0, 100.0},
        {StorageField::H3, "H3", "Gnojowica w kompleksowych procesach przetwarzania", "%",
         "Ile gnojowicy stosowano w kompleksowych procesach technologicznych przetwarzania gnojowicy (w %)?",
         K::Share, 0.0, 100.0},
        {StorageField::U1, "U1", "Zbycie obornika na podstawie umów", "%",
         "Ilość zbycia nawozów naturalnych (obornik) na podstawie umów (w %)?", K::Share, 0.0, 100.0},
        {StorageField::U2, "U2", "Zbycie gnojówki na podstawie umów", "%",
         "Ilość zbycia nawozów naturalnych (gnojówka) na podstawie umów (w %)?", K::Share, 0.0, 100.0},
        {StorageField::U3, "U3", "Zbycie gnojowicy na podstawie umów", "%",
         "Ilość zbycia nawozów naturalnych (gnojowica) na podstawie umów (w %)?", K::Share, 0.0, 100.0},
    }};
    return fields;
}

const StorageFieldInfo& storageField(StorageField field)
{
    return storageFields()[static_cast<std::size_t>(field)];
}

std::optional<StorageField> storageFieldByColumn(std::string_view column)
{
    for (const auto& f : storageFields())
        if (column == f.column)
            return f.field;
    return std::nullopt;
}

std::optional<double> parseStorageAnswer(StorageField field, std::string_view text)
{
    const auto& f = storageField(field);
    std::string_view t = text;
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t'))
        t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t'))
        t.remove_suffix(1);
    if (f.yesNo()) {
        if (t.empty())
            return std::nullopt;
        if (t == "0" || t == "1")
            return t == "1" ? 1.0 : 0.0;
        throw StorageInputError(StorageInputError::Kind::NotAFlag, f.column,
                                std::string("Nieprawidłowa wartość pola \"") + f.label + "\": \"" + std::string(text) +
                                    "\". Dozwolone wartości: 0 lub 1.");
    }
    const auto value = parseNumberText(text, f.label, f.column);
    if (value)
        checkRange(*value, text, f.minValue, f.maxValue, f.label, f.column);
    return value;
}

const char* resultColumn(StorageResult result)
{
    static constexpr std::array<const char*, kStorageResultCount> columns{
        "X1_1", "X1_2", "X1_3", "X1_4", "X1_5", "X1_6", "X1_7", "X1_8", "X1_9",
        "X1_10", "X1_11", "X1_12", "X1_13", "X1_14", "X1_15", "X_16", "X_17", "X_18"};
    return columns[static_cast<std::size_t>(result)];
}

StorageResult tableResult(int row, int column)
{
    return static_cast<StorageResult>(column * 3 + row);
}

StorageResult periodResult(int index)
{
    return static_cast<StorageResult>(static_cast<int>(StorageResult::X_16) + index);
}

std::string storageMethodNote(const StorageResults& results)
{
    const bool liquid = results.fromProduction[1], slurry = results.fromProduction[2];
    if (!liquid && !slurry)
        return {};
    const std::string tanks = liquid && slurry ? "Zbiorniki na gnojówkę i gnojowicę"
                              : liquid         ? "Zbiornik na gnojówkę"
                                               : "Zbiornik na gnojowicę";
    const std::string product = liquid && slurry ? "gnojówki i gnojowicy" : liquid ? "gnojówki" : "gnojowicy";
    return tanks + ": dla zwierząt, dla których dane referencyjne nie podają pojemności na 1 DJP (poza bydłem), "
                   "pojemność to roczna produkcja " + product + " tych zwierząt z obrotu stada; wynik „na 6 miesięcy” "
                   "to produkcja z 6 miesięcy, jak wymaga program działań.";
}

std::vector<MissingReference> StorageResults::allMissing() const
{
    std::vector<MissingReference> out;
    for (const auto& list : missing)
        for (const auto& m : list)
            if (std::find(out.begin(), out.end(), m) == out.end())
                out.push_back(m);
    return out;
}

namespace {

constexpr StorageField kZeroWhenEmpty[] = {StorageField::G2, StorageField::G3, StorageField::H1,
                                           StorageField::H3, StorageField::U1, StorageField::U2,
                                           StorageField::U3};

// Per herd row of the farm-year (?1 client, ?2 year): the references it reads, the livestock
// units feeding each store, the factors chosen by the answers and the row's slab area (x1),
// liquid-manure tank (x2) and slurry tank (x3). A value that needs a missing reference value is
// NULL; a store the row does not feed (no livestock units) is 0 whatever its coefficient. The
// answers are ?3 chk_1, ?4 chk_2, ?5 chk_4, ?6 chk_5, ?7 chk_6, ?8 chk_7, ?9 chk_9.
// Where the container row gives no tank coefficient per livestock unit (pigs, poultry and the
// other animals; cattle's row 1 always sizes by its coefficients), the tank holds the row's own yearly production of liquid manure
// (own_liquid: shallow-litter liquid manure) or slurry (own_slurry: litter-free output of a group
// whose output is slurry, not droppings), as the herd turnover computed it, with the same factors;
// the storage-period results then hold six months of it.
constexpr const char* kHerdRows =
    "SELECT type_ref, tid, group_ref, gid, cid, cvid, base, bz, k, fa, fb, fc, fd, fe, ff,"
    " coef_po, coef_ZnGke, coef_ZnGce, own_liquid, own_slurry,"
    " CASE WHEN base = 0 THEN 0 ELSE round(coef_po * fa * fd * k * base, 2) END AS x1,"
    " CASE WHEN cvid IS NOT NULL AND cvid <> 1 AND coef_ZnGke IS NULL THEN"
    "   CASE WHEN own_liquid = 0 THEN 0"
    "    WHEN gid IN (19, 29) THEN round(own_liquid * fb * fe * ff * k, 2)"
    "    ELSE round(own_liquid * fb * ff * k, 2) END"
    "  WHEN base = 0 THEN 0"
    "  WHEN gid IN (19, 29) THEN round(coef_ZnGke * fb * fe * ff * k * base, 2)"
    "  ELSE round(coef_ZnGke * fb * ff * k * base, 2) END AS x2,"
    " CASE WHEN cvid IS NOT NULL AND cvid <> 1 AND coef_ZnGce IS NULL THEN"
    "   CASE WHEN own_slurry = 0 THEN 0 ELSE round(own_slurry * fc * fe * ff * k, 2) END"
    "  WHEN bz = 0 THEN 0 ELSE round(coef_ZnGce * fc * fe * ff * k * bz, 2) END AS x3 "
    "FROM ("
    " SELECT *, CASE WHEN gid IN (19, 29) THEN pl + gl + bz ELSE pl + gl + so END AS base"
    " FROM ("
    "  SELECT o.id_type_animal AS type_ref, t.id AS tid, t.id_group_animal AS group_ref, g.id AS gid,"
    "   CASE WHEN g.id IN (1, 2) THEN 1 ELSE g.id_container_volume_coef END AS cid, cv.id AS cvid,"
    "   cv.coef_po AS coef_po, cv.coef_ZnGke AS coef_ZnGke, cv.coef_ZnGce AS coef_ZnGce,"
    "   CASE WHEN ?9 = 1 AND g.id = 1 THEN t.coef_plita_calc ELSE 1.0 END AS k,"
    "   CASE WHEN ?5 = 1 THEN cv.A ELSE 1 END AS fa,"
    "   CASE WHEN ?5 = 1 THEN cv.B ELSE 1 END AS fb,"
    "   CASE WHEN ?5 = 1 THEN cv.C ELSE 1 END AS fc,"
    "   CASE WHEN ?6 = 1 AND g.id IN (3, 19, 29) THEN cv.D ELSE 1 END AS fd,"
    "   CASE WHEN ?7 = 1 THEN cv.E ELSE 1 END AS fe,"
    "   CASE WHEN ?8 = 1 THEN cv.F ELSE 1 END AS ff,"
    "   CASE WHEN coalesce(o.pl_ob_col_sr, 0) = 0 THEN 0 ELSE o.pl_ob_col_sr * t.coef_DJP END AS pl,"
    "   CASE WHEN ?3 = 1 AND coalesce(o.gl_ob_col_sr, 0) <> 0 THEN o.gl_ob_col_sr * t.coef_DJP ELSE 0 END AS gl,"
    "   CASE WHEN ?4 = 1 AND g.id IN (1, 2, 3, 4, 5, 16, 17, 20, 21, 22, 28) AND coalesce(o.so_col_sr, 0) <> 0"
    "    THEN o.so_col_sr * t.coef_DJP ELSE 0 END AS so,"
    "   CASE WHEN coalesce(o.bz_col_sr, 0) = 0 THEN 0 ELSE o.bz_col_sr * t.coef_DJP END AS bz,"
    "   CASE WHEN coalesce(o.pl_ob_col_sr, 0) = 0 THEN 0 ELSE o.pl_ob_g_prod_og END AS own_liquid,"
    "   CASE WHEN coalesce(o.bz_col_sr, 0) = 0 OR g.chk_pom_odch = 1 THEN 0 ELSE o.bz_prod_og END AS own_slurry"
    "  FROM t_obrot_stada o"
    "  LEFT JOIN t_type_animal t ON t.id = o.id_type_animal"
    "  LEFT JOIN t_group_animal g ON g.id = t.id_group_animal"
    "  LEFT JOIN t_container_volume_coef cv"
    "   ON cv.id = CASE WHEN g.id IN (1, 2) THEN 1 ELSE g.id_container_volume_coef END"
    "  WHERE o.id_info = ?1 AND o.id_year = ?2 ORDER BY o.id))";

// The results from the sums: ?1 DJP_slab, ?2 DJP_slurry, ?3 SX1, ?4 SX2, ?5 SX3, ?6 W, ?7 k_H1,
// ?8 k_H2, ?9 k_H3, ?10 k_G2, ?11 k_G3, ?12 k_U1, ?13 k_U2, ?14 k_U3, ?15 … ?17 the older sizes
// per livestock unit. A sum that cannot be computed is NULL and so is every result from it.
constexpr const char* kResults =
    "SELECT r1, r2, r3, r4, r5, r6, r7, r8, r9, r10, r11, r12, r13, r14, r15,"
    " round(r13 / 12 * 5, 2), round(r14 / 12 * 6, 2), round(r15 / 12 * 6, 2) "
    "FROM (SELECT round(?1, 2) AS r1, round(?1, 2) AS r2, round(?2, 2) AS r3,"
    " ?15 AS r4, ?16 AS r5, ?17 AS r6,"
    " round(?1 * 3.5, 2) AS r7, round(?1 * 3.0, 2) AS r8, round(?2 * 10.0, 2) AS r9,"
    " CASE WHEN ?3 = 0 THEN 0 ELSE round(?3 * ?7 / ?6, 2) END AS r10,"
    " CASE WHEN ?4 = 0 THEN 0 ELSE round((?4 + ?10) * ?8, 2) END AS r11,"
    " CASE WHEN ?5 = 0 THEN 0 ELSE round((?5 + ?11) * ?9, 2) END AS r12,"
    " CASE WHEN ?3 = 0 THEN 0 ELSE round(?3 * ?12 * ?7 / ?6, 2) END AS r13,"
    " CASE WHEN ?4 = 0 THEN 0 ELSE round((?4 + ?10) * ?13 * ?8, 2) END AS r14,"
    " CASE WHEN ?5 = 0 THEN 0 ELSE round((?5 + ?11) * ?14 * ?9, 2) END AS r15)";

// One herd row as the sizing reads it.
struct HerdRowFigures {
    std::optional<std::int64_t> typeRef, typeId, groupRef, groupId, containerRef, containerId;
    std::optional<double> base, bz, k, fa, fb, fc, fd, fe, ff, coefPo, coefZnGke, coefZnGce, ownLiquid, ownSlurry;
    std::array<std::optional<double>, 3> x; // slab, liquid-manure tank, slurry tank

    // The tank (store 1 or 2) is sized from the row's own production: its container row gives no
    // coefficient per livestock unit.
    bool fromProduction(int store) const
    {
        return containerId && *containerId != 1 && store > 0 && !(store == 1 ? coefZnGke : coefZnGce).has_value();
    }
};

// A sum over the rows that may be unknown, with the reference values that make it so.
struct Sum {
    double value = 0;
    bool known = true;
    std::vector<MissingReference> missing;

    void add(const std::optional<double>& v) { v ? void(value += *v) : void(known = false); }
    void lack(const std::vector<MissingReference>& refs)
    {
        known = false;
        for (const auto& m : refs)
            if (std::find(missing.begin(), missing.end(), m) == missing.end())
                missing.push_back(m);
    }
    std::optional<double> result() const { return known ? std::optional<double>(value) : std::nullopt; }
};

bool litterlessOnSlab(const HerdRowFigures& r)
{
    return r.groupId && (*r.groupId == 19 || *r.groupId == 29);
}

// What the row lacks for its livestock units and its container row.
void lackOfRow(const HerdRowFigures& r, std::vector<MissingReference>& out)
{
    if (!r.typeId) {
        out.push_back({"t_type_animal", r.typeRef.value_or(0), ""});
        return;
    }
    if (!r.groupId) {
        out.push_back({"t_group_animal", r.groupRef.value_or(0), ""});
        return;
    }
    if (!r.containerRef)
        out.push_back({"t_group_animal", *r.groupId, "id_container_volume_coef"});
    else if (!r.containerId)
        out.push_back({"t_container_volume_coef", *r.containerRef, ""});
}

// The reference values a store of the row needs and the data lacks (store 0 slab, 1 liquid-manure
// tank, 2 slurry tank).
std::vector<MissingReference> lackOfStore(const HerdRowFigures& r, int store)
{
    std::vector<MissingReference> out;
    const std::optional<double>& units = store == 2 ? r.bz : r.base;
    if (!units && r.typeId)
        out.push_back({"t_type_animal", *r.typeId, "coef_DJP"});
    lackOfRow(r, out);
    if (!r.containerId)
        return out;
    const auto coef = [&](const std::optional<double>& v, const char* column) {
        if (!v)
            out.push_back({"t_container_volume_coef", *r.containerId, column});
    };
    if (store == 0) {
        coef(r.coefPo, "coef_po");
        coef(r.fa, "A");
        coef(r.fd, "D");
    } else if (store == 1) {
        if (r.fromProduction(1)) {
            if (!r.ownLiquid)
                out.push_back({"t_type_animal", *r.typeId, "pl_ob_g_prod_sz"});
        } else {
            coef(r.coefZnGke, "coef_ZnGke");
        }
        coef(r.fb, "B");
        if (litterlessOnSlab(r))
            coef(r.fe, "E");
        coef(r.ff, "F");
    } else {
        if (r.fromProduction(2)) {
            if (!r.ownSlurry)
                out.push_back({"t_type_animal", *r.typeId, "bz_gpo_sz"});
        } else {
            coef(r.coefZnGce, "coef_ZnGce");
        }
        coef(r.fc, "C");
        coef(r.fe, "E");
        coef(r.ff, "F");
    }
    if (!r.k)
        out.push_back({"t_type_animal", *r.typeId, "coef_plita_calc"});
    return out;
}

std::vector<HerdRowFigures> herdRowFigures(Database& db, app::FarmYear fy, const StorageInputs& in)
{
    auto st = db.prepare(kHerdRows);
    st.bindAll(fy.clientId, fy.yearId, int{in.chk1}, int{in.chk2}, int{in.chk4}, int{in.chk5}, int{in.chk6},
               int{in.chk7}, int{in.chk9});
    std::vector<HerdRowFigures> rows;
    while (st.step()) {
        HerdRowFigures r;
        r.typeRef = st.getOptInt64(0);
        r.typeId = st.getOptInt64(1);
        r.groupRef = st.getOptInt64(2);
        r.groupId = st.getOptInt64(3);
        r.containerRef = st.getOptInt64(4);
        r.containerId = st.getOptInt64(5);
        int c = 6;
        for (auto* v : {&r.base, &r.bz, &r.k, &r.fa, &r.fb, &r.fc, &r.fd, &r.fe, &r.ff, &r.coefPo, &r.coefZnGke,
                        &r.coefZnGce, &r.ownLiquid, &r.ownSlurry, &r.x[0], &r.x[1], &r.x[2]})
            *v = st.getOptDouble(c++);
        rows.push_back(std::move(r));
    }
    return rows;
}

struct StoredRow {
    std::int64_t id = 0;
    StorageAnswers answers;
    StorageResults results;
    std::string methodNote; // T_1
};

std::optional<StoredRow> readRow(Database& db, app::FarmYear fy)
{
    std::string sql = "SELECT id";
    for (const auto& f : storageFields())
        sql += std::string(", ") + f.column;
    for (std::size_t i = 0; i < kStorageResultCount; ++i)
        sql += std::string(", ") + resultColumn(static_cast<StorageResult>(i));
    sql += ", T_1 FROM t_plita_obornika WHERE id_info = ?1 AND id_year = ?2 ORDER BY id LIMIT 1";
    auto st = db.prepare(sql);
    st.bindAll(fy.clientId, fy.yearId);
    if (!st.step())
        return std::nullopt;
    StoredRow row;
    row.id = st.getInt64(0);
    int c = 1;
    for (auto& v : row.answers.values)
        v = st.getOptDouble(c++);
    for (auto& v : row.results.values)
        v = st.getOptDouble(c++);
    row.methodNote = st.getOptText(c).value_or("");
    return row;
}

std::int64_t insertRow(Database& db, app::FarmYear fy)
{
    db.exec("INSERT INTO t_plita_obornika (id_info, id_year) VALUES (?1, ?2)", fy.clientId, fy.yearId);
    return db.lastInsertRowId();
}

void writeAnswers(Database& db, std::int64_t rowId, const StorageAnswers& answers)
{
    std::string sql = "UPDATE t_plita_obornika SET ";
    int p = 2;
    for (const auto& f : storageFields()) {
        sql += std::string(p == 2 ? "" : ", ") + f.column + " = ?" + std::to_string(p);
        ++p;
    }
    sql += " WHERE id = ?1";
    auto st = db.prepare(sql);
    st.bind(1, rowId);
    p = 2;
    for (const auto& f : storageFields()) {
        const auto& v = answers[f.field];
        if (f.yesNo() && v)
            st.bind(p, static_cast<std::int64_t>(*v));
        else
            st.bind(p, v);
        ++p;
    }
    st.run();
}

// The results and, in T_1, the note on how the tanks were sized (NULL when by the coefficients
// alone), which the printed sizing shows.
void writeResults(Database& db, std::int64_t rowId, const StorageResults& results)
{
    std::string sql = "UPDATE t_plita_obornika SET ";
    for (std::size_t i = 0; i < kStorageResultCount; ++i)
        sql += std::string(i ? ", " : "") + resultColumn(static_cast<StorageResult>(i)) + " = ?" +
               std::to_string(i + 2);
    sql += ", T_1 = ?" + std::to_string(kStorageResultCount + 2) + " WHERE id = ?1";
    auto st = db.prepare(sql);
    st.bind(1, rowId);
    for (std::size_t i = 0; i < kStorageResultCount; ++i)
        st.bind(static_cast<int>(i + 2), results.values[i]); // an empty result is NULL, not 0
    const std::string note = storageMethodNote(results);
    st.bind(static_cast<int>(kStorageResultCount + 2),
            note.empty() ? std::optional<std::string>() : std::optional<std::string>(note));
    st.run();
}

double wholeNumber(const std::optional<double>& v)
{
    return v ? util::roundHalfEven(*v) : 0.0;
}

bool yes(const std::optional<double>& v)
{
    return v && *v == 1.0;
}

} // namespace

StorageInputs storageInputs(const StorageAnswers& a)
{
    StorageInputs in;
    in.chk1 = yes(a[StorageField::Chk1]);
    in.chk2 = yes(a[StorageField::Chk2]);
    in.chk4 = yes(a[StorageField::Chk4]);
    in.chk5 = yes(a[StorageField::Chk5]);
    in.chk6 = yes(a[StorageField::Chk6]);
    in.chk7 = yes(a[StorageField::Chk7]);
    in.chk9 = yes(a[StorageField::Chk9]);
    in.g2 = wholeNumber(a[StorageField::G2]);
    in.g3 = wholeNumber(a[StorageField::G3]);
    in.h1 = wholeNumber(a[StorageField::H1]);
    in.h3 = wholeNumber(a[StorageField::H3]);
    in.u1 = wholeNumber(a[StorageField::U1]);
    in.u2 = wholeNumber(a[StorageField::U2]);
    in.u3 = wholeNumber(a[StorageField::U3]);
    in.height = a[StorageField::W].value_or(0.0);
    return in;
}

bool storageHeightValid(const std::optional<double>& height)
{
    return height && util::round2(*height) > 0;
}

StorageResults calculateStorage(Database& db, app::FarmYear fy, const StorageInputs& in)
{
    if (!storageHeightValid(in.height))
        throw std::invalid_argument(std::string(kHeightRefused));
    const double w = util::round2(in.height);
    const double kG2 = in.g2 * 0.15;
    const double kG3 = in.g3 * 0.15;
    const double kH1 = 1 - 0.5 * in.h1 / 100;
    const double kH2 = 1;
    const double kH3 = 1 - 0.5 * in.h3 / 100;
    const double kU1 = 1 - in.u1 / 100;
    const double kU2 = 1 - in.u2 / 100;
    const double kU3 = 1 - in.u3 / 100;

    // The sums over the rows taking part (some X above 0). A row none of whose known X is above 0
    // but one of whose X cannot be computed may or may not take part: what it would add to the
    // older method is unknown as well.
    std::array<Sum, 3> sx;
    Sum djpSlab, djpSlurry, takingPart;
    bool anyTakesPart = false;
    std::array<bool, 3> fromProduction{};
    for (const auto& r : herdRowFigures(db, fy, in)) {
        for (int store = 1; store < 3; ++store) {
            const auto& x = r.x[static_cast<std::size_t>(store)];
            if (r.fromProduction(store) && (!x || *x > 0))
                fromProduction[static_cast<std::size_t>(store)] = true;
        }
        const bool takesPart = std::any_of(r.x.begin(), r.x.end(), [](const auto& x) { return x && *x > 0; });
        const bool undecided =
            !takesPart && std::any_of(r.x.begin(), r.x.end(), [](const auto& x) { return !x.has_value(); });
        if (!takesPart && !undecided)
            continue;
        anyTakesPart = anyTakesPart || takesPart;
        std::vector<MissingReference> lacking; // of every store of the row that cannot be computed
        for (int store = 0; store < 3; ++store) {
            const auto& x = r.x[static_cast<std::size_t>(store)];
            if (x) {
                sx[static_cast<std::size_t>(store)].add(x);
                continue;
            }
            const auto refs = lackOfStore(r, store);
            sx[static_cast<std::size_t>(store)].lack(refs);
            lacking.insert(lacking.end(), refs.begin(), refs.end());
        }
        const std::optional<double> slurryUnits = litterlessOnSlab(r) ? std::optional<double>(0.0) : r.bz;
        if (undecided) {
            takingPart.lack(lacking);
            if (!r.base || *r.base != 0)
                djpSlab.lack(lacking);
            if (!slurryUnits || *slurryUnits != 0)
                djpSlurry.lack(lacking);
            continue;
        }
        if (r.base)
            djpSlab.add(r.base);
        else
            djpSlab.lack(lackOfStore(r, 0));
        if (slurryUnits)
            djpSlurry.add(slurryUnits);
        else
            djpSlurry.lack(lackOfStore(r, 2));
    }

    // The older sizes per livestock unit show when some row takes part.
    const auto olderSize = [&](double size) -> std::optional<double> {
        if (anyTakesPart)
            return size;
        return takingPart.known ? std::optional<double>(0.0) : std::nullopt;
    };
    auto st = db.prepare(kResults);
    st.bindAll(djpSlab.result(), djpSlurry.result(), sx[0].result(), sx[1].result(), sx[2].result(), w, kH1, kH2,
               kH3, kG2, kG3, kU1, kU2, kU3, olderSize(3.5), olderSize(3.0), olderSize(10.0));
    st.step();
    StorageResults r;
    for (std::size_t i = 0; i < kStorageResultCount; ++i)
        r.values[i] = st.getOptDouble(static_cast<int>(i));
    r.fromProduction = fromProduction;

    // What each empty result lacks.
    using R = StorageResult;
    const auto name = [&](std::initializer_list<R> results, const Sum& sum) {
        for (R result : results)
            if (!r.computed(result))
                r.missing[static_cast<std::size_t>(result)] = sum.missing;
    };
    name({R::X1_1, R::X1_2, R::X1_7, R::X1_8}, djpSlab);
    name({R::X1_3, R::X1_9}, djpSlurry);
    name({R::X1_4, R::X1_5, R::X1_6}, takingPart);
    name({R::X1_10, R::X1_13, R::X_16}, sx[0]);
    name({R::X1_11, R::X1_14, R::X_17}, sx[1]);
    name({R::X1_12, R::X1_15, R::X_18}, sx[2]);
    return r;
}

StorageResults recalcPlita(Database& db, app::FarmYear fy, const StorageInputs& inputs)
{
    const StorageResults results = calculateStorage(db, fy, inputs);
    store::Savepoint unit(db, "recalc_plita");
    const auto row = readRow(db, fy);
    writeResults(db, row ? row->id : insertRow(db, fy), results);
    unit.commit();
    return results;
}

bool storageResultsUpToDate(Database& db, app::FarmYear fy)
{
    const auto row = readRow(db, fy);
    if (!row || !storageHeightValid(row->answers[StorageField::W]))
        return false;
    return calculateStorage(db, fy, storageInputs(row->answers)).sameValues(row->results);
}

StorageSizing StorageSizing::load(Database& db, app::FarmYear farmYear)
{
    StorageSizing s;
    s.farmYear_ = farmYear;
    if (auto row = readRow(db, farmYear)) {
        s.rowId_ = row->id;
        s.answers_ = row->answers;
        s.results_ = row->results;
        s.methodNote_ = row->methodNote;
        const bool someEmpty = std::any_of(s.results_.values.begin(), s.results_.values.end(),
                                           [](const auto& v) { return !v.has_value(); });
        if (someEmpty && storageHeightValid(row->answers[StorageField::W])) {
            // Name what the empty results lack with the reference data as it is now.
            const auto now = calculateStorage(db, farmYear, storageInputs(row->answers));
            for (std::size_t i = 0; i < kStorageResultCount; ++i)
                if (!s.results_.values[i])
                    s.results_.missing[i] = now.missing[i];
        }
    }
    return s;
}

void StorageSizing::show()
{
    const auto& w = answers_[StorageField::W];
    if (!w || *w == 0)
        set(StorageField::W, kDefaultHeight);
}

void StorageSizing::setText(StorageField field, std::string_view text)
{
    set(field, parseStorageAnswer(field, text));
}

void StorageSizing::setText(std::string_view column, std::string_view text)
{
    const auto field = storageFieldByColumn(column);
    if (!field) {
        std::string known;
        for (const auto& f : storageFields())
            known += std::string(known.empty() ? "" : ", ") + f.column;
        throw StorageInputError(StorageInputError::Kind::UnknownField, std::string(column),
                                "Nieznane pole \"" + std::string(column) + "\". Można zmieniać pola: " + known + ".");
    }
    setText(*field, text);
}

void StorageSizing::set(StorageField field, std::optional<double> value)
{
    answers_[field] = value;
    if (field == StorageField::U1)
        answers_[StorageField::U2] = value;
    editing_ = true;
    outOfDate_ = true;
}

StorageSaveOutcome StorageSizing::saveAndRecalculate(Database& db)
{
    StorageSaveOutcome outcome;
    if (!storageHeightValid(answers_[StorageField::W])) {
        outcome.refused = true;
        outcome.message = std::string(kHeightRefused);
        outcome.results = results_;
        return outcome;
    }
    StorageAnswers answers = answers_;
    if (editing_)
        for (StorageField f : kZeroWhenEmpty)
            if (!answers[f])
                answers[f] = 0.0;

    store::Savepoint unit(db, "storage_save");
    const std::int64_t rowId = rowId_ ? *rowId_ : insertRow(db, farmYear_);
    if (editing_)
        writeAnswers(db, rowId, answers);
    const StorageResults results = calculateStorage(db, farmYear_, storageInputs(answers));
    writeResults(db, rowId, results);
    unit.commit();

    rowId_ = rowId;
    answers_ = answers;
    results_ = results;
    methodNote_ = storageMethodNote(results);
    editing_ = false;
    outOfDate_ = false;
    outcome.results = results;
    return outcome;
}

} // namespace zentrix::herd
