#pragma once

// The herd rules as pure functions: the figures of the turnover and housing-system rules with
// their roundings, the drag of the average stock onto a housing system, and the cell rules of
// the herd grid. The edit buffer (herd_row.h) applies them to a row; the grid asks the cell and
// drag rules directly. Empty values count as 0 throughout.

#include "herd/herd_fields.h"
#include "util/number_text.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zentrix::herd {

// ---- Turnover figures ---------------------------------------------------------------------

// The months count as a full year when, rounded to a whole number with halves to the even one,
// they are 12 (11.5 and 12.5 count as 12, 11.4 does not).
bool isFullYear(double months);

// Throughput stock: with a full year the two-decimal rounding of (start + end) / 2, otherwise of
// sales + reclassification out + deaths + (end − start) / 2.
double throughputStock(double months, double start, double end, double outSale, double outReclass, double outDeath);

// Average annual stock: with a full year the two-decimal rounding of start / 2 + end / 2,
// otherwise of months × throughput / 12 (the months unrounded).
double averageStock(double months, double start, double end, double throughput);

// Livestock units: the nudged rounding of average stock × livestock units of one head.
double livestockUnits(double averageStock, double coefDJP);

// ---- Housing-system production ------------------------------------------------------------

// The nitrogen content a product is computed with: with the concentration flag set, the
// two-decimal rounding (no nudge) of content × "w"; otherwise the content unchanged.
double effectiveContent(bool concentrationFlag, double perHeadContent, double warKon);

struct Production {
    double quantity = 0;    // t or m3 per year
    double nitrogen = 0;    // kg N
    double meanContent = 0; // kg N per t or m3
};

// One product of a housing system: quantity = nudged rounding of head × per-head production;
// nitrogen = nudged rounding of that quantity × the effective content; mean content = 0 when the
// quantity is 0, otherwise the nudged rounding of nitrogen / quantity.
Production production(double head, double perHeadProduction, double effectiveContent);

// ---- Typed numbers ------------------------------------------------------------------------

// Typed numbers are read by the program's one number reader.
using util::parseDecimalText;

// ---- Cell rules of the herd grid ----------------------------------------------------------

struct CellColour {
    int r = 0, g = 0, b = 0;
    friend bool operator==(const CellColour&, const CellColour&) = default;
};
inline constexpr CellColour kCellWarningColour{255, 99, 71};
// The light red behind "brak danych", in the herd grid as in the coefficient catalogue.
inline constexpr CellColour kMissingValueBackground{255, 204, 204};

// How the grid draws one cell; the default draws the value as the column says.
struct HerdCellStyle {
    bool shaded = false;
    bool readOnly = false;
    bool blank = false; // nothing shown (the value stays in the row)
    bool bold = false;
    std::optional<CellColour> textColour;
    std::optional<CellColour> background;
    std::optional<std::string> text; // shown instead of the formatted value
    std::string note;                // a remark on the cell (what it waits for), empty when none
    friend bool operator==(const HerdCellStyle&, const HerdCellStyle&) = default;
};

using util::shortestDecimalText;

// Balance rule of the average-stock cell: true when the heads of the four housing systems
// (open system + deep litter + shallow litter + litterless, in this order) and the average stock,
// each written as its shortest decimal text, differ.
bool averageStockUnbalanced(std::optional<double> openSystem, std::optional<double> deepLitter,
                            std::optional<double> shallowLitter, std::optional<double> litterless,
                            std::optional<double> averageStock);
// The average-stock cell: bold warning colour when unbalanced, otherwise as the column says.
HerdCellStyle averageStockCellStyle(bool unbalanced);

// A figure that waits for a coefficient of its animal type: "brak danych" on light red,
// read-only.
HerdCellStyle missingCoefficientCellStyle();

// System rule of a housing-system head cell: the type's flag 0 makes the cell shaded, read-only
// and blank; flag 1 with an empty cell shows "0,00".
HerdCellStyle systemCellStyle(std::int64_t systemFlag, std::optional<double> head);

// Flag rule of a concentration check box (w_og … w_so, and the "Używać" columns of the
// concentration settings): shaded and read-only when "w" is 0, or when "w" is above 0 and the
// type does not allow it for the product.
bool concentrationFlagReadOnly(double warKon, std::int64_t typeAllows);
HerdCellStyle flagCellStyle(double warKon, std::int64_t typeAllows);

// ---- Drag of the average stock onto a housing system ----------------------------------------

// The value a drag from the grid carries: only a data cell (column and row index both above 0)
// of the average-stock column that shows a number starts one; the value is taken with two
// decimals.
std::optional<double> stockDragValue(std::string_view sourceColumn, int columnIndex, int rowIndex,
                                     std::optional<double> averageStock);

// The housing-system head a drop sets: one of the four head columns whose system flag of the
// row's type is 1, over a data cell; nothing for any other column or flag.
struct SystemFlags {
    std::int64_t deepLitter = 0, shallowLitter = 0, litterless = 0, openSystem = 0;
    std::int64_t of(HousingSystem system) const
    {
        switch (system) {
        case HousingSystem::DeepLitter: return deepLitter;
        case HousingSystem::ShallowLitter: return shallowLitter;
        case HousingSystem::Litterless: return litterless;
        case HousingSystem::OpenSystem: return openSystem;
        }
        return 0;
    }
};
std::optional<HerdField> stockDropTarget(std::string_view targetColumn, int columnIndex, int rowIndex,
                                         const SystemFlags& flags);

} // namespace zentrix::herd
