#include "herd/herd_messages.h"

#include "herd/herd_fields.h"
#include "herd/herd_rules.h"

#include <algorithm>

namespace zentrix::herd {

namespace {

std::string quoted(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

std::string fieldList()
{
    std::string out;
    for (auto name : editableFieldNames()) {
        if (!out.empty())
            out += ", ";
        out += name;
    }
    return out;
}

} // namespace

std::string polishNumberText(double value)
{
    std::string text = shortestDecimalText(value);
    std::replace(text.begin(), text.end(), '.', ',');
    return text;
}

HerdError unknownFieldError(std::string_view name)
{
    return {HerdError::Kind::UnknownField,
            "Nieznane pole " + quoted(name) + ". Można zmieniać pola: " + fieldList() +
                " (stan_na_kon tylko przy przetwarzaniu obrotu stada w uproszczonej formie)."};
}

HerdError readOnlyFieldError(std::string_view column)
{
    return {HerdError::Kind::ReadOnlyField,
            "Pole " + quoted(column) + " jest obliczane przez program i nie można go zmienić."};
}

HerdError notAllowedError(std::string_view column, std::string_view typeName)
{
    return {HerdError::Kind::NotAllowed,
            "Pole " + quoted(column) + " nie jest dostępne dla rodzaju zwierząt " + quoted(typeName) + "."};
}

HerdError notANumberError(std::string_view column, std::string_view text)
{
    return {HerdError::Kind::NotANumber,
            "Nieprawidłowa wartość pola " + quoted(column) + ": " + quoted(text) + " nie jest liczbą."};
}

HerdError notAWholeNumberError(std::string_view column, std::string_view text)
{
    return {HerdError::Kind::NotAWholeNumber,
            "Nieprawidłowa wartość pola " + quoted(column) + ": " + quoted(text) + " nie jest liczbą całkowitą."};
}

HerdError notAFlagError(std::string_view column, std::string_view text)
{
    return {HerdError::Kind::NotAFlag,
            "Nieprawidłowa wartość pola " + quoted(column) + ": " + quoted(text) + ". Dozwolone wartości: 0 lub 1."};
}

HerdError emptyNotAllowedError(std::string_view column)
{
    return {HerdError::Kind::EmptyNotAllowed, "Pole " + quoted(column) + " nie może być puste."};
}

HerdError outOfRangeError(std::string_view column, std::string_view text, std::optional<double> min,
                          std::optional<double> max)
{
    std::string range;
    if (min && max)
        range = "od " + polishNumberText(*min) + " do " + polishNumberText(*max);
    else if (max)
        range = "największa dopuszczalna wartość: " + polishNumberText(*max);
    else if (min)
        range = "najmniejsza dopuszczalna wartość: " + polishNumberText(*min);
    return {HerdError::Kind::OutOfRange,
            "Wartość " + quoted(text) + " pola " + quoted(column) + " jest poza zakresem (" + range + ")."};
}

HerdError unknownTypeError(std::int64_t typeId)
{
    return {HerdError::Kind::UnknownType, "Nie ma rodzaju zwierząt o numerze " + std::to_string(typeId) + "."};
}

HerdError missingTypeError()
{
    return {HerdError::Kind::MissingType, "Nie wybrano rodzaju zwierząt; wiersza obrotu stada nie zapisano."};
}

HerdError unknownClientError(std::int64_t clientId)
{
    return {HerdError::Kind::UnknownClient, "Nie ma klienta o numerze " + std::to_string(clientId) + "."};
}

HerdError noCurrentYearError(std::int64_t clientId)
{
    return {HerdError::Kind::NoCurrentYear,
            "Klient o numerze " + std::to_string(clientId) + " nie ma wybranego roku gospodarczego."};
}

HerdError unknownRowError(std::int64_t rowId)
{
    return {HerdError::Kind::UnknownRow, "Nie ma wiersza obrotu stada o numerze " + std::to_string(rowId) + "."};
}

} // namespace zentrix::herd
