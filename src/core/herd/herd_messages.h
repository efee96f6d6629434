#pragma once

// The user's texts of the herd turnover, shared by the window and the command line, and the
// typed failure of an edit that the rules refuse (its text is the Polish message to show).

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
        UnknownType,      // no such animal type
        MissingType,      // a row cannot be stored without its animal type
        UnknownClient,
        NoCurrentYear,    // the client has no farming year chosen
        UnknownRow,
    };

    HerdError(Kind kind, std::string message) : std::runtime_error(std::move(message)), kind_(kind) {}
    Kind kind() const noexcept { return kind_; }

private:
    Kind kind_;
};

// Builders of the messages (the field is named by its column name).
HerdError unknownFieldError(std::string_view name);
HerdError readOnlyFieldError(std::string_view column);
HerdError notAllowedError(std::string_view column, std::string_view typeName);
HerdError notANumberError(std::string_view column, std::string_view text);
HerdError notAWholeNumberError(std::string_view column, std::string_view text);
HerdError notAFlagError(std::string_view column, std::string_view text);
HerdError emptyNotAllowedError(std::string_view column);
HerdError outOfRangeError(std::string_view column, std::string_view text, std::optional<double> min,
                          std::optional<double> max);
HerdError unknownTypeError(std::int64_t typeId);
HerdError missingTypeError();
HerdError unknownClientError(std::int64_t clientId);
HerdError noCurrentYearError(std::int64_t clientId);
HerdError unknownRowError(std::int64_t rowId);

// A number as the user sees it: shortest decimal text with a decimal comma.
std::string polishNumberText(double value);

} // namespace zentrix::herd
