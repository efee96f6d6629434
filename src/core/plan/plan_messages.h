#pragma once

// The user's texts of the fertilization plan and register, shared by the window and the command
// line, and the typed failure of an edit or a command that the plan's rules refuse (its text is
// the Polish message to show; fields are named by their Polish label).

#include "util/field_error.h"
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zentrix::plan {

// ---- Parcels --------------------------------------------------------------------------------

inline constexpr std::string_view kAreaTooLargeText =
    "Powierzchnia, na której zastosowano nawóz nie może być większa powierzchnia samej działki!!!";
inline constexpr std::string_view kDeleteParcelQuestion = "Czy na pewno chcesz usunąć bieżący wpis?";
inline constexpr std::string_view kDeleteAllParcelsQuestion = "Czy na pewno chcesz usunąć wszystkie wpisy?";
inline constexpr std::string_view kCopyPreviousYearQuestion = "Załadować dane z poprzedniego roku?";
inline constexpr std::string_view kCopyPreviousYearRefusedText =
    "Ładowanie nie jest możliwe. W bieżącym roku sprawozdawczym są już wpisy.";
// The group of the sowing summary whose parcels have no crop.
inline constexpr std::string_view kUnplacedCropText = "Nie rozmieszczone";
// Shown for a value that could not be computed because a reference value is missing.
inline constexpr std::string_view kNoDataText = "brak danych";

// ---- Register -------------------------------------------------------------------------------

inline constexpr std::string_view kRecalculateRegisterQuestion = "Czy naprawdę chcesz przeliczyć rejestr nawożenia?";
inline constexpr std::string_view kNaturalChangedQuestion = "Zmieniono nawóz. Czy chcesz przeliczyć Rejestr nawożenia?";
inline constexpr std::string_view kParcelNotReadyText =
    "Uwaga! Pola nie wypełnione \"Zasiew z listy rozporządzenia\" i \"Planowany plon rośliny\"";
inline constexpr std::string_view kDeleteApplicationQuestion = "Czy na pewno chcesz usunąć informacje?";

// ---- Farm fertilizers -----------------------------------------------------------------------

inline constexpr std::string_view kAddToCatalogueQuestion =
    "Takiego nawozu nie ma w bazie nawozów mineralnych. Czy chcesz dodać go do katalogu?";
inline constexpr std::string_view kDeleteFertilizerQuestion = "Czy na pewno chcesz usunąć informacje?";
inline constexpr std::string_view kFertilizerInUseText =
    "Usuwanie jest zabronione, ponieważ część tego nawozu jest rozprowadzana!";

// The farm-level nitrogen line under the register grid, e.g.
// "Średnia dawka N z nawozów naturalnych w gospodarstwie: 82,35 kg N/ha (limit 170)".
std::string farmNaturalNitrogenText(double kgPerHa);

// The refusal of an application date outside its term's window; `natural` picks the ending
// (" stosowania nawozów naturalnych" or " stosowania nawozów mineralnych"); dates "dd.mm.yyyy".
std::string dateOutsideWindowText(std::string_view start, std::string_view end, bool natural);

// A refusal of the plan's rules.
enum class PlanErrorKind {
    UnknownField,     // no such column (or not one a user edits)
    ReadOnlyField,    // computed by the recalculation or written only by an import
    NotANumber,
    NotAWholeNumber,
    Negative,         // an area, yield or dose below 0
    OutOfRange,       // a value no farm can have (an area, yield, dose or content above its bound)
    UnknownKey,       // a choice that is not in its list
    RequiredMissing,  // one of the twelve required values of a parcel is empty
    AreaTooLarge,     // kAreaTooLargeText
    ParcelNotReady,   // kParcelNotReadyText
    DateOutsideWindow,
    BadDate,
    UnknownParcel,
    UnknownApplication,
    UnknownFertilizer,
    FertilizerInUse,  // kFertilizerInUseText
    UnknownClient,
    NoCurrentYear,
    Refused,          // another refusal with its own text
};

class PlanError : public util::FieldError<PlanErrorKind> {
public:
    PlanError(Kind kind, std::string message, std::string column = {})
        : FieldError(kind, std::move(column), std::move(message))
    {
    }
};

// Builders of the messages; `label` is the field's Polish label.
PlanError unknownFieldError(std::string_view name, std::string_view allowed);
PlanError readOnlyFieldError(std::string_view column, std::string_view label);
PlanError notANumberError(std::string_view column, std::string_view label, std::string_view text);
PlanError notAWholeNumberError(std::string_view column, std::string_view label, std::string_view text);
PlanError negativeError(std::string_view column, std::string_view label, std::string_view text);
// "Wartość pola „…” musi mieścić się w zakresie od 0 do 10 000: „…”."
PlanError outOfRangeError(std::string_view column, std::string_view label, std::string_view text, double max);
PlanError unknownKeyError(std::string_view column, std::string_view label, std::string_view text);
PlanError unknownParcelError(std::int64_t id);
PlanError unknownApplicationError(std::int64_t id);
PlanError unknownFertilizerError(std::int64_t id);
PlanError unknownClientError(std::int64_t id);
PlanError noCurrentYearError(std::int64_t id);

// A number as the user sees it: shortest decimal text with a decimal comma.
std::string polishNumber(double value);
// A number with two decimals and a decimal comma ("#0.#0").
std::string polishTwoDecimals(double value);

} // namespace zentrix::plan
