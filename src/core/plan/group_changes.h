#pragma once

// Group changes of the plan: one change applied to many parcels or application rows at once
// (the dialogs "Masowa zmiana danych" of the tabs "Plan nawożenia" and "Rejestr nawożenia", and
// the commands parcels-set, group-add, group-change, group-delete).
//
// - The parcel group update sets the crop, yield and plant kind, or any of the soil values, of
//   the selected parcels.
// - The register group modification adds one natural or mineral application to each selected
//   parcel, and changes or deletes selected application rows.
//
// Every typed value is checked before anything is written: a yield or amount that is not a
// number is refused with kGroupErrorText and a line naming the value. One group action is one
// transaction: a failure part-way leaves nothing of it. Only complete parcels (crop, yield and
// plant kind all set) receive applications and are recalculated; the others are skipped and
// counted. After the writes the parcel recalculation runs for every changed complete parcel, and
// the balances of the fertilizers involved (all of them after a change or a deletion).

#include "app/context.h"
#include "plan/applications.h"
#include "plan/parcels.h"
#include "plan/recalculation.h"
#include "store/database.h"
#include "util/dates.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zentrix::plan {

// ---- Texts ----------------------------------------------------------------------------------

inline constexpr std::string_view kGroupErrorText = "Błąd modyfikacji danych grupy. Spróbuj ponownie";
inline constexpr std::string_view kGroupParcelCaption =
    "Masowa zmiana danych. Dystrybucja i edycja nawozów dla wybranych obszarów";
inline constexpr std::string_view kGroupRegisterCaption = "Masowa zmiana danych";
inline constexpr std::string_view kGroupSelectHint =
    "Wybierz te, które chcesz zmienić (trzymając przycisk Ctrl wybierz żądane pozycje myszką)";
inline constexpr std::string_view kDeleteNaturalRowsQuestion =
    "Czy na pewno chcesz usunąć wybrane wpisy z rejestru nawozów naturalnych?";
inline constexpr std::string_view kDeleteMineralRowsQuestion =
    "Czy na pewno chcesz usunąć wybrane wpisy z rejestru nawozów mineralnych?";
std::string_view deleteRowsQuestion(ApplicationKind kind);

// How many selected parcels were skipped as incomplete: `rowsAdded` for adding (they got no row),
// otherwise they were changed but not recalculated. Empty when none was.
std::string groupSkippedText(int skipped, bool rowsAdded);

// The message of a refused or failed group action: kGroupErrorText, a new line, then `detail`.
std::string groupErrorText(std::string_view detail);

// ---- Rules ----------------------------------------------------------------------------------

// A complete parcel: id_uprawa, plon_t and id_type_plant all different from 0 (empty counts as 0).
bool isCompleteParcel(std::optional<double> idUprawa, std::optional<double> plonT, std::optional<double> idTypePlant);
bool isCompleteParcel(const ParcelRecord& record);

// The mineral amount on the whole parcel: amount per ha × pow_h + 0.0001, at most two decimals
// (30 on 2.35 ha → 70.5; 25 on 1.337 ha → 33.43; 2.5 on 2 ha → 5).
double groupMineralOnParcel(double perHa, double powH);

// What the date boxes need of the farm-year: the farming year Y and the commune's "dd.mm" dates.
struct GroupFarmYear {
    app::FarmYear farmYear;
    int yearLabel = 0;
    std::optional<std::string> communeBeg; // t_Gmina.date_beg
    std::optional<std::string> communeEnd; // t_Gmina.date_end
    std::optional<std::string> communeName; // t_Gmina.Name
};
// Throws PlanError when the client does not exist or its year has no label.
GroupFarmYear loadGroupFarmYear(store::Database& db, app::FarmYear farmYear);

// The date box of a term: its range and the date it shows when the term is chosen (the current
// application row's date when it has one inside the range, else the range's start). Term 1
// (autumn): 1 July of Y − 1 to 30 November of Y − 1 (natural) or the commune's date_end of
// Y − 1 (mineral); term 2 (spring): the commune's date_beg of Y to 30 June of Y. Nothing for
// any other term (the box is only enabled).
struct TermDates {
    DateWindow window;
    util::Date initial;
};
std::optional<TermDates> groupTermDates(const GroupFarmYear& info, ApplicationKind kind, int term,
                                        std::optional<util::Date> currentRowDate = std::nullopt);

// ---- Parcel group update --------------------------------------------------------------------

enum class ParcelGroupMode {
    CropAndYield, // "Zmienić plon i rodzaj rośliny"
    Soil,         // "Zmień informacje o glebie"
};
struct ParcelGroupValues {
    ParcelGroupMode mode = ParcelGroupMode::CropAndYield;
    std::string yieldText;                  // "Plon w t/ha", as typed
    std::optional<std::int64_t> crop;       // "Uprawa": t_culture.id
    std::optional<std::int64_t> plantKind;  // "Rodzaj rośliny": t_type_plant.id
    std::optional<std::int64_t> soilCategory; // "Kategoria gleby"
    std::optional<std::int64_t> ph;           // "Kwasowość (pH)"
    std::optional<std::int64_t> p2o5;         // "Zawartość P2O5"
    std::optional<std::int64_t> k2o;          // "Zawartość K2O"
    std::optional<std::int64_t> mg;           // "Zawartość Mg"
};
// The boxes of the two choices, in the dialog's order: column, Polish label and list.
struct GroupBox {
    ParcelField field;
    std::string_view column;
    std::string_view label;
    ParcelLookup list;
};
// "Plon w t/ha", "Uprawa", "Rodzaj rośliny".
const std::vector<GroupBox>& cropGroupBoxes();
// "Kategoria gleby", "Kwasowość (pH)", "Zawartość P2O5", "Zawartość K2O", "Zawartość Mg".
const std::vector<GroupBox>& soilGroupBoxes();

// "Przelicz": with the first choice all three of yield, crop and plant kind filled; with the
// second at least one soil box filled.
bool canUpdateParcels(const ParcelGroupValues& values);

struct GroupOutcome {
    int changed = 0; // parcels updated, rows added, rows changed or deleted
    int skipped = 0; // incomplete parcels that got no row or were not recalculated
    RecalcReport report;
};

// "Przelicz" of the parcel group update over the parcels `parcelIds` (in that order) of the
// farm-year. Refuses (PlanError, nothing written) a yield that is not a number or below 0, a
// choice that is not in its list, a parcel of another farm-year, or values that do not enable
// the action. Complete parcels are recalculated; the others are counted in `skipped`.
GroupOutcome updateParcels(store::Database& db, app::FarmYear farmYear, const std::vector<std::int64_t>& parcelIds,
                           const ParcelGroupValues& values);

// The columns of the parcel group update's grid (names of parcelCellValue).
const std::vector<GridColumn>& parcelGroupColumns();

// ---- Register group modification ------------------------------------------------------------

// The fields of one kind on either tab.
struct GroupApplicationValues {
    ApplicationKind kind = ApplicationKind::Natural;
    std::optional<int> term;                // "Termin nawożenia"
    std::optional<util::Date> date;         // "Data zastosowania nawozu" (with a term only)
    std::string amountText;                 // "Ilość w t/ha lub m3/ha" / "Ilość w kg/ha", as typed
    std::optional<std::int64_t> fertilizer; // "Planowany rodzaj nawozu naturalnego/mineralnego"
    bool factDate = false;                  // "Rzeczywisty termin stosowania nawozu"
    bool fullDate = false;                  // "Wydrukować pełną datę"
};
// The labels of the fields of a kind.
std::string_view groupAmountLabel(ApplicationKind kind);     // "Ilość w t/ha lub m3/ha" / "Ilość w kg/ha"
std::string_view groupFertilizerLabel(ApplicationKind kind); // "Planowany rodzaj nawozu naturalnego/mineralnego"
inline constexpr std::string_view kGroupTermLabel = "Termin nawożenia";
inline constexpr std::string_view kGroupDateLabel = "Data zastosowania nawozu";
inline constexpr std::string_view kGroupFactDateLabel = "Rzeczywisty termin stosowania nawozu";
inline constexpr std::string_view kGroupFullDateLabel = "Wydrukować pełną datę";
// The terms of "Termin nawożenia" (t_term by id).
std::vector<Choice> termChoices(store::Database& db);
// "Dodać": term, fertilizer and amount all filled.
bool canAddApplications(const GroupApplicationValues& values);

// "Dodać": one application to each complete parcel of `parcelIds` (in that order); incomplete
// parcels are skipped and counted. The date must lie in the term's window (the term's initial
// date when none is given). Natural rows store the amount; mineral rows the amount and the
// amount on the whole parcel. Then the fertilizer's balance and the parcel recalculation of
// every parcel that got a row.
GroupOutcome addApplications(store::Database& db, app::FarmYear farmYear, const std::vector<std::int64_t>& parcelIds,
                             const GroupApplicationValues& values);

// "Przelicz wybrane" over the application rows `rowIds`: a chosen term sets the term and the
// date, a chosen fertilizer replaces the row's, a typed amount replaces the row's (mineral: with
// the amount on its parcel), a ticked box sets its flag to 1 (an unticked one leaves it). Then
// the parcel recalculation of each complete parcel touched (incomplete ones counted in
// `skipped`) and the balance of every fertilizer of the farm-year.
GroupOutcome changeApplications(store::Database& db, app::FarmYear farmYear, const std::vector<std::int64_t>& rowIds,
                                const GroupApplicationValues& values);

// "Usuń wybrane" after deleteRowsQuestion(kind): with `confirmed` the rows are deleted and their
// complete parcels recalculated; whatever the answer, then the balance of every fertilizer of
// the farm-year. A failure leaves every row in place, still runs the balances and is thrown.
GroupOutcome deleteApplications(store::Database& db, app::FarmYear farmYear, ApplicationKind kind,
                                const std::vector<std::int64_t>& rowIds, bool confirmed);

// ---- Lists of the register group modification -----------------------------------------------

// The adding tab's parcel grid.
const std::vector<GridColumn>& groupAddingColumns();
struct GroupCellStyle {
    bool bold = false;
    std::optional<CellColour> colour;
    std::optional<CellColour> background;
    friend bool operator==(const GroupCellStyle&, const GroupCellStyle&) = default;
};
inline constexpr CellColour kIncompleteBackground{255, 228, 225}; // light pink
inline constexpr CellColour kEvenParcelBackground{204, 236, 204}; // light green
// Incomplete parcels on light pink; Daw_nn_N_all above 170 and Field_8 above 100 in the warning
// font.
GroupCellStyle groupAddingCellStyle(const ParcelRecord& record, std::string_view column);

// One row of the application list of the changing tab.
struct GroupApplicationRow {
    std::int64_t id = 0;
    std::int64_t parcelId = 0;
    std::string rolDz, nomDz, uprawa;
    std::optional<double> powH, plonT, procSaldo;
    std::string naw;      // the fertilizer's name
    std::string dataAdd;  // dd.mm.yyyy
    std::optional<int> term;
    std::string nameTerm;
    std::optional<double> colNaw;
    std::string tnAll;    // pow_h × col_naw with "%5.2f" and a decimal comma
    std::optional<double> nAll, field6, field8;
    bool factDate = false, fullDate = false;
    bool firstOfParcel = true; // the parcel columns are shown on the parcel's first row only
};
// The rows of the farm-year's parcels for the kind, ordered by rol_dz (Polish order), then term,
// then the date text.
std::vector<GroupApplicationRow> groupApplicationList(store::Database& db, app::FarmYear farmYear,
                                                      ApplicationKind kind);
struct GroupListColumn {
    std::string_view name;
    std::string_view title;
    bool parcelColumn = false; // shown on the parcel's first row only
};
const std::vector<GroupListColumn>& groupApplicationColumns(ApplicationKind kind);
// Rows of parcels with an even id on light green; nAll above 170 and field8 above 100 in the
// warning font; the date of a row with chk_fact_data in kFactDateColour.
GroupCellStyle groupApplicationCellStyle(const GroupApplicationRow& row, std::string_view column);

// "Informacja o pozostałościach nawozów": the farm's fertilizers of a kind.
struct RemainingQuantity {
    std::int64_t id = 0;
    std::string name;
    std::optional<double> saldo;     // "Resztki"
    std::optional<double> procSaldo; // "% wykorzy- stania"
};
std::vector<RemainingQuantity> remainingQuantities(store::Database& db, app::FarmYear farmYear, ApplicationKind kind);
// saldo below 0 in the warning font; Proc_saldo always bold, green from 95 to 105 inclusive,
// red otherwise. `column` is "saldo" or "Proc_saldo".
GroupCellStyle remainingCellStyle(const RemainingQuantity& row, std::string_view column);

} // namespace zentrix::plan
