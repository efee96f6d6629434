#pragma once

// Fertilizer applications of the register (the dialogs "Dawka nawozu naturalnego na działke
// rolnej" and "Dawka nawozu mineralnego na działce rolnej", the grids DBGrid_natural_detail and
// DBGrid_mineral_detail, and the command line). An application is an edit buffer like a
// parcel: it is created only for a parcel with a crop and a yield; set() checks each value; the
// date is checked against the window of its term when it is saved; saving writes the row, runs
// the parcel recalculation and the balance of the fertilizer.

#include "app/context.h"
#include "plan/recalculation.h"
#include "store/database.h"
#include "util/dates.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zentrix::plan {

enum class ApplicationKind { Natural, Mineral };

// The two soil operations of the natural list; their dose is always 0.
inline constexpr std::int64_t kMixingWithSoilId = 40001; // "Wymieszanie nawozu z glebą"
inline constexpr std::int64_t kStrawPloughingId = 40002; // "Przyoranie słomy"
bool isSoilOperation(std::int64_t naturalId);

// The farming year's date limits: Y is the year label of the farm-year.
struct DateWindow {
    util::Date start;
    util::Date end; // the whole end day counts
};
// The picker's range: 1 July of Y − 1 to 30 June of Y.
DateWindow pickerRange(int yearLabel);
// The window of a term: term 1 (autumn) from 1 July of Y − 1 to 30 November of Y − 1 for natural
// fertilizers, to the commune's date_end of Y − 1 for mineral ones (30 November when the commune
// has none); term 2 (spring) from the commune's date_beg of Y (1 March when none) to 30 June of
// Y. Nothing for any other term.
std::optional<DateWindow> termWindow(ApplicationKind kind, int term, int yearLabel,
                                     std::optional<std::string> communeDateBeg,
                                     std::optional<std::string> communeDateEnd);
// IsDateInPeriod: start ≤ date and date < end + 1 day.
bool isDateInPeriod(const util::Date& date, const DateWindow& window);

// What a refusal adds when the mineral autumn term ends on the commune's date:
// " (koniec terminu jesiennego według gminy "Name": dd.mm.yyyy)"; empty otherwise.
std::string communeWindowText(ApplicationKind kind, int term, int yearLabel, const std::optional<std::string>& communeName,
                              const std::optional<std::string>& communeDateBeg,
                              const std::optional<std::string>& communeDateEnd);
// The date the picker jumps to when a term is chosen (1 July of Y − 1, or 1 March of Y).
std::optional<util::Date> termStartDate(int term, int yearLabel);

// The mineral dose on the parcel: dose × pow_h + 0.0001, one decimal, halves away from zero.
double mineralDoseOnParcel(double dosePerHa, double powH);

struct ApplicationSaveOutcome {
    std::int64_t id = 0;
    RecalcReport report; // the parcel recalculation that followed
};

class ApplicationRow {
public:
    // A new application of a parcel. Refused (PlanError ParcelNotReady, kParcelNotReadyText)
    // when the parcel's id_uprawa is 0 or its plon_t is empty or not above 0; a parcel with an
    // empty id_uprawa and a positive yield passes. The new row has term, fertilizer, dose and
    // date empty and both flags 0.
    static ApplicationRow create(store::Database& db, ApplicationKind kind, std::int64_t parcelId);
    static ApplicationRow load(store::Database& db, ApplicationKind kind, std::int64_t id);

    ApplicationKind kind() const { return kind_; }
    std::optional<std::int64_t> id() const { return id_; }
    std::int64_t parcelId() const { return parcelId_; }
    const app::FarmYear& farmYear() const { return farmYear_; }
    bool isNew() const { return !id_; }
    // The parcel's rol_dz, for the dialog's caption.
    const std::string& parcelName() const { return parcelName_; }
    // The caption of the dialog: "Dawka nawozu naturalnego na działce rolnej " + rol_dz (or
    // "... mineralnego ...").
    std::string caption() const;

    std::optional<int> term() const { return term_; }
    std::optional<std::int64_t> fertilizerId() const { return fertilizerId_; }
    std::optional<double> dose() const { return dose_; }
    std::optional<util::Date> date() const { return date_; }
    bool fullDate() const { return fullDate_; }
    bool factDate() const { return factDate_; }
    // Mineral only: col_naw_mineral_tn_pow, derived from the dose whenever it changes.
    std::optional<double> doseOnParcel() const { return doseOnParcel_; }

    // The picker: disabled for a new row until a term is chosen; its range and current date.
    bool datePickerEnabled() const;
    DateWindow datePickerRange() const;
    util::Date datePickerDate() const;

    // The dose control is locked at 0 for the soil operations 40001 / 40002.
    bool doseEditable() const;
    // "Zapisz i zamknij": enabled when the dose and the fertilizer are both filled.
    bool canSave() const;

    // Assigners; they throw PlanError leaving the row unchanged. Choosing a term sets the date
    // to the term's start (as the dialog's picker does). Choosing a soil operation sets the dose
    // to 0 and locks it. A fertilizer must be in the farm-year's list of the kind.
    void setTerm(std::optional<int> term);
    void setFertilizer(std::optional<std::int64_t> id);
    void setDose(std::string_view text);
    void setDate(std::string_view text); // "dd.mm.yyyy"
    void setDate(const util::Date& date);
    void setFullDate(bool on) { fullDate_ = on; modified_ = true; }
    void setFactDate(bool on) { factDate_ = on; modified_ = true; }

    // Save: the date must lie in the window of the term (PlanError DateOutsideWindow with
    // dateOutsideWindowText, nothing saved); then the row is written, the parcel recalculation
    // runs and the fertilizer's balance (recalc_nn / recalc_nm).
    ApplicationSaveOutcome save();
    // What save() checks before it writes anything: the fertilizer and the dose filled, the date
    // inside the window of its term (PlanError RequiredMissing or DateOutsideWindow).
    void check() const;

private:
    ApplicationRow(store::Database& db, ApplicationKind kind) : db_(&db), kind_(kind) {}
    void loadParcel(std::int64_t parcelId);
    std::optional<DateWindow> window() const;

    store::Database* db_;
    ApplicationKind kind_;
    std::optional<std::int64_t> id_;
    std::int64_t parcelId_ = 0;
    app::FarmYear farmYear_;
    std::string parcelName_;
    double parcelArea_ = 0;
    int yearLabel_ = 0;
    std::optional<std::string> communeBeg_, communeEnd_, communeName_;

    std::optional<int> term_;
    std::optional<std::int64_t> fertilizerId_;
    std::optional<double> dose_;
    std::optional<double> doseOnParcel_;
    std::optional<util::Date> date_;
    bool fullDate_ = false;
    bool factDate_ = false;
    bool modified_ = false;
};

// Deleting an application after kDeleteApplicationQuestion was answered Yes: deletes the row,
// runs the parcel recalculation and the balance of its fertilizer. Throws PlanError when there
// is no such application.
RecalcReport deleteApplication(store::Database& db, ApplicationKind kind, std::int64_t id);

// One application as its grid shows it.
struct ApplicationRecord {
    std::int64_t id = 0;
    std::int64_t parcelId = 0;
    std::string date;                    // dd.mm.yyyy
    std::optional<int> term;
    std::string termName;                // t_term.name_term
    std::optional<std::int64_t> fertilizerId;
    std::string fertilizerName;
    std::optional<double> dose;          // t/ha or m3/ha; kg/ha
    std::optional<double> doseOnParcel;  // mineral: kg on the parcel
    bool fullDate = false;
    bool factDate = false;
};
// The applications of a parcel in the order of the grid (by id).
std::vector<ApplicationRecord> loadApplications(store::Database& db, ApplicationKind kind, std::int64_t parcelId);

struct ApplicationColumn {
    std::string_view name;
    std::string_view title;
    bool readOnly = false;
};
// DBGrid_natural_detail and DBGrid_mineral_detail.
const std::vector<ApplicationColumn>& applicationGridColumns(ApplicationKind kind);
// The date cell of a row with chk_fact_data is drawn in RGB 39, 115, 11.
bool factDateColoured(const ApplicationRecord& record);

// The fertilizer choices of the dialog: id, name and saldo of the farm-year's list.
struct FertilizerChoice {
    std::int64_t id = 0;
    std::string name;
    std::optional<double> saldo;
};
std::vector<FertilizerChoice> fertilizerChoices(store::Database& db, ApplicationKind kind, app::FarmYear farmYear);

} // namespace zentrix::plan
