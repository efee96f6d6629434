#include "herd/storage_sizing.h"

#include "util/rounding.h"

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
    static const std::array<StorageFieldInfo, kStorageFieldCount> fields{{
        {StorageField::Chk1, "chk_1", "Czy  obornik z głębokiej ściółki jest przechowywany na płycie obornikowej?", true},
        {StorageField::Chk2, "chk_2", "Czy odchody z \"systemu otwartego\" są przechowywane na płycie obornikowej?", true},
        {StorageField::Chk4, "chk_4", "Czy utrzymywane w gospodarstwie zwierzęta i ptaki korzystają z wypasu?", true},
        {StorageField::Chk5, "chk_5", "Czy jest stosowany system bezściołowy dla drobiu, system częściowo-rusztowy dla świń?", true},
        {StorageField::Chk6, "chk_6", "Czy gnojowica (tylko faza ciekła) jest separowana?", true},
        {StorageField::Chk7, "chk_7", "Czy jest zadaszenie płyty obornikowej lub przykrycie zbiornika na gnojowicę?", true},
        {StorageField::Chk9, "chk_9", "W przypadku krów mlecznych należy stosować zwiększone wartości", true},
        {StorageField::W, "W", "Jaka wysokość składowania obornika na płycie (w metrach)?", false},
        {StorageField::G2, "G2", "Jaka powierzchnia wybiegu niezadaszonego - ściółka (płytka obora- gnojówka) (w m2)?", false},
        {StorageField::G3, "G3", "Jaka powierzchnia wybiegu niezadaszonego - bezściółkowo (gnojowica) (w m2)?", false},
        {StorageField::H1, "H1", "Ile obornika stosowano w kompleksowych procesach technologicznych przetwarzania obornika (w %)?", false},
        {StorageField::H3, "H3", "Ile gnojowicy stosowano w kompleksowych procesach technologicznych przetwarzania gnojowicy (w %)?", false},
        {StorageField::U1, "U1", "Ilość zbycia nawozów naturalnych (obornik) na podstawie umów (w %)?", false},
        {StorageField::U2, "U2", "Ilość zbycia nawozów naturalnych (gnojówka) na podstawie umów (w %)?", false},
        {StorageField::U3, "U3", "Ilość zbycia nawozów naturalnych (gnojowica) na podstawie umów (w %)?", false},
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

namespace {

constexpr std::array<const char*, 18> kResultColumns{
    "X1_1", "X1_2", "X1_3", "X1_4", "X1_5", "X1_6", "X1_7", "X1_8", "X1_9",
    "X1_10", "X1_11", "X1_12", "X1_13", "X1_14", "X1_15", "X_16", "X_17", "X_18"};

constexpr StorageField kZeroWhenEmpty[] = {StorageField::G2, StorageField::G3, StorageField::H1,
                                           StorageField::H3, StorageField::U1, StorageField::U2,
                                           StorageField::U3};

double& resultAt(StorageResults& r, std::size_t i)
{
    if (i < 15)
        return r.x1[i];
    return i == 15 ? r.x16 : i == 16 ? r.x17 : r.x18;
}

// Per herd row of the farm-year (?1 client, ?2 year), the livestock units feeding each store and
// the row's slab area (x1), liquid-manure tank (x2) and slurry tank (x3); the answers are ?3 chk_1,
// ?4 chk_2, ?5 chk_4, ?6 chk_5, ?7 chk_6, ?8 chk_7, ?9 chk_9.
constexpr const char* kRowsTakingPart =
    "SELECT count(*), coalesce(sum(x1), 0), coalesce(sum(x2), 0), coalesce(sum(x3), 0), "
    " coalesce(sum(base), 0), coalesce(sum(CASE WHEN gid IN (19, 29) THEN 0 ELSE bz END), 0) "
    "FROM ("
    " SELECT gid, base, bz,"
    "  round(coef_po * fa * fd * k * base, 2) AS x1,"
    "  CASE WHEN gid IN (19, 29) THEN round(coef_ZnGke * fb * fe * ff * k * (pl + gl + bz), 2)"
    "   ELSE round(coef_ZnGke * fb * ff * k * (pl + gl + so), 2) END AS x2,"
    "  round(coef_ZnGce * fc * fe * ff * k * bz, 2) AS x3"
    " FROM ("
    "  SELECT *, CASE WHEN gid IN (19, 29) THEN pl + gl + bz ELSE pl + gl + so END AS base"
    "  FROM ("
    "   SELECT g.id AS gid, cv.coef_po AS coef_po, cv.coef_ZnGke AS coef_ZnGke, cv.coef_ZnGce AS coef_ZnGce,"
    "    CASE WHEN ?9 = 1 AND g.id = 1 THEN t.coef_plita_calc ELSE 1.0 END AS k,"
    "    CASE WHEN ?5 = 1 THEN cv.A ELSE 1 END AS fa,"
    "    CASE WHEN ?5 = 1 THEN cv.B ELSE 1 END AS fb,"
    "    CASE WHEN ?5 = 1 THEN cv.C ELSE 1 END AS fc,"
    "    CASE WHEN ?6 = 1 AND g.id IN (3, 19, 29) THEN cv.D ELSE 1 END AS fd,"
    "    CASE WHEN ?7 = 1 THEN cv.E ELSE 1 END AS fe,"
    "    CASE WHEN ?8 = 1 THEN cv.F ELSE 1 END AS ff,"
    "    coalesce(o.pl_ob_col_sr * t.coef_DJP, 0) AS pl,"
    "    CASE WHEN ?3 = 1 THEN coalesce(o.gl_ob_col_sr * t.coef_DJP, 0) ELSE 0 END AS gl,"
    "    CASE WHEN ?4 = 1 AND g.id IN (1, 2, 3, 4, 5, 16, 17, 20, 21, 22, 28)"
    "     THEN coalesce(o.so_col_sr * t.coef_DJP, 0) ELSE 0 END AS so,"
    "    coalesce(o.bz_col_sr * t.coef_DJP, 0) AS bz"
    "   FROM t_obrot_stada o"
    "   JOIN t_type_animal t ON t.id = o.id_type_animal"
    "   JOIN t_group_animal g ON g.id = t.id_group_animal"
    "   JOIN t_container_volume_coef cv"
    "    ON cv.id = CASE WHEN g.id IN (1, 2) THEN 1 ELSE g.id_container_volume_coef END"
    "   WHERE o.id_info = ?1 AND o.id_year = ?2)))"
    " WHERE x1 > 0 OR x2 > 0 OR x3 > 0";

// The results from the sums: ?1 DJP_slab, ?2 DJP_slurry, ?3 SX1, ?4 SX2, ?5 SX3, ?6 W, ?7 k_H1,
// ?8 k_H2, ?9 k_H3, ?10 k_G2, ?11 k_G3, ?12 k_U1, ?13 k_U2, ?14 k_U3.
constexpr const char* kResults =
    "SELECT r1, r2, r3, r4, r5, r6, r7, r8, r9, r10, r11, r12, r13, r14, r15,"
    " round(r13 / 12 * 5, 2), round(r14 / 12 * 6, 2), round(r15 / 12 * 6, 2) "
    "FROM (SELECT round(?1, 2) AS r1, round(?1, 2) AS r2, round(?2, 2) AS r3,"
    " 3.5 AS r4, 3.0 AS r5, 10.0 AS r6,"
    " round(?1 * 3.5, 2) AS r7, round(?1 * 3.0, 2) AS r8, round(?2 * 10.0, 2) AS r9,"
    " CASE WHEN ?3 = 0 THEN 0 ELSE round(?3 * ?7 / ?6, 2) END AS r10,"
    " CASE WHEN ?4 = 0 THEN 0 ELSE round((?4 + ?10) * ?8, 2) END AS r11,"
    " CASE WHEN ?5 = 0 THEN 0 ELSE round((?5 + ?11) * ?9, 2) END AS r12,"
    " CASE WHEN ?3 = 0 THEN 0 ELSE round(?3 * ?12 * ?7 / ?6, 2) END AS r13,"
    " CASE WHEN ?4 = 0 THEN 0 ELSE round((?4 + ?10) * ?13 * ?8, 2) END AS r14,"
    " CASE WHEN ?5 = 0 THEN 0 ELSE round((?5 + ?11) * ?14 * ?9, 2) END AS r15)";

struct StoredRow {
    std::int64_t id = 0;
    StorageAnswers answers;
    StorageResults results;
};

std::optional<StoredRow> readRow(Database& db, app::FarmYear fy)
{
    std::string sql = "SELECT id";
    for (const auto& f : storageFields())
        sql += std::string(", ") + f.column;
    for (const char* c : kResultColumns)
        sql += std::string(", ") + c;
    sql += " FROM t_plita_obornika WHERE id_info = ?1 AND id_year = ?2 ORDER BY id LIMIT 1";
    auto st = db.prepare(sql);
    st.bindAll(fy.clientId, fy.yearId);
    if (!st.step())
        return std::nullopt;
    StoredRow row;
    row.id = st.getInt64(0);
    int c = 1;
    for (auto& v : row.answers.values)
        v = st.getOptDouble(c++);
    for (std::size_t i = 0; i < kResultColumns.size(); ++i)
        resultAt(row.results, i) = st.getOptDouble(c++).value_or(0.0);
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
        if (f.yesNo && v)
            st.bind(p, static_cast<std::int64_t>(*v));
        else
            st.bind(p, v);
        ++p;
    }
    st.run();
}

void writeResults(Database& db, std::int64_t rowId, StorageResults results)
{
    std::string sql = "UPDATE t_plita_obornika SET ";
    for (std::size_t i = 0; i < kResultColumns.size(); ++i)
        sql += std::string(i ? ", " : "") + kResultColumns[i] + " = ?" + std::to_string(i + 2);
    sql += " WHERE id = ?1";
    auto st = db.prepare(sql);
    st.bind(1, rowId);
    for (std::size_t i = 0; i < kResultColumns.size(); ++i)
        st.bind(static_cast<int>(i + 2), resultAt(results, i));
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

    auto rows = db.prepare(kRowsTakingPart);
    rows.bindAll(fy.clientId, fy.yearId, int{in.chk1}, int{in.chk2}, int{in.chk4}, int{in.chk5},
                 int{in.chk6}, int{in.chk7}, int{in.chk9});
    StorageResults r;
    if (!rows.step() || rows.getInt64(0) == 0)
        return r; // nothing takes part: every result is 0
    const double sx1 = rows.getDouble(1), sx2 = rows.getDouble(2), sx3 = rows.getDouble(3);
    const double djpSlab = rows.getDouble(4), djpSlurry = rows.getDouble(5);

    auto st = db.prepare(kResults);
    st.bindAll(djpSlab, djpSlurry, sx1, sx2, sx3, w, kH1, kH2, kH3, kG2, kG3, kU1, kU2, kU3);
    st.step();
    for (std::size_t i = 0; i < kResultColumns.size(); ++i)
        resultAt(r, i) = st.getOptDouble(static_cast<int>(i)).value_or(0.0);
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
    return calculateStorage(db, fy, storageInputs(row->answers)) == row->results;
}

StorageSizing StorageSizing::load(Database& db, app::FarmYear farmYear)
{
    StorageSizing s;
    s.farmYear_ = farmYear;
    if (auto row = readRow(db, farmYear)) {
        s.rowId_ = row->id;
        s.answers_ = row->answers;
        s.results_ = row->results;
    }
    return s;
}

void StorageSizing::show()
{
    const auto& w = answers_[StorageField::W];
    if (!w || *w == 0)
        set(StorageField::W, kDefaultHeight);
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
    editing_ = false;
    outOfDate_ = false;
    outcome.results = results;
    return outcome;
}

} // namespace zentrix::herd
