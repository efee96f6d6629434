/*
 * Builds the HerdError values that the herd turnover code throws, each with its Kind and a Polish
 * message. Messages about a field go through aboutField, which builds the text twice: once with
 * the field's quoted title for the window, and once with the column name added in parentheses for
 * the command line. It also records the field. Messages without a field (unknown field, type,
 * client or row, and no current year) pass one text, and the HerdError constructor reuses that
 * text for the command line.
 */
#include "herd/herd_messages.h"

#include "herd/herd_fields.h"
#include "herd/herd_rules.h"
#include "util/text.h"

#include <algorithm>

namespace zentrix::herd {

namespace {

// Joins the editable field names with ", " and puts no separator before the first name. An empty
// name list gives an empty string, so the message lists nothing after its colon.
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


// The message lists every field the user may enter, so a mistyped name shows the valid choices. It
// carries no field because the given name matched none.
HerdError unknownFieldError(std::string_view name)
{
    return {HerdError::Kind::UnknownField,
            "Nieznane pole " + util::inQuotes(name) + ". Można wpisywać pola: " + fieldList() + "."};
}

namespace {

// A message about a field: `build` gets the field's name as the window shows it and as the
// command line shows it.
template <typename Build>
HerdError aboutField(HerdError::Kind kind, HerdField field, Build&& build)
{
    const std::string title = util::inQuotes(fieldTitle(field));
    // build is called twice with different names, so its text must depend only on the name it
    // gets. For a field with column c, the window text names the quoted title, and the
    // command-line text names the quoted title followed by " (c)".
    return {kind, build(title), field, build(title + " (" + std::string(columnName(field)) + ")")};
}

} // namespace

HerdError readOnlyFieldError(HerdField field)
{
    return aboutField(HerdError::Kind::ReadOnlyField, field, [](const std::string& name) {
        return "Pole " + name + " jest obliczane przez program i nie można go zmienić.";
    });
}

HerdError notAllowedError(HerdField field, std::string_view typeName)
{
    return aboutField(HerdError::Kind::NotAllowed, field, [&](const std::string& name) {
        // An empty type name means the row has no animal type chosen yet, so the text says so
        // instead of quoting an empty name.
        if (typeName.empty())
            return "Pole " + name + " nie jest dostępne: nie wybrano rodzaju zwierząt.";
        return "Pole " + name + " nie jest dostępne dla rodzaju zwierząt " + util::inQuotes(typeName) + ".";
    });
}

HerdError notANumberError(HerdField field, std::string_view text)
{
    return aboutField(HerdError::Kind::NotANumber, field, [&](const std::string& name) {
        return "Nieprawidłowa wartość pola " + name + ": " + util::inQuotes(text) + " nie jest liczbą.";
    });
}

HerdError notAWholeNumberError(HerdField field, std::string_view text)
{
    return aboutField(HerdError::Kind::NotAWholeNumber, field, [&](const std::string& name) {
        return "Nieprawidłowa wartość pola " + name + ": " + util::inQuotes(text) + " nie jest liczbą całkowitą.";
    });
}

HerdError notAFlagError(HerdField field, std::string_view text)
{
    return aboutField(HerdError::Kind::NotAFlag, field, [&](const std::string& name) {
        return "Nieprawidłowa wartość pola " + name + ": " + util::inQuotes(text) + ". Dozwolone wartości: 0 lub 1.";
    });
}

HerdError emptyNotAllowedError(HerdField field)
{
    return aboutField(HerdError::Kind::EmptyNotAllowed, field,
                      [](const std::string& name) { return "Pole " + name + " nie może być puste."; });
}

HerdError negativeError(HerdField field, std::string_view text)
{
    return aboutField(HerdError::Kind::Negative, field, [&](const std::string& name) {
        return "Wartość pola " + name + " nie może być ujemna: " + util::inQuotes(text) + ".";
    });
}

HerdError outOfRangeError(HerdField field, std::string_view text, std::optional<double> min,
                          std::optional<double> max)
{
    std::string range;
    // With both bounds the range reads "from min to max" (min 0, max 12 gives "od 0 do 12"). With
    // only one bound, the text names it as the largest or smallest allowed value. With neither
    // bound, the range stays empty and the parentheses are empty.
    if (min && max)
        range = "od " + polishNumberText(*min) + " do " + polishNumberText(*max);
    else if (max)
        range = "największa dopuszczalna wartość: " + polishNumberText(*max);
    else if (min)
        range = "najmniejsza dopuszczalna wartość: " + polishNumberText(*min);
    return aboutField(HerdError::Kind::OutOfRange, field, [&](const std::string& name) {
        return "Wartość " + util::inQuotes(text) + " pola " + name + " jest poza zakresem (" + range + ").";
    });
}

HerdError unknownTypeError(std::int64_t typeId)
{
    // Used when an animal type id does not resolve to a loaded type.
    return {HerdError::Kind::UnknownType, "Nie ma rodzaju zwierząt o numerze " + std::to_string(typeId) + "."};
}

HerdError missingTypeError()
{
    // Raised when a row is stored without its animal type.
    return {HerdError::Kind::MissingType, "Nie wybrano rodzaju zwierząt; wiersza obrotu stada nie zapisano."};
}

HerdError unknownClientError(std::int64_t clientId)
{
    // Raised when the client row cannot be read.
    return {HerdError::Kind::UnknownClient, "Nie ma klienta o numerze " + std::to_string(clientId) + "."};
}

HerdError noCurrentYearError(std::int64_t clientId)
{
    // The client exists but has no farming year to work in.
    return {HerdError::Kind::NoCurrentYear,
            "Klient o numerze " + std::to_string(clientId) + " nie ma wybranego roku gospodarczego."};
}

HerdError unknownRowError(std::int64_t rowId)
{
    // Raised when a row id is not found, or an update touched no row.
    return {HerdError::Kind::UnknownRow, "Nie ma wiersza obrotu stada o numerze " + std::to_string(rowId) + "."};
}

} // namespace zentrix::herd
