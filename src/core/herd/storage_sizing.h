#pragma once

// The storage sizing of a farm-year: the questionnaire (one row of t_plita_obornika), the manure
// slab area and the liquid-manure and slurry tank volumes computed from the stored herd rows, by
// the older method (fixed sizes per livestock unit) and the current one (the coefficients of
// t_container_volume_coef), and the storage-period figures.

#include "app/context.h"
#include "herd/storage_coefficients.h"
#include "store/database.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zentrix::herd {

// The answers the tab shows, in the order shown.
enum class StorageField { Chk1, Chk2, Chk4, Chk5, Chk6, Chk7, Chk9, W, G2, G3, H1, H3, U1, U2, U3 };
inline constexpr std::size_t kStorageFieldCount = static_cast<std::size_t>(StorageField::U3) + 1;

enum class StorageFieldKind {
    YesNo,  // 1 yes, 0 or empty no
    Height, // metres, a real number
    Area,   // m2, used as a whole number
    Share,  // %, used as a whole number
};

// One answer of the questionnaire: the descriptor every view of it derives from.
struct StorageFieldInfo {
    StorageField field;
    const char* column;   // the column of t_plita_obornika
    const char* label;    // the field's name in messages
    const char* unit;     // "" for a yes/no answer
    const char* question; // the text the tab shows
    StorageFieldKind kind;
    std::optional<double> minValue;
    std::optional<double> maxValue;
    bool yesNo() const { return kind == StorageFieldKind::YesNo; }
};
const std::array<StorageFieldInfo, kStorageFieldCount>& storageFields();
const StorageFieldInfo& storageField(StorageField field);
std::optional<StorageField> storageFieldByColumn(std::string_view column);

// Reads an answer from text as typed: a yes/no answer takes "1", "0" or nothing; a number takes a
// decimal comma or point within the field's range; empty text is an empty answer. Throws
// StorageInputError naming the field by its label.
std::optional<double> parseStorageAnswer(StorageField field, std::string_view text);

inline constexpr std::string_view kStorageNote =
    "Obliczenia dokonano bez podziału na rodzaj bydła (uwzględniono sposób wyliczenia dla bydła mlecznego)";
inline constexpr std::string_view kHeightRefused =
    "Wysokość składowania obornika na płycie nie może wynosić 0. Zasugerowano 2m";
inline constexpr double kDefaultHeight = 2.0;

// The stored answers; an empty answer is nullopt.
struct StorageAnswers {
    std::array<std::optional<double>, kStorageFieldCount> values{};
    std::optional<double>& operator[](StorageField f) { return values[static_cast<std::size_t>(f)]; }
    const std::optional<double>& operator[](StorageField f) const { return values[static_cast<std::size_t>(f)]; }
};

// What the calculation takes: the yes/no answers, the areas and shares as whole numbers (halves to
// even, empty as 0) and the height as it is.
struct StorageInputs {
    bool chk1 = false, chk2 = false, chk4 = false, chk5 = false, chk6 = false, chk7 = false, chk9 = false;
    double g2 = 0, g3 = 0, h1 = 0, h3 = 0, u1 = 0, u2 = 0, u3 = 0;
    double height = 0;
};
StorageInputs storageInputs(const StorageAnswers& answers);

// The eighteen results, by the columns of t_plita_obornika.
enum class StorageResult {
    X1_1, X1_2, X1_3, X1_4, X1_5, X1_6, X1_7, X1_8, X1_9, X1_10, X1_11, X1_12, X1_13, X1_14, X1_15,
    X_16, X_17, X_18
};
inline constexpr std::size_t kStorageResultCount = static_cast<std::size_t>(StorageResult::X_18) + 1;
const char* resultColumn(StorageResult result);
// The result in a cell of the result table: row 0 slab, 1 liquid-manure tank, 2 slurry tank;
// column 0 … 4 as kStorageColumnTitles.
StorageResult tableResult(int row, int column);
// The storage-period result 0 … 2 (X_16, X_17, X_18).
StorageResult periodResult(int index);

// The results, each rounded to two decimals; a result that needs a reference value the data lacks
// is empty, with the missing values named.
struct StorageResults {
    std::array<std::optional<double>, kStorageResultCount> values;
    std::array<std::vector<MissingReference>, kStorageResultCount> missing;
    // Per store (slab, liquid-manure tank, slurry tank): some herd row's tank was sized from its own
    // yearly production because its container row gives no coefficient per livestock unit.
    std::array<bool, 3> fromProduction{};

    StorageResults() { values.fill(0.0); }
    const std::optional<double>& operator[](StorageResult r) const { return values[static_cast<std::size_t>(r)]; }
    std::optional<double>& operator[](StorageResult r) { return values[static_cast<std::size_t>(r)]; }
    bool computed(StorageResult r) const { return (*this)[r].has_value(); }
    const std::vector<MissingReference>& missingFor(StorageResult r) const
    {
        return missing[static_cast<std::size_t>(r)];
    }
    // Every missing reference value, each once.
    std::vector<MissingReference> allMissing() const;
    bool sameValues(const StorageResults& other) const { return values == other.values; }
};
// How the tanks were sized when some herd row had no tank coefficient per livestock unit (its own
// yearly production of liquid manure or slurry); empty when the coefficients alone sized them.
std::string storageMethodNote(const StorageResults& results);

// Titles of the result table: rows (slab, liquid-manure tank, slurry tank); columns (X1_1-3,
// X1_4-6, X1_7-9, X1_10-12, X1_13-15); the storage periods (X_16, X_17, X_18).
extern const std::array<const char*, 3> kStorageRowTitles;
extern const std::array<const char*, 5> kStorageColumnTitles;
extern const std::array<const char*, 3> kStoragePeriodTitles;

// A height that is empty or rounds to 0 (or less) cannot size the slab.
bool storageHeightValid(const std::optional<double>& height);

// Recalc_plita without writing: the results for the farm-year's stored herd rows and `inputs`.
// A herd row that feeds a store but lacks a reference value that store needs (its type's DJP
// coefficient, the container row of its group or a coefficient or factor of that row) leaves the
// store's results empty, naming what is missing; a row whose share in the sizing cannot be told
// for that reason leaves the older method's figures empty as well. Never a silent 0.
// Throws std::invalid_argument (kHeightRefused) for a height that rounds to 0 or less.
StorageResults calculateStorage(store::Database& db, app::FarmYear farmYear, const StorageInputs& inputs);

// Recalc_plita: calculates and writes the eighteen results into the farm-year's sizing row
// (created when the farm-year has none); an empty result is stored as NULL.
StorageResults recalcPlita(store::Database& db, app::FarmYear farmYear, const StorageInputs& inputs);

// True when the farm-year has a sizing row whose stored results are those its stored answers and
// the current herd give.
bool storageResultsUpToDate(store::Database& db, app::FarmYear farmYear);

struct StorageSaveOutcome {
    bool refused = false;
    std::string message; // kHeightRefused when refused
    StorageResults results;
};

// The tab "Składowanie nawozów naturalnych" over the farm-year's sizing row: an edit buffer of
// the answers with the tab's rules, and "Zapisz i przelicz".
class StorageSizing {
public:
    // The farm-year's row; where a stored result is empty, the reference values it lacks now are
    // named (missingFor).
    static StorageSizing load(store::Database& db, app::FarmYear farmYear);
    const app::FarmYear& farmYear() const { return farmYear_; }

    // Showing the tab: an empty or 0 height becomes 2 (which starts the row when there is none).
    void show();
    // Assigning an answer; the manure contract share (U1) is copied into the liquid-manure one.
    void set(StorageField field, std::optional<double> value);
    // The same from text as typed (parseStorageAnswer); nothing is assigned when it throws.
    void setText(StorageField field, std::string_view text);
    // The same by column name (chk_1 … U3); an unknown column throws StorageInputError.
    void setText(std::string_view column, std::string_view text);
    const std::optional<double>& get(StorageField field) const { return answers_[field]; }
    const StorageAnswers& answers() const { return answers_; }
    const StorageResults& results() const { return results_; }
    // How the stored results sized the tanks (storageMethodNote); empty by the coefficients alone.
    const std::string& methodNote() const { return methodNote_; }

    bool stored() const { return rowId_.has_value(); } // the farm-year has its row
    bool editing() const { return editing_; }          // answers not yet stored
    // "Zapisz i przelicz" enabled: the results may be out of date.
    bool outOfDate() const { return outOfDate_; }
    // A herd row was stored or the natural fertilizers were generated.
    void markOutOfDate() { outOfDate_ = true; }

    // "Zapisz i przelicz": refuses an empty or 0 height (nothing stored or computed); otherwise
    // stores the edited answers (empty areas and shares become 0), calculates and stores the
    // results, all or nothing, and clears the out-of-date signal.
    StorageSaveOutcome saveAndRecalculate(store::Database& db);

private:
    app::FarmYear farmYear_;
    std::optional<std::int64_t> rowId_;
    StorageAnswers answers_;
    StorageResults results_;
    std::string methodNote_;
    bool editing_ = false;
    bool outOfDate_ = false;
};

} // namespace zentrix::herd
