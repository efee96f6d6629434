#pragma once

// A herd row as an edit buffer. It holds the row's values, the coefficients of its animal type
// and the farm's simplified-processing flag; assigning a field runs that field's rules at once:
//   - a count or the months: the turnover rule (totals, end stock, throughput, average stock,
//     livestock units); its end-stock assignment runs the end-stock rule inside it;
//   - a housing-system head or a concentration flag: that system's production rule;
//   - the animal type: the type is applied (its months assigned, which runs the turnover rule);
//     the production follows a new type only when a head or flag changes again, or when the
//     herd is recalculated.
// The end stock is never typed: the turnover rule computes it, and under simplified processing
// it leaves the stored value (from an import or the copy of the previous year) as it is.
// A figure that needs a coefficient the animal type lacks is left empty, never 0, and
// missingCoefficients() tells which coefficient it waits for ("brak danych" in the windows).
// post() writes the row, cancel() forgets the changes. The grid, the row dialog, the
// concentration settings and the command line all edit rows through this class.

#include "app/context.h"
#include "herd/herd_type.h"
#include "herd/herd_fields.h"
#include "herd/herd_rules.h"
#include "store/database.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace zentrix::herd {

struct PostResult {
    std::int64_t id = 0;    // the row's key (0 when a new row was not written)
    bool written = false;   // false when there was nothing to write
    // Storing a herd row leaves the storage sizing out of date (its "Zapisz i przelicz").
    bool storageSizingOutOfDate = false;
};

class HerdRow {
public:
    // A new row of the farm-year, not yet stored; the farm-year columns are taken from `farmYear`
    // and nothing else can change them. Throws HerdError when the client does not exist.
    static HerdRow create(store::Database& db, const app::FarmYear& farmYear);
    // A stored row by its key. Throws HerdError when there is none.
    static HerdRow load(store::Database& db, std::int64_t rowId);
    // The stored rows of a farm-year, ordered by animal type (then by key).
    static std::vector<HerdRow> loadAll(store::Database& db, const app::FarmYear& farmYear);

    std::optional<std::int64_t> id() const { return id_; }
    const app::FarmYear& farmYear() const { return farmYear_; }
    bool isNew() const { return !id_; }
    bool isModified() const { return modified_; }
    // The farm's flag Ob_s_view: the turnover rule leaves the end stock alone.
    bool simplifiedTurnover() const { return simplified_; }
    // The coefficients of the row's animal type (all empty before a type is chosen, or when the
    // stored type no longer exists).
    const AnimalType& type() const { return type_; }

    // The value of any field; empty where the column is NULL.
    std::optional<double> get(HerdField field) const;
    // The same by column name; throws HerdError for an unknown name.
    std::optional<double> get(std::string_view column) const;
    // The value with empty counting as 0, as the rules read it.
    double number(HerdField field) const;

    // The coefficients of the row's animal type that a computed field needs, with the row's
    // present inputs, and that the type lacks; empty when the field can be computed (or is
    // entered). A product's quantity needs its per-head production when its head is not 0; its
    // nitrogen and mean content need the per-head content (and "w" when the concentration flag
    // is set) when the quantity is not 0, besides what the quantity needs; the average stock
    // needs the months (preset from the type's months) unless the stock is 0; the livestock
    // units need the type's factor unless the average stock is 0.
    std::vector<TypeCoefficient> missingCoefficients(HerdField field) const;
    // The same for a housing-system head: what the figures of its products wait for.
    std::vector<TypeCoefficient> missingCoefficientsOfSystem(HousingSystem system) const;
    // Whether any figure of the row waits for a coefficient.
    bool lacksCoefficients() const;

    // Whether a user may assign the field on this row now.
    bool isEditable(HerdField field) const;
    std::vector<std::string_view> editableFields() const;

    // Assigns a field and runs its rules. Throws HerdError, leaving the row unchanged, when the
    // field may not be assigned on this row or the value is not acceptable for it.
    void set(HerdField field, std::optional<double> value);
    // The same from text as typed (decimal comma or point; empty text clears the field).
    void set(std::string_view column, std::string_view text);
    // Applies an animal type, as choosing it in the row dialog does.
    void applyType(std::int64_t typeId);

    // The nitrogen content a product is computed with on this row; empty when the type lacks
    // the per-head content (or "w" with the concentration flag set).
    std::optional<double> effectiveContent(Product product) const;

    // Runs the rules of the row again with its animal type's coefficients as they are stored now
    // (the months are taken from the type where the row has none): the turnover rule and every
    // housing system's production rule. Returns whether a figure changed (the row is then
    // modified and waits for post()).
    bool recalculate();

    // Writes the row (insert or update) when it was modified. Throws HerdError when the row has
    // no animal type, and DatabaseError on the engine's failures (the buffer is kept then).
    PostResult post();
    // Forgets every change since the row was loaded or last posted.
    void cancel();

private:
    using Values = std::array<std::optional<double>, kHerdFieldCount>;

    HerdRow(store::Database& db, const app::FarmYear& farmYear) : db_(&db), farmYear_(farmYear) {}

    std::optional<double>& slot(HerdField field) { return values_[static_cast<std::size_t>(field)]; }
    void validate(HerdField field, std::optional<double> value, std::string_view shownText) const;
    void addMissing(HerdField field, std::vector<TypeCoefficient>& out) const;
    void assign(HerdField field, std::optional<double> value);
    void turnoverRule();
    void endStockRule();
    void averageStockAndLivestockUnits();
    void productRule(Product product);
    void systemRule(HousingSystem system);

    store::Database* db_;
    app::FarmYear farmYear_;
    std::optional<std::int64_t> id_;
    bool simplified_ = false;
    AnimalType type_;
    Values values_{};
    bool modified_ = false;

    AnimalType savedType_;
    Values saved_{};
};

// Parses a typed value for a field: decimal comma or point, surrounding blanks ignored; empty
// text is an empty value. Throws HerdError for text that is not a number.
std::optional<double> parseFieldValue(HerdField field, std::string_view text);

// The cell rule of the herd grid for one cell of a row (balance rule on the average stock,
// system rule on the housing-system heads, flag rule on the concentration check boxes); a
// figure that waits for a coefficient shows "brak danych" on light red, and a housing-system
// head whose production waits for one keeps its number on light red; the note names what is
// missing ("brak danych: …").
// "brak danych: <label>, <label>" for a list of missing coefficients.
std::string missingCoefficientsNote(const std::vector<TypeCoefficient>& missing);
HerdCellStyle herdCellStyle(const HerdRow& row, HerdField field);

} // namespace zentrix::herd
