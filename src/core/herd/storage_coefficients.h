#pragma once

// The reference tables of the storage sizing and of the nitrogen equivalents as the coefficient
// pages show and edit them: the storage coefficients (t_container_volume_coef) and the nitrogen
// fertilizer equivalents by season (t_nitr_fert_by_time). Each table's numbers are one
// descriptor list (column, grid caption, Polish label, unit, range) from which the pages, the
// command line and the messages derive. A value typed by the user is parsed and checked here.

#include "util/field_error.h"
#include "store/database.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zentrix::herd {

// A value typed by the user that the storage rules refuse; the text is the Polish message and
// names the field by its label. `column` is the column behind the field (for the command line).
enum class StorageInputErrorKind {
    UnknownField,
    ReadOnlyField,
    NotANumber,
    NotAFlag, // a yes/no answer takes 0 or 1
    OutOfRange,
    UnknownRow,
};

class StorageInputError : public util::FieldError<StorageInputErrorKind> {
public:
    using FieldError::FieldError;
};

// The one reading of a number typed by the user: spaces around it are ignored, a decimal comma
// or point, an optional sign, digits; empty text is an empty value. Throws StorageInputError
// (NotANumber) naming `label`.
std::optional<double> parseNumberText(std::string_view text, std::string_view label, std::string_view column);
// Refuses a value outside [min, max] (either end may be open) with a message naming `label`.
void checkRange(double value, std::string_view shownText, std::optional<double> min, std::optional<double> max,
                std::string_view label, std::string_view column);

enum class CoefficientTable { ContainerVolume, NitrogenEquivalents };

struct CoefficientColumn {
    const char* column;  // column of the table
    const char* caption; // grid caption ("|" starts the next lower title level)
    const char* label;   // the field's name in messages
    const char* unit;    // "" when none
    bool editable;
    std::optional<double> minValue;
    std::optional<double> maxValue;
};

struct CoefficientTableInfo {
    CoefficientTable table;
    const char* name;  // the table
    const char* title; // the page's title
    std::vector<CoefficientColumn> numbers;
};

const CoefficientTableInfo& coefficientTable(CoefficientTable table);
// A table by its name (t_container_volume_coef, t_nitr_fert_by_time).
std::optional<CoefficientTable> coefficientTableByName(std::string_view name);
inline constexpr CoefficientTable kCoefficientTables[] = {CoefficientTable::ContainerVolume,
                                                          CoefficientTable::NitrogenEquivalents};

// One row of a coefficient table.
struct CoefficientRow {
    std::int64_t id = 0;
    // t_nitr_fert_by_time: "Źródło azotu" and the kind of natural fertilizer; t_container_volume_coef:
    // the names of the animal groups whose storage sizing takes this row (in the order of their ids).
    std::string name;
    std::string kind;
    std::vector<std::string> groups;
    std::vector<std::optional<double>> values; // parallel to CoefficientTableInfo::numbers; empty = missing

    const std::optional<double>& value(const CoefficientTableInfo& info, std::string_view column) const;
};

std::vector<CoefficientRow> loadCoefficients(store::Database& db, CoefficientTable table);

// Writes one coefficient from text as typed (decimal comma or point; empty text clears it).
// Throws StorageInputError for an unknown or read-only column, text that is not a number, a value
// out of range, or no such row.
void setCoefficient(store::Database& db, CoefficientTable table, std::int64_t rowId, std::string_view column,
                    std::string_view text);

// A reference value that a result needs and the data lacks: the table, the row and the column
// (an empty column: the row itself is missing).
struct MissingReference {
    std::string table;
    std::int64_t row = 0;
    std::string column;
    friend bool operator==(const MissingReference&, const MissingReference&) = default;
};
// Polish text naming the value, e.g. `t_container_volume_coef, wiersz 2, kolumna coef_ZnGce
// ("Pojemność zbiornika na gnojowicę na 1 DJP")`.
std::string describe(const MissingReference& missing);

// Where the adviser finds a missing value: the catalogue (its menu caption), the page in it, the
// row as the page names it and the column's caption.
struct ReferencePlace {
    std::string catalogue;
    std::string page;
    std::string row;
    std::string column;
    // The page to open: the table of `MissingReference` and the row to make current.
    std::string table;
    std::int64_t rowId = 0;
};
inline constexpr std::string_view kCoefficientCatalogueCaption =
    "Katalog współczynników do obliczania nawozów naturalnych";
inline constexpr std::string_view kAnimalGroupCatalogueCaption = "Katalog grup zwierząt";
ReferencePlace placeOf(store::Database& db, const MissingReference& missing);
// The adviser's words: "Katalog współczynników do obliczania nawozów naturalnych → Współczynniki
// wymiarów płyt i zbiorników → wiersz 2 (Bydło mleczne) → Pojemność zbiornika na gnojowicę na 1 DJP".
std::string adviserText(const ReferencePlace& place);
// The table, row and column as the database names them, for the command line's brackets:
// "t_container_volume_coef, wiersz 2, kolumna coef_ZnGce".
std::string internalName(const MissingReference& missing);

// Shown for a value the reference data lacks and for a result that needs it.
inline constexpr std::string_view kNoDataText = "brak danych";

// A number as the user sees it: shortest decimal text with a decimal comma.
std::string numberText(double value);

} // namespace zentrix::herd
