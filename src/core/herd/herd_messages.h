#pragma once

// The user's texts of the herd turnover, shared by the window and the command line, and the
// typed failure of an edit that the rules refuse (its text is the Polish message to show).

#include "herd/herd_fields.h"
#include "util/number_text.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zentrix::herd {

// Yes/No question before deleting a herd row.
inline constexpr std::string_view kDeleteHerdRowQuestion = "Czy na pewno chcesz usunąć informacje?";
// Yes/No question before copying the herd of the previous farming year.
inline constexpr std::string_view kCopyPreviousYearQuestion = "Załadować dane z poprzedniego roku??";
// The copy is refused because the current farming year already has herd rows.
inline constexpr std::string_view kCopyPreviousYearRefusedText =
    "Ładowanie nie jest możliwe. W bieżącym roku sprawozdawczym są już wpisy.";

// Shown where a figure cannot be computed because the animal type lacks a coefficient.
inline constexpr std::string_view kMissingValueText = "brak danych";
// Yes/No question after a coefficient of the catalogue changed: recompute the farm-year's herd.
inline constexpr std::string_view kRecalculateHerdQuestion = "Przeliczyć obrót stada?";

class HerdError : public std::runtime_error {
public:
    enum class Kind {
        UnknownField,     // no such column
        ReadOnlyField,    // computed by the rules
        NotAllowed,       // a housing system or concentration flag the row's type does not allow
        NotANumber,
        NotAWholeNumber,
        NotAFlag,         // a flag takes 0 or 1
        EmptyNotAllowed,
        OutOfRange,
        Negative,         // a count, head or months below 0
        UnknownType,      // no such animal type
        MissingType,      // a row cannot be stored without its animal type
        UnknownClient,
        NoCurrentYear,    // the client has no farming year chosen
        UnknownRow,
    };

    // `message` names a field by its Polish label (the window's text); `commandLineMessage` adds
    // the column name after the label. Without a field both are the same.
    HerdError(Kind kind, std::string message, std::optional<HerdField> field = std::nullopt,
              std::string commandLineMessage = {})
        : std::runtime_error(message), kind_(kind), field_(field),
          commandLine_(commandLineMessage.empty() ? std::move(message) : std::move(commandLineMessage))
    {
    }
    Kind kind() const noexcept { return kind_; }
    // The field the message is about, if any.
    std::optional<HerdField> field() const noexcept { return field_; }
    const std::string& commandLineMessage() const noexcept { return commandLine_; }

private:
    Kind kind_;
    std::optional<HerdField> field_;
    std::string commandLine_;
};

// Builders of the messages about a field.
HerdError unknownFieldError(std::string_view name);
HerdError readOnlyFieldError(HerdField field);
HerdError notAllowedError(HerdField field, std::string_view typeName);
HerdError notANumberError(HerdField field, std::string_view text);
HerdError notAWholeNumberError(HerdField field, std::string_view text);
HerdError notAFlagError(HerdField field, std::string_view text);
HerdError emptyNotAllowedError(HerdField field);
HerdError negativeError(HerdField field, std::string_view text);
HerdError outOfRangeError(HerdField field, std::string_view text, std::optional<double> min,
                          std::optional<double> max);
HerdError unknownTypeError(std::int64_t typeId);
HerdError missingTypeError();
HerdError unknownClientError(std::int64_t clientId);
HerdError noCurrentYearError(std::int64_t clientId);
HerdError unknownRowError(std::int64_t rowId);

// A number as the user sees it: shortest decimal text with a decimal comma.
using util::polishNumberText;

} // namespace zentrix::herd
