#pragma once

// Small text helpers of the plan: typed numbers (decimal comma or point) and the Polish
// alphabetical order of the lists shown to the user.

#include <optional>
#include <string>
#include <string_view>

namespace zentrix::plan {

// A typed number: blanks around ignored, an optional sign, digits with at most one decimal
// separator (comma or point). Nothing for empty text; false in `ok` for text that is not a number.
std::optional<double> parseTypedNumber(std::string_view text, bool& ok);

// Polish alphabetical order (ą after a, ł after l, ...; letter case ignored, then as bytes).
bool polishLess(std::string_view a, std::string_view b);

} // namespace zentrix::plan
