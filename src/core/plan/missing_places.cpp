#include "plan/missing_places.h"

#include "catalogues/reference_tables.h"
#include "plan/farm_fertilizers.h"
#include "plan/parcel_fields.h"
#include "util/text.h"

#include <algorithm>

namespace zentrix::plan {

namespace {

using catalogues::ReferenceTable;
using util::inQuotes;

// How a row of a reference page is named after the page's title.
std::string rowOfReference(store::Database& db, ReferenceTable table, std::int64_t id, bool& exists)
{
    const auto rows = catalogues::loadReference(db, table);
    const auto it = std::find_if(rows.begin(), rows.end(), [id](const auto& r) { return r.id == id; });
    exists = it != rows.end();
    if (!exists || it->name.empty())
        return "wiersz " + std::to_string(id);
    return table == ReferenceTable::Culture ? "Uprawa " + inQuotes(it->name) : inQuotes(it->name);
}

// The last level of a two-level caption ("Informacje o glebie|Kwasowość (pH)" → "Kwasowość (pH)").
std::string lastLevel(std::string_view caption)
{
    const auto bar = caption.rfind('|');
    std::string text(bar == std::string_view::npos ? caption : caption.substr(bar + 1));
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

} // namespace

MissingPlace missingPlace(store::Database& db, const MissingValue& m, std::string_view parcelName)
{
    MissingPlace p;
    p.table = m.table;
    p.rowId = m.row.value_or(0);
    p.column = m.column;
    const std::string rowNumber = m.row ? "wiersz " + std::to_string(*m.row) : std::string("brak wiersza");
    p.row = rowNumber;
    if (const auto table = catalogues::referenceTableByName(m.table)) {
        const auto& info = catalogues::referenceTable(*table);
        const bool crops = *table == ReferenceTable::Culture;
        p.catalogue = crops ? kCropCatalogueCaption : kSoilCatalogueCaption;
        if (!crops)
            p.page = info.title;
        bool exists = false;
        if (m.row)
            p.row = rowOfReference(db, *table, *m.row, exists);
        if (const auto* c = info.column(m.column))
            p.column = c->label;
        if (!exists)
            p.column.clear(); // the row itself is missing
    } else if (m.table == "t_plan_nawozovy") {
        p.catalogue = "Plan nawożenia";
        p.row = parcelName.empty() ? rowNumber : "Działka " + inQuotes(parcelName);
        if (const auto f = parcelFieldByName(m.column))
            p.column = lastLevel(parcelLabel(*f));
    } else if (m.table == "t_quantity_n_after_legumes") {
        p.catalogue = "Rodzaje przedplonu";
        const auto name = m.row ? db.scalar<std::string>("SELECT name FROM t_quantity_n_after_legumes WHERE id = ?1", *m.row)
                                : std::nullopt;
        p.row = name ? inQuotes(*name) : rowNumber;
        p.column = "Azot z przedplonu";
        if (!name)
            p.column.clear();
    } else if (m.table == "t_list_natural") {
        p.catalogue = "Nawozy naturalne gospodarstwa";
        const auto name =
            m.row ? db.scalar<std::string>("SELECT name FROM t_list_natural WHERE id = ?1", *m.row) : std::nullopt;
        p.row = name ? inQuotes(*name) : rowNumber;
        for (const auto& f : naturalFertilizerFields())
            if (m.column == f.column)
                p.column = f.label;
        if (!name)
            p.column.clear();
    } else {
        p.catalogue = m.table;
    }
    return p;
}

std::string internalName(const MissingValue& m)
{
    return m.table + (m.row ? ", id " + std::to_string(*m.row) : std::string()) + ", " + m.column;
}

} // namespace zentrix::plan
