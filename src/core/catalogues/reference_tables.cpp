/*
 * Describes the plan's fixed reference tables (crops, soil categories, soil content classes,
 * acidity, plant types, uptake groups and after-effect groups) as static descriptions that give
 * each table's SQL name, title, name column and editable columns with their kind and bounds.
 * loadReference builds its SELECT from a description and reads the rows back by column position.
 * setReferenceValue looks up the column in the same description, parses and checks the adviser's
 * text, updates one cell and then recounts the adviser's changes. Every table and column name that
 * reaches SQL comes from these descriptions, never from the caller's text.
 */
#include "catalogues/reference_tables.h"

#include "catalogues/catalogues.h"
#include "catalogues/coefficient_set.h"
#include "herd/storage_coefficients.h"
#include "util/polish_order.h"
#include "util/text.h"

#include <algorithm>
#include <cmath>

namespace zentrix::catalogues {

using store::Database;

namespace {

using util::inQuotes;

// Bounds for the column entries: kZero gives a lower bound of 0, and kOpen leaves a side
// unbounded. Both reach herd::checkRange as minValue and maxValue.
constexpr std::optional<double> kZero = 0.0;
constexpr std::optional<double> kOpen = std::nullopt;

// Each column entry gives the column, two texts, the kind, the lower and upper bound and, for a
// row reference, the table whose id the value must be. Here id_bob is a 0/1 flag, and the two
// group columns must hold ids of rows in t_group_culture and t_group_culture_all.
const ReferenceTableInfo kCulture{
    ReferenceTable::Culture,
    "t_culture",
    "Katalog upraw",
    "uprawa",
    {
        {"pobr_skladnik", "Pobranie azotu (kg N/t plonu)", "Pobranie azotu na tonę plonu", ValueKind::Real, kZero, kOpen},
        {"redukcja", "Redukcja", "Redukcja", ValueKind::Real, kOpen, kOpen},
        {"max_daw_n_m", "Maksymalna dawka azotu (kg N/ha)", "Maksymalna dawka azotu", ValueKind::Real, kZero, kOpen},
        {"id_bob", "Bobowata (0/1)", "Roślina bobowata", ValueKind::Flag, kOpen, kOpen},
        {"id_group_cultur", "Grupa upraw", "Grupa upraw", ValueKind::RowOfTable, kOpen, kOpen, "t_group_culture"},
        {"id_group_culture_all", "Grupa pobrania składników", "Grupa pobrania składników", ValueKind::RowOfTable,
         kOpen, kOpen, "t_group_culture_all"},
        {"P2O5_coef", "Współczynnik|P2O5", "Współczynnik uprawy - fosfor (P2O5)", ValueKind::Real, kZero, kOpen},
        {"K2O_coef", "Współczynnik|K2O", "Współczynnik uprawy - potas (K2O)", ValueKind::Real, kZero, kOpen},
        {"MgO_coef", "Współczynnik|MgO", "Współczynnik uprawy - magnez (MgO)", ValueKind::Real, kZero, kOpen},
        {"CaO_coef", "Współczynnik|CaO", "Współczynnik uprawy - wapń (CaO)", ValueKind::Real, kZero, kOpen},
    }};

// coef_n is the only column of this table bounded above, at 1.0, because it is a share; the other
// columns only have to be at least 0.
const ReferenceTableInfo kSoil{
    ReferenceTable::SoilCategory,
    "t_soil_category",
    "Kategorie gleby",
    "name",
    {
        {"res", "Wsp. azotu mineralnego wiosną", "Współczynnik gleby - azot mineralny wiosną", ValueKind::Real, kZero, kOpen},
        {"coef_n", "Obniżenie dawki azotu (udział)", "Udział obniżenia maksymalnej dawki azotu", ValueKind::Real, kZero, 1.0},
        {"coef_P2O5", "Współczynnik|P2O5", "Współczynnik gleby - fosfor (P2O5)", ValueKind::Real, kZero, kOpen},
        {"coef_K2O", "Współczynnik|K2O", "Współczynnik gleby - potas (K2O)", ValueKind::Real, kZero, kOpen},
        {"coef_MgO", "Współczynnik|MgO", "Współczynnik gleby - magnez (MgO)", ValueKind::Real, kZero, kOpen},
        {"coef_CaO", "Współczynnik|CaO", "Współczynnik gleby - wapń (CaO)", ValueKind::Real, kZero, kOpen},
        {"coef_calc", "Wsp. azotu nawozów mineralnych", "Współczynnik azotu nawozów mineralnych", ValueKind::Real, kZero, kOpen},
    }};

// Rows are named by the "name" column; every coefficient must be at least 0, with no upper bound.
const ReferenceTableInfo kContent{
    ReferenceTable::ContentComp,
    "t_content_comp",
    "Klasy zasobności gleby",
    "name",
    {
        {"P2O5_coef", "Współczynnik|P2O5", "Współczynnik klasy - fosfor (P2O5)", ValueKind::Real, kZero, kOpen},
        {"K2O_coef", "Współczynnik|K2O", "Współczynnik klasy - potas (K2O)", ValueKind::Real, kZero, kOpen},
        {"MgO_g_b_l", "Magnez (MgO)|gleba bardzo lekka", "Magnez - gleba bardzo lekka", ValueKind::Real, kZero, kOpen},
        {"MgO_g_l", "Magnez (MgO)|gleba lekka", "Magnez - gleba lekka", ValueKind::Real, kZero, kOpen},
        {"MgO_g_s", "Magnez (MgO)|gleba średnia", "Magnez - gleba średnia", ValueKind::Real, kZero, kOpen},
        {"MgO_g_c", "Magnez (MgO)|gleba ciężka", "Magnez - gleba ciężka", ValueKind::Real, kZero, kOpen},
        {"MgO_g_o", "Magnez (MgO)|gleba organiczna", "Magnez - gleba organiczna", ValueKind::Real, kZero, kOpen},
    }};

const ReferenceTableInfo kAcidity{
    ReferenceTable::TypeAcidity,
    "t_type_acidity",
    "Kwasowość gleby (pH)",
    "name",
    {
        {"g_b_l", "Potrzeby wapnowania (t CaO/ha)|gleba bardzo lekka", "Wapnowanie - gleba bardzo lekka", ValueKind::Real,
         kZero, kOpen},
        {"g_l", "Potrzeby wapnowania (t CaO/ha)|gleba lekka", "Wapnowanie - gleba lekka", ValueKind::Real, kZero, kOpen},
        {"g_s", "Potrzeby wapnowania (t CaO/ha)|gleba średnia", "Wapnowanie - gleba średnia", ValueKind::Real, kZero, kOpen},
        {"g_c", "Potrzeby wapnowania (t CaO/ha)|gleba ciężka", "Wapnowanie - gleba ciężka", ValueKind::Real, kZero, kOpen},
    }};

// A single editable column; the row names come from the "name" column.
const ReferenceTableInfo kPlant{
    ReferenceTable::TypePlant,
    "t_type_plant",
    "Rodzaj rośliny",
    "name",
    {
        {"res", "Wsp. azotu mineralnego wiosną", "Współczynnik rodzaju rośliny - azot mineralny wiosną", ValueKind::Real,
         kZero, kOpen},
    }};

// The null name column makes loadReference select NULL for the name. Row names then come from
// uptakeGroupName instead.
const ReferenceTableInfo kGroupAll{
    ReferenceTable::GroupCultureAll,
    "t_group_culture_all",
    "Pobranie składników przez grupy upraw",
    nullptr,
    {
        {"N", "Pobranie (kg na 100 kg plonu)|N", "Pobranie azotu (N)", ValueKind::Real, kZero, kOpen},
        {"P2O5", "Pobranie (kg na 100 kg plonu)|P2O5", "Pobranie fosforu (P2O5)", ValueKind::Real, kZero, kOpen},
        {"K2O", "Pobranie (kg na 100 kg plonu)|K2O", "Pobranie potasu (K2O)", ValueKind::Real, kZero, kOpen},
        {"MgO", "Pobranie (kg na 100 kg plonu)|MgO", "Pobranie magnezu (MgO)", ValueKind::Real, kZero, kOpen},
    }};

// All four coefficients are bounded to 0..1. The magnesium column is named "MgO" without the
// "_coef" suffix, and SQL uses that name exactly as written.
const ReferenceTableInfo kObPrzed{
    ReferenceTable::GroupObPrzed,
    "t_group_ob_przed",
    "Grupy nawozów naturalnych - działanie następcze",
    "name",
    {
        {"N_coef", "Współczynnik|N", "Współczynnik działania następczego - azot (N)", ValueKind::Real, kZero, 1.0},
        {"P2O5_coef", "Współczynnik|P2O5", "Współczynnik działania następczego - fosfor (P2O5)", ValueKind::Real, kZero, 1.0},
        {"K2O_coef", "Współczynnik|K2O", "Współczynnik działania następczego - potas (K2O)", ValueKind::Real, kZero, 1.0},
        {"MgO", "Współczynnik|MgO", "Współczynnik działania następczego - magnez (MgO)", ValueKind::Real, kZero, 1.0},
    }};

} // namespace

// Linear search by column name; returns nullptr for an unknown name. The pointer refers into a
// static description, so it stays valid for the whole run.
const ReferenceColumn* ReferenceTableInfo::column(std::string_view c) const
{
    for (const auto& v : values)
        if (c == v.column)
            return &v;
    return nullptr;
}

// GroupObPrzed breaks out of the switch and reaches the final return. Any enum value not listed in
// the switch therefore also gets kObPrzed.
const ReferenceTableInfo& referenceTable(ReferenceTable table)
{
    switch (table) {
    case ReferenceTable::Culture:
        return kCulture;
    case ReferenceTable::SoilCategory:
        return kSoil;
    case ReferenceTable::ContentComp:
        return kContent;
    case ReferenceTable::TypeAcidity:
        return kAcidity;
    case ReferenceTable::TypePlant:
        return kPlant;
    case ReferenceTable::GroupCultureAll:
        return kGroupAll;
    case ReferenceTable::GroupObPrzed:
        break;
    }
    return kObPrzed;
}

// Matches on the SQL table name, e.g. "t_culture" gives ReferenceTable::Culture. Returns nullopt
// for a name no entry of kAllReferenceTables carries.
std::optional<ReferenceTable> referenceTableByName(std::string_view name)
{
    for (auto t : kAllReferenceTables)
        if (name == referenceTable(t).name)
            return t;
    return std::nullopt;
}

// Column i of the description is read from result index i + 2, after id and name. Selecting NULL
// for a table without a name column keeps those indexes fixed. For kPlant the query is "SELECT id,
// name, res FROM t_type_plant ORDER BY id".
std::vector<ReferenceRow> loadReference(Database& db, ReferenceTable table)
{
    const auto& info = referenceTable(table);
    // Table and column names come from the fixed lists above.
    std::string sql = std::string("SELECT id, ") + (info.nameColumn ? info.nameColumn : "NULL");
    for (const auto& c : info.values)
        sql += std::string(", ") + c.column;
    sql += std::string(" FROM ") + info.name + " ORDER BY id";
    auto st = db.prepare(sql);
    std::vector<ReferenceRow> rows;
    while (st.step()) {
        ReferenceRow r;
        r.id = st.getInt64(0);
        r.name = st.getOptText(1).value_or("");
        for (std::size_t i = 0; i < info.values.size(); ++i)
            r.values.push_back(st.getOptDouble(static_cast<int>(i) + 2));
        rows.push_back(std::move(r));
    }
    // This table has no name column, so each row is named from its id here.
    if (table == ReferenceTable::GroupCultureAll)
        for (auto& r : rows)
            r.name = uptakeGroupName(r.id);
    // Crop rows are re-sorted into Polish alphabetical order by name. The sort is stable, so rows
    // with equal names keep their id order.
    if (table == ReferenceTable::Culture)
        std::stable_sort(rows.begin(), rows.end(),
                         [](const ReferenceRow& a, const ReferenceRow& b) { return util::polishLess(a.name, b.name); });
    return rows;
}

// Fixed names for ids 1 to 5. Any other id gets a generic name, e.g. 7 gives "Grupa 7".
std::string uptakeGroupName(std::int64_t id)
{
    switch (id) {
    case 1: return "Zboża (ziarno i słoma)";
    case 2: return "Kukurydza na ziarno";
    case 3: return "Ziemniaki";
    case 4: return "Rzepak";
    case 5: return "Soja";
    default: return "Grupa " + std::to_string(id);
    }
}

// True when the table has a name column, or for the uptake groups, whose names come from
// uptakeGroupName.
bool showsRowNames(ReferenceTable table)
{
    return referenceTable(table).nameColumn != nullptr || table == ReferenceTable::GroupCultureAll;
}

// Only the soil categories and the uptake groups carry a note; every other table returns an empty
// string.
std::string referenceTableNote(ReferenceTable table)
{
    switch (table) {
    case ReferenceTable::SoilCategory:
        return "Kategorie „wariant 2”–„wariant 5” to dalsze wiersze tych samych czterech kategorii gleby (bardzo "
               "lekka, lekka, średnia, ciężka): żadne źródło nie określa podkategorii. Każdy wiersz ma własne "
               "współczynniki; sprawdź, który wiersz ma wypełnione wartości potrzebne działce.";
    case ReferenceTable::GroupCultureAll:
        return "Grupa pobrania składników uprawy (kolumna „Grupa pobrania składników” w katalogu upraw): 1 – zboża "
               "(ziarno i słoma), 2 – kukurydza na ziarno, 3 – ziemniaki, 4 – rzepak, 5 – soja. Grupy 1 i 2 nie "
               "wchodzą do pobrania azotu w bilansie azotu.";
    default:
        return {};
    }
}

// Checks run in a fixed order: the column must be known, then the text must parse, then the value
// must be in range, then flag and reference rules apply. Nothing is written until all of them
// pass. When parsing yields no value, every check is skipped and the empty value is bound into the
// UPDATE.
void setReferenceValue(Database& db, ReferenceTable table, std::int64_t rowId, std::string_view column,
                       std::string_view text)
{
    const auto& info = referenceTable(table);
    const auto* c = info.column(column);
    if (!c)
        throw CatalogueError(CatalogueError::Kind::UnknownField, std::string(column),
                             "Nieznane pole " + inQuotes(column) + " tabeli " + info.name + ".");
    std::optional<double> value;
    try {
        value = herd::parseNumberText(text, c->label, c->column);
        if (value)
            herd::checkRange(*value, text, c->minValue, c->maxValue, c->label, c->column);
    } catch (const herd::StorageInputError& e) {
        const auto kind = e.kind() == herd::StorageInputError::Kind::OutOfRange ? CatalogueError::Kind::OutOfRange
                                                                                 : CatalogueError::Kind::NotANumber;
        throw CatalogueError(kind, c->column, e.what());
    }
    // Flags accept exactly 0 or 1, so "2" or "0.5" is refused even though both pass the range
    // check.
    if (value && c->kind == ValueKind::Flag && *value != 0.0 && *value != 1.0)
        throw CatalogueError(CatalogueError::Kind::OutOfRange, c->column,
                             "Pole " + inQuotes(c->label) + " przyjmuje 0 (nie) albo 1 (tak), nie " +
                                 inQuotes(text) + ".");
    // A reference must be a whole number and an existing id of refTable. The && short-circuits, so
    // 2.5 is refused without a query, while 7 is looked up in refTable.
    if (value && c->kind == ValueKind::RowOfTable) {
        const bool whole = std::floor(*value) == *value;
        const bool exists = whole && db.scalar<std::int64_t>(std::string("SELECT id FROM ") + c->refTable +
                                                                 " WHERE id = ?1",
                                                             static_cast<std::int64_t>(*value))
                                         .has_value();
        if (!exists)
            throw CatalogueError(CatalogueError::Kind::OutOfRange, c->column,
                                 "Pole " + inQuotes(c->label) + ": nie ma wiersza " + inQuotes(text) + " w tabeli " +
                                     c->refTable + ".");
    }
    // exec returns the count of updated rows. A count of 0 means rowId does not exist; in that
    // case nothing was written and the error is raised.
    const int changed = db.exec(std::string("UPDATE ") + info.name + " SET " + c->column + " = ?1 WHERE id = ?2",
                                value, rowId);
    if (changed == 0)
        throw CatalogueError(CatalogueError::Kind::UnknownRow, c->column,
                             "Nie ma wiersza " + std::to_string(rowId) + " w tabeli " + inQuotes(info.title) + ".");
    // Runs only after a successful update, so the stored count of adviser changes, which setLine
    // prints, stays current.
    refreshChangedCount(db);
}

// Flag and row-reference values print as integers by truncating toward zero (1.0 gives "1"). Real
// values go through herd::numberText.
std::string referenceValueText(const ReferenceColumn& column, double value)
{
    if (column.kind != ValueKind::Real)
        return std::to_string(static_cast<long long>(value));
    return herd::numberText(value);
}

} // namespace zentrix::catalogues
