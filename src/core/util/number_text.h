#pragma once

// Numbers as a user types them and as messages and listings write them, independent of the
// process locale (the window runs under a Polish one).

#include <optional>
#include <string>
#include <string_view>

namespace zentrix::util {

// A number as typed: a sign, digits and at most one decimal separator (comma or point),
// surrounding blanks ignored; empty text is an empty value. False for text that is not a number.
bool parseDecimalText(std::string_view text, std::optional<double>& value);

// A number written as its shortest decimal text of up to 15 significant digits ("3.5", "10").
std::string shortestDecimalText(double value);

// The same with a decimal comma ("3,5"), as the window and the messages show numbers.
std::string polishNumberText(double value);

} // namespace zentrix::util
