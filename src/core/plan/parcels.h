#pragma once

// The parcels of a farm-year as the tabs "Plan nawożenia" and "Rejestr nawożenia" show them: the
// rows with their looked-up names, the column lists of the plan grid (DBGrid_pn) and of the
// register grid (DBGrid_rn), sorting by the six titles, footer sums, the warning-font rules of
// the register grid, the farm-level nitrogen figure, and the parcel commands (delete one, delete
// all, copy from the previous year, sowing summary). The choices of the parcel window's lists
// are here too.

#include "app/context.h"
#include "app/limits.h"
#include "plan/parcel_fields.h"
#include "store/database.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zentrix::plan {

// ---- Rows -----------------------------------------------------------------------------------

// The names shown through a parcel's keys.
enum class ParcelLookupValue { Uprawa, TypePlant, KatGleby, ZawP2O5, ZawK2O, ZawMg, KwasPH, RodPrzed, ObPrzed };
inline constexpr std::size_t kParcelLookupCount = 9;

struct ParcelRecord {
    std::int64_t id = 0;
    std::array<std::optional<double>, kParcelFieldCount> numbers{}; // numbers and keys
    std::array<std::optional<std::string>, kParcelFieldCount> texts{};
    std::array<std::optional<std::string>, kParcelLookupCount> lookups{};

    std::optional<double> number(ParcelField f) const { return numbers[static_cast<std::size_t>(f)]; }
    std::optional<std::string> text(ParcelField f) const { return texts[static_cast<std::size_t>(f)]; }
    std::optional<std::string> lookup(ParcelLookupValue v) const { return lookups[static_cast<std::size_t>(v)]; }
};

// The sortable titles of the plan grid.
enum class ParcelSort { None, RolDz, NomDz, PowHReal, PowH, UprawaFile, Uprawa };
struct ParcelOrder {
    ParcelSort column = ParcelSort::None;
    bool descending = false;
};

// The farm-year's parcels in the plan's order (id_year, id_info, then the sort column, then the
// key). Sorting by the crop name follows the Polish alphabet; the text columns compare as text.
std::vector<ParcelRecord> loadParcels(store::Database& db, app::FarmYear farmYear, ParcelOrder order = {});
// One parcel with its lookups. Nothing when there is none.
std::optional<ParcelRecord> loadParcelRecord(store::Database& db, std::int64_t id);

// ---- Grids ----------------------------------------------------------------------------------

enum class CellFormat {
    Text,
    TwoDecimals,        // "#0.#0"
    TwoDecimalsPercent, // "#0.#0%" (the stored value is already × 100)
    Number,             // shortest decimal text
};

struct GridColumn {
    std::string_view name;  // a column of t_plan_nawozovy or a lookup name (uprawa, kat_gleby, ...)
    std::string_view title; // "A|B" is a two-level title
    CellFormat format = CellFormat::Text;
    bool visible = true;
    bool footerSum = false;
    bool alignRight = false;
    bool leadingSpace = false; // the register grid shows rol_dz with one leading space
};

// DBGrid_pn: visible columns then hidden ones; the first four are frozen.
const std::vector<GridColumn>& planGridColumns();
inline constexpr int kPlanGridFrozenColumns = 4;
// DBGrid_rn: visible columns then hidden ones; the first three are frozen.
const std::vector<GridColumn>& registerGridColumns();
inline constexpr int kRegisterGridFrozenColumns = 3;

// The value of a named column of a record: a number (numbers and keys) or a text (text columns
// and lookups).
struct CellValue {
    std::optional<double> number;
    std::optional<std::string> text;
    bool isNumber = false;
};
CellValue parcelCellValue(const ParcelRecord& record, std::string_view name);
// The text of a cell as the grid shows it (decimal comma, the column's format; empty stays empty).
std::string parcelCellText(const ParcelRecord& record, const GridColumn& column);

// The footer sum of a column over the rows (empty values count as 0).
double footerSum(const std::vector<ParcelRecord>& rows, std::string_view name);

// The warning font: bold, RGB 255, 99, 71.
struct CellColour {
    int r = 0, g = 0, b = 0;
    friend bool operator==(const CellColour&, const CellColour&) = default;
};
inline constexpr CellColour kWarningColour{255, 99, 71};
inline constexpr CellColour kGoodColour{43, 110, 21};
inline constexpr CellColour kFactDateColour{39, 115, 11};

struct CellStyle {
    bool bold = false;
    std::optional<CellColour> colour;
    friend bool operator==(const CellStyle&, const CellStyle&) = default;
};
inline constexpr CellStyle kWarningStyle{true, kWarningColour};

// The register grid's warning font: Daw_nn_N_all above 170; Field_8 above 100; uprawa when
// Field_8 is above 100 and Field_6 is 0; each rn_p_ column above 100. An empty value never
// meets a condition. Every other cell is drawn normally.
CellStyle registerCellStyle(const ParcelRecord& record, std::string_view column);

// The nitrogen requirement (Field_2) above the maximum dose (Field_3): the allowed dose is then
// not held to the maximum, and the yield is likely mistyped. Both grids draw plon_t, Field_2,
// Field_4 and Field_6 in the warning font (planCellStyle; the register grid's rules include it),
// and the parcel window, `parcel-show` and the printed plan carry requirementAboveMaximumText.
bool requirementAboveMaximum(const ParcelRecord& record);
std::string requirementAboveMaximumText(const ParcelRecord& record); // empty when not above
CellStyle planCellStyle(const ParcelRecord& record, std::string_view column);

// A coverage (rn_p_...) against a requirement of 0 is not a percentage: "brak potrzeb, zastosowano
// X kg/ha" (X the nutrient brought, counted with its availability). Nothing for any other case.
std::optional<std::string> coverageWithoutRequirementText(const ParcelRecord& record, ParcelField coverage);

// ---- Farm-level nitrogen from natural fertilizers -------------------------------------------

struct FarmNaturalNitrogen {
    double nitrogenKg = 0; // Σ dose × col_Azot_tn × pow_h over the farm-year's natural applications
    double areaHa = 0;     // Σ pow_h of the farm-year's parcels
    // nitrogenKg / areaHa; nothing when the farm-year has no area.
    std::optional<double> kgPerHa;
    // Applications whose nitrogen content is missing (they could not be counted).
    std::vector<std::int64_t> uncountedApplications;
    // The names of their fertilizers (each once, in the order of the applications).
    std::vector<std::string> uncountedFertilizers;
    bool aboveLimit() const { return kgPerHa && app::aboveNaturalNitrogenLimit(*kgPerHa); }
};
inline constexpr double kNaturalNitrogenLimit = app::kNaturalNitrogenLimitKgPerHa;
FarmNaturalNitrogen farmNaturalNitrogen(store::Database& db, app::FarmYear farmYear);
// The line under the register grid (kNoDataText in place of the figure when it cannot be
// computed: no area or an uncounted application).
std::string farmNaturalNitrogenLine(const FarmNaturalNitrogen& figure);

// ---- Commands -------------------------------------------------------------------------------

struct BalanceRun {
    int natural = 0; // natural fertilizers whose balance was recalculated
    int mineral = 0;
};

// "Usuń bieżący wpis": with `confirmed` (the answer to kDeleteParcelQuestion) deletes the parcel
// and its mineral and natural applications; then, whatever the answer, recalculates the
// balances of every natural and mineral fertilizer of the farm-year. Returns whether the
// parcel was deleted. A parcel of another farm-year is not touched (PlanError).
bool deleteParcel(store::Database& db, app::FarmYear farmYear, std::int64_t parcelId, bool confirmed);

// "Usuń wszystkie wpisy" after kDeleteAllParcelsQuestion was answered Yes: deletes every parcel
// of the farm-year with its applications, then recalculates every balance. Returns the number
// of parcels deleted. Each parcel is its own unit; a failure ends the walk, the balances still
// run, and the failure is thrown afterwards.
int deleteAllParcels(store::Database& db, app::FarmYear farmYear);

// The balances of every natural and mineral fertilizer of the farm-year (recalc_nn, recalc_nm).
BalanceRun recalcAllBalances(store::Database& db, app::FarmYear farmYear);

enum class CopyOutcome {
    Copied,         // the previous year's parcels were inserted (possibly none)
    Refused,        // the farm-year has parcels: show kCopyPreviousYearRefusedText
    NoPreviousYear, // no year labelled one less: end without a message
};
struct CopyResult {
    CopyOutcome outcome = CopyOutcome::Copied;
    int parcels = 0;
};
// "Pobierz z archiwum" after kCopyPreviousYearQuestion was answered Yes: the parcels of the same
// client in the previous year with rol_dz, nom_dz, pow_h, pow_h_real, id_kat_gleby,
// id_type_plant, id_z_P2O5, id_z_K2O, id_z_Mg, id_z_pH, id_uprawa, plon_t, uprawa_file; nothing
// else, no recalculation.
CopyResult copyParcelsFromPreviousYear(store::Database& db, app::FarmYear farmYear);

// "Wyniki siewu": Σ pow_h by crop name (parcels without a crop first, as kUnplacedCropText),
// in Polish alphabetical order of the name.
struct SowingGroup {
    std::string crop; // kUnplacedCropText for parcels without a crop
    double area = 0;
};
std::vector<SowingGroup> sowingSummary(store::Database& db, app::FarmYear farmYear);
// The message text: per group name, " - ", the area (decimal comma, no fixed decimals), " (ha)",
// then "\n\r".
std::string sowingSummaryText(const std::vector<SowingGroup>& groups);

// ---- Choices of the parcel window -----------------------------------------------------------

struct Choice {
    std::int64_t id = 0;
    std::string text;
};
// The reference lists by id; the crops by name in Polish order; the farm-year's natural
// fertilizers in the order of its list (only manure, id_group_ob_przed = 3, with `manureOnly`).
std::vector<Choice> parcelChoices(store::Database& db, app::FarmYear farmYear, ParcelLookup list,
                                  bool manureOnly = false);

} // namespace zentrix::plan
