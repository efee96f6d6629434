#pragma once

// The nitrogen and nutrient recalculations of the plan:
//   recalc_dz_pn  – the requirement side (soil and crop nitrogen, the maximum and allowed doses,
//                   the lime, magnesium, phosphorus and potassium requirements, the nitrogen
//                   balance);
//   calc_h_el_rn  – the coverage of the P, K, Mg and lime requirements by the applications;
//   update_N_pn   – the application side (nitrogen from natural and mineral fertilizers, the part
//                   taken up by the plant, the coverage of the allowed dose).
// The parcel recalculation runs recalc_dz_pn, calc_h_el_rn, update_N_pn for one parcel; the
// register recalculation runs the same, in the same order, for every parcel of a farm-year (the
// coverage after the requirement it is computed against, so one run is enough).
//
// Every value stands alone: a value that cannot be computed (a missing reference coefficient, a
// missing input, a division by zero) is stored empty — never left at an earlier figure — and is
// listed in the report with the missing values behind it (table, row, column); every other value
// is still computed and written. The seven nitrogen figures Field_1..Field_7 are stored together:
// when Field_4 (the requirement as a share of the maximum dose) cannot be computed, all seven are
// empty.
//
// The farm's own empty data count as 0 where the rules say so, and each such case is a note of the
// report (not a failure): no previous-crop kind, no manure under the previous crop (or one not in
// the farm's list, or without its content or group), a soil category outside the soil groups, an
// application whose fertilizer is not in the farm's list or that lacks a content or a dose. A
// missing reference coefficient is never counted as 0. A nutrient requirement that the previous
// crop's manure more than covers is stored as 0, with a note.
//
// Each routine of a parcel is a unit (savepoint): a failure of the engine undoes that routine
// alone, is listed in the report, and the next routine and parcel still run.

#include "app/context.h"
#include "herd/storage_coefficients.h"
#include "store/database.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zentrix::plan {

// A value the computation needed and did not find.
struct MissingValue {
    std::string table;               // t_culture, t_soil_category, t_plan_nawozovy, ...
    std::optional<std::int64_t> row; // the row's id (empty when the row itself is missing)
    std::string column;
    friend bool operator==(const MissingValue&, const MissingValue&) = default;
};

// One value of one parcel that was not computed (its column kept its previous value).
struct UncomputedValue {
    std::int64_t parcelId = 0;
    std::string parcelName;        // rol_dz
    std::string column;            // Field_6, CaO_t, ...
    std::string label;             // the column's Polish label
    std::vector<MissingValue> missing;
    // Where the adviser finds each missing value (catalogue, page, row, column), parallel to
    // `missing`.
    std::vector<herd::ReferencePlace> places;
    std::string reason;            // when nothing is missing: e.g. a division by zero
};

// A routine that failed in the engine and was undone.
struct RoutineFailure {
    std::int64_t parcelId = 0;
    std::string routine; // recalc_dz_pn, calc_h_el_rn, update_N_pn
    std::string message; // the engine's text
};

// Something of the farm's own data that was counted as 0 (or a requirement held at 0).
struct RecalcNote {
    std::int64_t parcelId = 0;
    std::string parcelName; // rol_dz
    std::string text;       // Polish, one sentence
    friend bool operator==(const RecalcNote&, const RecalcNote&) = default;
};

struct RecalcReport {
    int parcels = 0; // parcels recalculated
    std::vector<UncomputedValue> uncomputed;
    std::vector<RoutineFailure> failures;
    std::vector<RecalcNote> notes; // not failures: the report is complete with notes
    // The notes of one parcel, in the order the routines made them.
    std::vector<std::string> notesOf(std::int64_t parcelId) const;
    bool complete() const { return uncomputed.empty() && failures.empty(); }
    // The uncomputed values of one column of one parcel (tests and cells).
    const UncomputedValue* find(std::int64_t parcelId, std::string_view column) const;
};

// The one message for the user: every value that could not be computed with the missing values
// behind it named as the adviser finds them, one line each, then the failed routines; empty when
// the report is complete. `internalNames` adds the database's names in brackets (the command
// line): "„CaO (t/ha)” [CaO_t] – brak wartości: Katalog upraw → Uprawa „Owies” → … [t_culture,
// id 3, CaO_coef]".
std::string recalcReportText(const RecalcReport& report, bool internalNames = false);

// The same in short, the message's first part: the opening line, then one line per parcel (the
// number of its values not computed and the first of them; "błąd obliczeń" for a failed routine),
// the first ten parcels and how many more; empty when the report is complete. The details are
// recalcReportText().
std::string recalcSummaryText(const RecalcReport& report);

// A column's two-level caption as the adviser reads it on one line: "Procent nawożenia do ilości
// oblicz. w Planie nawoz. %|P2O5" → "P2O5: procent nawożenia do ilości oblicz. w Planie nawoz. %",
// "Przedplon|Rodzaj przedplonu" → "Przedplon – Rodzaj przedplonu"; a one-level caption as it is
// (trailing blanks dropped).
std::string adviserCaption(std::string_view label);

// The first missing value of the report that a catalogue of the window holds (its table is one of
// the crop or soil reference tables); nullptr when there is none.
const herd::ReferencePlace* firstCataloguePlace(const RecalcReport& report);

// The notes of a report for the user ("Działka A: …", one line each); empty when there are none.
std::string recalcNotesText(const RecalcReport& report);

// Progress of the register recalculation: parcels done of the total (called after each parcel,
// and once with 0 before the first).
using RecalcProgress = std::function<void(int done, int total)>;

struct RecalcOptions {
    // The register recalculation runs inside one transaction with its statements prepared once
    // and reused. False runs every statement on its own (autocommit), preparing it each time,
    // as the statement-by-statement way does; only the benchmark compares the two.
    bool oneTransaction = true;
    // False computes without writing anything (the notes and figures of a parcel as the next
    // recalculation would make them).
    bool write = true;
};

// The recalculations over one farm-year. The reference tables, the farm's fertilizer lists and
// the parcels' applications are read once when it is made; the parcels' own values are kept up
// to date as the routines write them.
class Recalculator {
public:
    // For every parcel of the farm-year.
    static Recalculator forFarmYear(store::Database& db, app::FarmYear farmYear, RecalcOptions options = {});
    // For one parcel. Throws PlanError when there is no such parcel.
    static Recalculator forParcel(store::Database& db, std::int64_t parcelId, RecalcOptions options = {});

    Recalculator(Recalculator&&) noexcept;
    Recalculator& operator=(Recalculator&&) noexcept;
    ~Recalculator();

    // The routines for one parcel of this recalculator. A parcel it does not know does nothing.
    void recalcDzPn(std::int64_t parcelId);
    void calcHElRn(std::int64_t parcelId);
    void updateNPn(std::int64_t parcelId);

    // The parcel recalculation: recalc_dz_pn, calc_h_el_rn, update_N_pn.
    void recalcParcel(std::int64_t parcelId);
    // The register recalculation: for every parcel in the order of the plan (by id), recalc_dz_pn,
    // calc_h_el_rn, update_N_pn. Within one transaction unless the options say otherwise.
    void recalcAll(const RecalcProgress& progress = {});

    // The parcels in the order the register recalculation walks them.
    std::vector<std::int64_t> parcelIds() const;
    const RecalcReport& report() const;
    // Field_5 as the requirement routine of this run computed it (soil, previous crop and last
    // year's manure); empty when it could not, or did not run.
    std::optional<double> nitrogenSupply(std::int64_t parcelId) const;

private:
    struct Impl;
    explicit Recalculator(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// The parcel recalculation of one parcel (all or nothing per routine). Throws PlanError when
// there is no such parcel.
RecalcReport recalcParcel(store::Database& db, std::int64_t parcelId);

// What the parcel recalculation of one parcel would count as 0 now, without writing anything (the
// parcel window and `parcel-show`). Throws PlanError when there is no such parcel.
std::vector<std::string> parcelNotes(store::Database& db, std::int64_t parcelId);

// The notes of a parcel and the nitrogen its soil, previous crop and last year's manure supply
// (kg N/ha, two decimals; empty when it cannot be computed), as the parcel recalculation would
// make them now, without writing anything. The stored Field_5 holds this figure only between the
// requirement and the application routines; afterwards it holds the nitrogen taken up from this
// year's fertilizers. Throws PlanError when there is no such parcel.
struct ParcelInsight {
    std::vector<std::string> notes;
    std::optional<double> nitrogenSupply;
};
ParcelInsight parcelInsight(store::Database& db, std::int64_t parcelId);

// The register recalculation of a farm-year (ask kRecalculateRegisterQuestion first when the
// user starts it).
RecalcReport recalcRegister(store::Database& db, app::FarmYear farmYear, const RecalcProgress& progress = {},
                            RecalcOptions options = {});

} // namespace zentrix::plan
