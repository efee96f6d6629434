#include "plan/plan_messages.h"

#include "herd/herd_rules.h"
#include "util/number_text.h"
#include "util/text.h"

#include <algorithm>
#include <cstdio>

namespace zentrix::plan {

std::string polishNumber(double value)
{
    return util::polishNumberText(value);
}

// Thousands grouped as every shown figure is ("1 875,00").
std::string polishTwoDecimals(double value)
{
    return util::groupedNumberText(value, 2);
}

std::string farmNaturalNitrogenText(double kgPerHa)
{
    return "Średnia dawka N z nawozów naturalnych w gospodarstwie: " + polishTwoDecimals(kgPerHa) +
           " kg N/ha (limit 170)";
}

std::string dateOutsideWindowText(std::string_view start, std::string_view end, bool natural)
{
    return "Wybrana data nie mieści się w okresie od " + std::string(start) + " do " + std::string(end) +
           (natural ? " stosowania nawozów naturalnych" : " stosowania nawozów mineralnych");
}

PlanError unknownFieldError(std::string_view name, std::string_view allowed)
{
    return {PlanError::Kind::UnknownField,
            "Nieznane pole " + util::inQuotes(name) + ". Można zmieniać pola: " + std::string(allowed) + ".",
            std::string(name)};
}

PlanError readOnlyFieldError(std::string_view column, std::string_view label)
{
    return {PlanError::Kind::ReadOnlyField,
            "Pole " + util::inQuotes(label) + " jest obliczane przez program i nie można go zmienić.", std::string(column)};
}

PlanError notANumberError(std::string_view column, std::string_view label, std::string_view text)
{
    return {PlanError::Kind::NotANumber,
            "Nieprawidłowa wartość pola " + util::inQuotes(label) + ": " + util::inQuotes(text) + " nie jest liczbą.",
            std::string(column)};
}

PlanError notAWholeNumberError(std::string_view column, std::string_view label, std::string_view text)
{
    return {PlanError::Kind::NotAWholeNumber,
            "Nieprawidłowa wartość pola " + util::inQuotes(label) + ": " + util::inQuotes(text) + " nie jest liczbą całkowitą.",
            std::string(column)};
}

PlanError negativeError(std::string_view column, std::string_view label, std::string_view text)
{
    return {PlanError::Kind::Negative,
            "Wartość pola " + util::inQuotes(label) + " nie może być ujemna: " + util::inQuotes(text) + ".", std::string(column)};
}

PlanError outOfRangeError(std::string_view column, std::string_view label, std::string_view text, double max)
{
    return {PlanError::Kind::OutOfRange,
            "Wartość pola " + util::inQuotes(label) + " musi mieścić się w zakresie od 0 do " +
                util::polishNumberText(max) + ": " + util::inQuotes(text) + ".",
            std::string(column)};
}

PlanError unknownKeyError(std::string_view column, std::string_view label, std::string_view text)
{
    return {PlanError::Kind::UnknownKey,
            "Wartości " + util::inQuotes(text) + " nie ma na liście pola " + util::inQuotes(label) + ".", std::string(column)};
}

PlanError unknownParcelError(std::int64_t id)
{
    return {PlanError::Kind::UnknownParcel, "Nie ma działki rolnej o numerze " + std::to_string(id) + "."};
}

PlanError unknownApplicationError(std::int64_t id)
{
    return {PlanError::Kind::UnknownApplication, "Nie ma dawki nawozu o numerze " + std::to_string(id) + "."};
}

PlanError unknownFertilizerError(std::int64_t id)
{
    return {PlanError::Kind::UnknownFertilizer, "Nie ma nawozu o numerze " + std::to_string(id) + "."};
}

PlanError unknownClientError(std::int64_t id)
{
    return {PlanError::Kind::UnknownClient, "Nie ma klienta o numerze " + std::to_string(id) + "."};
}

PlanError noCurrentYearError(std::int64_t id)
{
    return {PlanError::Kind::NoCurrentYear,
            "Klient o numerze " + std::to_string(id) + " nie ma wybranego roku gospodarczego."};
}

} // namespace zentrix::plan
