#pragma once

// Numbers as a user types them and as messages and listings write them, independent of the
// process locale (the window runs under a Polish one).

#include <optional>
#include <string>
#include <string_view>

namespace zentrix::util {

// A number as typed: a sign, digits and at most one decimal separator (comma or point),
// surrounding blanks ignored; empty text is an empty value. The whole part may be grouped by
// thousands with a space (also a no-break space) as the program shows it ("1 875,5"); a space
// anywhere else is not a number. False for text that is not a number.
bool parseDecimalText(std::string_view text, std::optional<double>& value);

// A number written as its shortest decimal text of up to 15 significant digits ("3.5", "10").
std::string shortestDecimalText(double value);

// The same with a decimal comma ("3,5"), as the window and the messages show numbers.
std::string polishNumberText(double value);

// Whether a figure's whole part is grouped by thousands.
enum class Grouping { Thousands, None };

// The one formatter of every figure a person reads (grids, dialogs, command-line output,
// printed documents): `decimals` places with a decimal comma, halves away from zero on the
// double as it is held, the whole part grouped by a no-break space from 1000 on unless
// `grouping` is None; never "-0,00". The process locale plays no part.
std::string figureText(double value, int decimals, Grouping grouping = Grouping::Thousands);

// A figure as the program shows and prints it (figureText grouped by thousands): `decimals` places with a decimal comma, the
// double rounded as it is held (2.675 gives "2,67"), the whole part grouped by thousands with a
// no-break space from 1000 on ("1\u00a0875,00", "25\u00a0000,00"); never "-0,00".
std::string groupedNumberText(double value, int decimals = 2);

// The no-break space (UTF-8) that groups thousands in shown figures.
inline constexpr std::string_view kGroupSeparator = "\xC2\xA0";

} // namespace zentrix::util
