#pragma once

// An agricultural parcel of the plan as an edit buffer (the parcel window "Informacje o działce
// rolnej", the grids and the command line all edit parcels through it). set() parses the typed
// text and checks it at once (numbers, keys that exist in their lists, no negative area, yield
// or dose); save() applies the window's save rules: the twelve required values, the area check,
// nothing written when nothing changed, otherwise the row is written and the parcel
// recalculation runs.

#include "app/context.h"
#include "plan/parcel_fields.h"
#include "plan/recalculation.h"
#include "store/database.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zentrix::plan {

struct ParcelSaveOutcome {
    std::int64_t id = 0;
    bool written = false; // false: nothing had changed, nothing ran
    RecalcReport report;  // the parcel recalculation that followed the write
};

class ParcelRow {
public:
    // A new parcel of the farm-year, not yet stored (the new-row defaults: the farm-year columns,
    // nothing else). Throws PlanError when the client does not exist.
    static ParcelRow create(store::Database& db, const app::FarmYear& farmYear);
    // A stored parcel. Throws PlanError when there is none.
    static ParcelRow load(store::Database& db, std::int64_t id);

    std::optional<std::int64_t> id() const { return id_; }
    const app::FarmYear& farmYear() const { return farmYear_; }
    bool isNew() const { return !id_; }
    bool isModified() const { return modified_; }

    // The stored or edited value; numbers and keys as numbers, text fields as text.
    std::optional<double> number(ParcelField field) const;
    std::optional<std::int64_t> key(ParcelField field) const;
    std::optional<std::string> text(ParcelField field) const;
    // The value as the user sees it in a text box (decimal comma; keys as their id).
    std::string displayText(ParcelField field) const;

    // Only the entered fields can be assigned; the results and the imported columns cannot.
    bool isEditable(ParcelField field) const;

    // Assigns a field from typed text (empty text clears it). Throws PlanError, leaving the row
    // unchanged, for a field that is not editable, text that is not a number, a negative area,
    // yield or dose, or a key that is not in its list (id_ob_przed: the farm-year's natural
    // fertilizers).
    void set(ParcelField field, std::string_view text);
    // The same by column name (or lookup name: uprawa, kat_gleby, ...).
    void set(std::string_view column, std::string_view text);
    // The same with a value (keys by their id).
    void setNumber(ParcelField field, std::optional<double> value);

    // The enabling rule of "Zapisz i zamknij": all twelve required values non-empty. (The window
    // also enables the button when an existing parcel is being edited.)
    bool canSave() const;
    // The required fields still empty, in window order.
    std::vector<ParcelField> missingRequired() const;
    // Whether pow_h is above pow_h_real (equal areas pass; an empty area counts as 0).
    bool areaTooLarge() const;
    // The question to ask before saving a yield above the crop's plausible yield (plausibleYield
    // below): "Planowany plon … przekracza … Czy na pewno?"; nothing otherwise, and nothing when
    // neither the yield nor the crop of a stored parcel changed (it was confirmed before).
    std::optional<std::string> yieldQuestion() const;

    // Save ("Zapisz i zamknij"): refuses (PlanError RequiredMissing, then AreaTooLarge with
    // kAreaTooLargeText) and keeps the edits; writes nothing and runs nothing when nothing
    // changed; otherwise writes the row and runs the parcel recalculation.
    ParcelSaveOutcome save();
    // Writes the row (insert or update) without the save rules or the recalculation (imports).
    std::int64_t post();
    // Forgets every change since the row was loaded or last saved.
    void cancel();

private:
    ParcelRow(store::Database& db, const app::FarmYear& farmYear) : db_(&db), farmYear_(farmYear) {}
    std::size_t index(ParcelField f) const { return static_cast<std::size_t>(f); }
    void checkKey(const ParcelFieldInfo& info, std::int64_t key, std::string_view shown) const;

    store::Database* db_;
    app::FarmYear farmYear_;
    std::optional<std::int64_t> id_;
    std::array<std::optional<double>, kParcelFieldCount> numbers_{};
    std::array<std::optional<std::string>, kParcelFieldCount> texts_{};
    decltype(numbers_) savedNumbers_{};
    decltype(texts_) savedTexts_{};
    bool modified_ = false;
};

// The largest yield a crop is taken to reach: the crop list's own (t_culture.max_plon) where it
// has one, else the bound of sense of the crop's group (app/limits.h). Nothing for an unknown crop.
struct PlausibleYield {
    std::string crop;        // the crop's name
    double tPerHa = 0;
    bool fromCropList = false; // false: the bound of the crop's group
};
std::optional<PlausibleYield> plausibleYield(store::Database& db, std::int64_t cropId);
// "Planowany plon 70,00 t/ha … (20,00 t/ha) … Czy na pewno?", naming the yield and the bound.
std::string yieldQuestionText(double yield, const PlausibleYield& bound);

// Parses typed numbers: decimal comma or point, blanks around ignored; empty text is nothing.
// Throws PlanError naming the field by its label.
std::optional<double> parseParcelNumber(ParcelField field, std::string_view text);

} // namespace zentrix::plan
