#pragma once

// Small text helpers of the plan: typed numbers (decimal comma or point) and the Polish
// alphabetical order of the lists shown to the user — both the program's own readers.

#include "util/number_text.h"
#include "util/polish_order.h"

#include <optional>
#include <string_view>

namespace zentrix::plan {

// A typed number: blanks around ignored, an optional sign, digits with at most one decimal
// separator (comma or point). Nothing for empty text; false in `ok` for text that is not a number.
inline std::optional<double> parseTypedNumber(std::string_view text, bool& ok)
{
    std::optional<double> value;
    ok = util::parseDecimalText(text, value);
    return value;
}

using util::polishLess;

} // namespace zentrix::plan
