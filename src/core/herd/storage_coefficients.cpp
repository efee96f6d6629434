#include "herd/storage_coefficients.h"

#include "catalogues/coefficient_set.h"

#include "herd/herd_rules.h"
#include "util/number_text.h"
#include "util/text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>

namespace zentrix::herd {

using store::Database;

namespace {

using util::inQuotes;
using util::trimmed;

const CoefficientTableInfo kContainer{
    CoefficientTable::ContainerVolume,
    "t_container_volume_coef",
    "Współczynniki wymiarów płyt i zbiorników",
    {
        {"coef_po", "Na 1 DJP|Płyta obornikowa (m2)", "Powierzchnia płyty obornikowej na 1 DJP", "m2", true, 0.0, {}},
        {"coef_ZnGke", "Na 1 DJP|Zbiornik na gnojówkę (m3)", "Pojemność zbiornika na gnojówkę na 1 DJP", "m3", true, 0.0, {}},
        {"coef_ZnGce", "Na 1 DJP|Zbiornik na gnojowicę (m3)", "Pojemność zbiornika na gnojowicę na 1 DJP", "m3", true, 0.0, {}},
        {"coef_ZnGke_drob", "Na 1 DJP|Zbiornik na gnojówkę - drób (m3)",
         "Pojemność zbiornika na gnojówkę na 1 DJP - drób", "m3", true, 0.0, {}},
        {"A", "Wypas|A: płyta", "Mnożnik A (wypas, płyta obornikowa)", "", true, 0.0, {}},
        {"B", "Wypas|B: gnojówka", "Mnożnik B (wypas, zbiornik na gnojówkę)", "", true, 0.0, {}},
        {"C", "Wypas|C: gnojowica", "Mnożnik C (wypas, zbiornik na gnojowicę)", "", true, 0.0, {}},
        {"D", "System bezściółkowy drobiu, częściowo rusztowy świń|D: płyta",
         "Mnożnik D (system bezściółkowy drobiu, częściowo rusztowy świń)", "", true, 0.0, {}},
        {"E", "Separacja gnojowicy|E", "Mnożnik E (separacja gnojowicy)", "", true, 0.0, {}},
        {"F", "Zadaszenie płyty lub przykrycie zbiornika|F",
         "Mnożnik F (zadaszenie płyty lub przykrycie zbiornika)", "", true, 0.0, {}},
    }};

const CoefficientTableInfo kEquivalents{
    CoefficientTable::NitrogenEquivalents,
    "t_nitr_fert_by_time",
    "Równoważniki nawozowe azotu",
    {
        {"term_autumn_Ob", "Termin stosowania|Jesień|Obornik", "Jesień - obornik", "", true, 0.0, 1.0},
        {"term_autumn_G_P_Od", "Termin stosowania|Jesień|Gnojowica/ pomiot/ odchody",
         "Jesień - gnojowica/ pomiot/ odchody", "", true, 0.0, 1.0},
        {"term_autumn_Gn", "Termin stosowania|Jesień|Gnojówka", "Jesień - gnojówka", "", true, 0.0, 1.0},
        {"term_autumn_Fr_s", "Termin stosowania|Jesień|Frakcja stała po separacji gnojowicy",
         "Jesień - frakcja stała po separacji gnojowicy", "", true, 0.0, 1.0},
        {"term_autumn_Fr_c", "Termin stosowania|Jesień|Frakcja ciekła po separacji gnojowicy",
         "Jesień - frakcja ciekła po separacji gnojowicy", "", true, 0.0, 1.0},
        {"term_autumn_I", "Termin stosowania|Jesień|Inne", "Jesień - inne", "", true, 0.0, 1.0},
        {"term_spring_Ob", "Termin stosowania|Wiosna|Obornik", "Wiosna - obornik", "", true, 0.0, 1.0},
        {"term_spring_G_P_Od", "Termin stosowania|Wiosna|Gnojowica/ pomiot/ odchody",
         "Wiosna - gnojowica/ pomiot/ odchody", "", true, 0.0, 1.0},
        {"term_spring_Gn", "Termin stosowania|Wiosna|Gnojówka", "Wiosna - gnojówka", "", true, 0.0, 1.0},
        {"term_spring_Fr_s", "Termin stosowania|Wiosna|Frakcja stała po separacji gnojowicy",
         "Wiosna - frakcja stała po separacji gnojowicy", "", true, 0.0, 1.0},
        {"term_spring_Fr_c", "Termin stosowania|Wiosna|Frakcja ciekła po separacji gnojowicy",
         "Wiosna - frakcja ciekła po separacji gnojowicy", "", true, 0.0, 1.0},
        {"term_spring_I", "Termin stosowania|Wiosna|Inne", "Wiosna - inne", "", true, 0.0, 1.0},
    }};

// Labels of the other reference values the storage sizing reads (for the missing-value texts).
struct OtherLabel {
    const char* table;
    const char* column;
    const char* label;
};
constexpr OtherLabel kOtherLabels[] = {
    {"t_type_animal", "coef_DJP", "Wsp. przeliczenia na DJP"},
    {"t_type_animal", "coef_plita_calc", "Mnożnik wymiarów płyt i zbiorników"},
    {"t_group_animal", "id_container_volume_coef", "Wiersz współczynników wymiarów płyt i zbiorników"},
};

const CoefficientColumn* findColumn(const CoefficientTableInfo& info, std::string_view column)
{
    for (const auto& c : info.numbers)
        if (column == c.column)
            return &c;
    return nullptr;
}

std::string labelOf(std::string_view table, std::string_view column)
{
    for (CoefficientTable t : kCoefficientTables) {
        const auto& info = coefficientTable(t);
        if (table == info.name)
            if (const auto* c = findColumn(info, column))
                return c->label;
    }
    for (const auto& o : kOtherLabels)
        if (table == o.table && column == o.column)
            return o.label;
    return {};
}

} // namespace

std::string numberText(double value)
{
    return util::polishNumberText(value);
}

std::optional<double> parseNumberText(std::string_view text, std::string_view label, std::string_view column)
{
    const std::string_view t = trimmed(text);
    if (t.empty())
        return std::nullopt;
    const auto refuse = [&] {
        return StorageInputError(StorageInputError::Kind::NotANumber, std::string(column),
                                 "Nieprawidłowa wartość pola " + inQuotes(label) + ": " + inQuotes(text) +
                                     " nie jest liczbą.");
    };
    std::optional<double> value;
    if (!util::parseDecimalText(t, value) || !value)
        throw refuse();
    return value;
}

void checkRange(double value, std::string_view shownText, std::optional<double> min, std::optional<double> max,
                std::string_view label, std::string_view column)
{
    if ((!min || value >= *min) && (!max || value <= *max))
        return;
    std::string range;
    if (min && max)
        range = "od " + numberText(*min) + " do " + numberText(*max);
    else if (max)
        range = "największa dopuszczalna wartość: " + numberText(*max);
    else
        range = "najmniejsza dopuszczalna wartość: " + numberText(*min);
    throw StorageInputError(StorageInputError::Kind::OutOfRange, std::string(column),
                            "Wartość " + inQuotes(trimmed(shownText)) + " pola " + inQuotes(label) +
                                " jest poza zakresem (" + range + ").");
}

const CoefficientTableInfo& coefficientTable(CoefficientTable table)
{
    return table == CoefficientTable::ContainerVolume ? kContainer : kEquivalents;
}

std::optional<CoefficientTable> coefficientTableByName(std::string_view name)
{
    for (CoefficientTable t : kCoefficientTables)
        if (name == coefficientTable(t).name)
            return t;
    return std::nullopt;
}

const std::optional<double>& CoefficientRow::value(const CoefficientTableInfo& info, std::string_view column) const
{
    static const std::optional<double> none;
    for (std::size_t i = 0; i < info.numbers.size() && i < values.size(); ++i)
        if (column == info.numbers[i].column)
            return values[i];
    return none;
}

std::vector<CoefficientRow> loadCoefficients(Database& db, CoefficientTable table)
{
    const auto& info = coefficientTable(table);
    const bool equivalents = table == CoefficientTable::NitrogenEquivalents;
    // The column list is fixed in code.
    std::string sql = equivalents ? "SELECT e.id, e.name_ist_nitr, n.name" : "SELECT e.id, NULL, NULL";
    for (const auto& c : info.numbers)
        sql += std::string(", e.") + c.column;
    sql += std::string(" FROM ") + info.name + " e";
    if (equivalents)
        sql += " LEFT JOIN t_natural_fert n ON n.id = e.id_natural_fert";
    sql += " ORDER BY e.id";
    auto st = db.prepare(sql);
    std::vector<CoefficientRow> rows;
    while (st.step()) {
        CoefficientRow r;
        r.id = st.getInt64(0);
        r.name = st.getOptText(1).value_or("");
        r.kind = st.getOptText(2).value_or("");
        for (std::size_t i = 0; i < info.numbers.size(); ++i)
            r.values.push_back(st.getOptDouble(static_cast<int>(i) + 3));
        rows.push_back(std::move(r));
    }
    if (!equivalents) {
        // The groups whose storage sizing takes each row: row 1 for the groups 1 and 2, otherwise the
        // group's own row.
        auto groups = db.prepare("SELECT CASE WHEN id IN (1, 2) THEN 1 ELSE id_container_volume_coef END, name "
                                 "FROM t_group_animal ORDER BY id");
        std::map<std::int64_t, std::vector<std::string>> byRow;
        while (groups.step())
            if (const auto row = groups.getOptInt64(0))
                byRow[*row].push_back(groups.getOptText(1).value_or(""));
        for (auto& r : rows)
            r.groups = byRow[r.id];
    }
    return rows;
}

void setCoefficient(Database& db, CoefficientTable table, std::int64_t rowId, std::string_view column,
                    std::string_view text)
{
    const auto& info = coefficientTable(table);
    const auto* c = findColumn(info, column);
    if (!c)
        throw StorageInputError(StorageInputError::Kind::UnknownField, std::string(column),
                                "Nieznane pole " + inQuotes(column) + " tabeli " + info.name + ".");
    if (!c->editable)
        throw StorageInputError(StorageInputError::Kind::ReadOnlyField, c->column,
                                "Pola " + inQuotes(c->label) + " nie można zmieniać.");
    const auto value = parseNumberText(text, c->label, c->column);
    if (value)
        checkRange(*value, text, c->minValue, c->maxValue, c->label, c->column);
    // The table and column names come from the fixed lists above.
    const int changed = db.exec(std::string("UPDATE ") + info.name + " SET " + c->column + " = ?1 WHERE id = ?2",
                                value, rowId);
    if (changed == 0)
        throw StorageInputError(StorageInputError::Kind::UnknownRow, c->column,
                                "Nie ma wiersza " + std::to_string(rowId) + " w tabeli " + inQuotes(info.title) + ".");
    catalogues::refreshChangedCount(db);
}

std::string describe(const MissingReference& m)
{
    if (m.column.empty())
        return m.table + ": brak wiersza " + std::to_string(m.row);
    std::string text = m.table + ", wiersz " + std::to_string(m.row) + ", kolumna " + m.column;
    const std::string label = labelOf(m.table, m.column);
    if (!label.empty())
        text += " (" + inQuotes(label) + ")";
    return text;
}

std::string internalName(const MissingReference& m)
{
    if (m.column.empty())
        return m.table + ", wiersz " + std::to_string(m.row);
    return m.table + ", wiersz " + std::to_string(m.row) + ", kolumna " + m.column;
}

ReferencePlace placeOf(Database& db, const MissingReference& m)
{
    ReferencePlace p;
    p.table = m.table;
    p.rowId = m.row;
    p.column = labelOf(m.table, m.column);
    if (p.column.empty())
        p.column = m.column;
    const std::string rowNumber = "wiersz " + std::to_string(m.row);
    if (const auto table = coefficientTableByName(m.table)) {
        const auto& info = coefficientTable(*table);
        p.catalogue = kCoefficientCatalogueCaption;
        p.page = info.title;
        p.row = rowNumber;
        for (const auto& r : loadCoefficients(db, *table)) {
            if (r.id != m.row)
                continue;
            std::string names = r.name;
            for (const auto& g : r.groups)
                names += (names.empty() ? "" : ", ") + g;
            if (!names.empty())
                p.row += " (" + names + ")";
        }
    } else if (m.table == "t_type_animal") {
        p.catalogue = kCoefficientCatalogueCaption;
        p.page = "Rodzaje zwierząt";
        const auto name = db.scalar<std::string>("SELECT name FROM t_type_animal WHERE id = ?1", m.row);
        p.row = name ? "Rodzaj zwierząt " + inQuotes(*name) : rowNumber;
    } else if (m.table == "t_group_animal") {
        p.catalogue = kAnimalGroupCatalogueCaption;
        const auto name = db.scalar<std::string>("SELECT name FROM t_group_animal WHERE id = ?1", m.row);
        p.row = name ? "Grupa zwierząt " + inQuotes(*name) : rowNumber;
    } else {
        p.catalogue = m.table;
        p.row = rowNumber;
    }
    if (m.column.empty())
        p.column.clear();
    return p;
}

std::string adviserText(const ReferencePlace& p)
{
    std::string text = p.catalogue;
    if (!p.page.empty())
        text += " → " + p.page;
    text += " → " + p.row;
    text += p.column.empty() ? " (brak wiersza)" : " → " + p.column;
    return text;
}

} // namespace zentrix::herd
