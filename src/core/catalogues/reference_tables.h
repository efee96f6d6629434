#pragma once

// Reference coefficients of the plan that the shipped data lacks where no published source gave
// them: the crops (t_culture) and the soil tables (t_soil_category, t_content_comp,
// t_type_acidity, t_type_plant, t_group_culture_all, t_group_ob_przed). Advisers hold these values
// from their own methodology and enter them in "Katalog upraw" and "Katalog gleb i zasobności".
// Each table's values are one descriptor list (column, grid caption, Polish label, kind, range);
// a value typed by the user is parsed and checked here and stored at once.

#include "store/database.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zentrix::catalogues {

enum class ReferenceTable { Culture, SoilCategory, ContentComp, TypeAcidity, TypePlant, GroupCultureAll, GroupObPrzed };

enum class ValueKind {
    Real,
    Flag,     // 0 or 1
    RowOfTable, // the id of a row of `refTable`
};

struct ReferenceColumn {
    const char* column;
    const char* caption; // grid caption ("|" starts the next lower title level)
    const char* label;   // the field's name in messages
    ValueKind kind;
    std::optional<double> minValue;
    std::optional<double> maxValue;
    const char* refTable = nullptr; // for RowOfTable
};

struct ReferenceTableInfo {
    ReferenceTable table;
    const char* name;       // the table
    const char* title;      // the page's title
    const char* nameColumn; // the row's name, nullptr when the table has none
    std::vector<ReferenceColumn> values;

    const ReferenceColumn* column(std::string_view column) const;
};

const ReferenceTableInfo& referenceTable(ReferenceTable table);
std::optional<ReferenceTable> referenceTableByName(std::string_view name);
// "Katalog upraw" holds the crops; "Katalog gleb i zasobności" the other tables, in this order.
inline constexpr ReferenceTable kSoilTables[] = {ReferenceTable::SoilCategory, ReferenceTable::ContentComp,
                                                 ReferenceTable::TypeAcidity, ReferenceTable::TypePlant,
                                                 ReferenceTable::GroupCultureAll, ReferenceTable::GroupObPrzed};
inline constexpr ReferenceTable kAllReferenceTables[] = {
    ReferenceTable::Culture,  ReferenceTable::SoilCategory,    ReferenceTable::ContentComp, ReferenceTable::TypeAcidity,
    ReferenceTable::TypePlant, ReferenceTable::GroupCultureAll, ReferenceTable::GroupObPrzed};

struct ReferenceRow {
    std::int64_t id = 0;
    std::string name;
    std::vector<std::optional<double>> values; // parallel to ReferenceTableInfo::values; empty = missing
};

// The crops in Polish order of their names; the soil tables by id, the order of their classes
// (very light to heavy soil, very low to very high content).
std::vector<ReferenceRow> loadReference(store::Database& db, ReferenceTable table);

// The name a row is shown by where the table has no name column: the nutrient-uptake groups 1–5
// are the crop groups whose published uptake the rows carry (see the reference notes).
std::string uptakeGroupName(std::int64_t id);
// Whether the page shows a name beside the row number.
bool showsRowNames(ReferenceTable table);
// An explanation shown above the page's grid (empty when none): what the soil categories
// "wariant 2–5" are, which crops the uptake groups stand for.
std::string referenceTableNote(ReferenceTable table);

// Writes one value from text as typed (decimal comma or point; empty text clears it). Throws
// CatalogueError for an unknown column, text that is not a number, a value out of range, a flag
// other than 0/1, a row id that its table lacks, or no such row; nothing is stored then.
void setReferenceValue(store::Database& db, ReferenceTable table, std::int64_t rowId, std::string_view column,
                       std::string_view text);

// A value as the user sees it: shortest decimal text with a decimal comma.
std::string referenceValueText(const ReferenceColumn& column, double value);

} // namespace zentrix::catalogues
