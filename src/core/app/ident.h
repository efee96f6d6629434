#pragma once

#include <string_view>

namespace zentrix::app {

// The farm identification number check, on the text as typed: 0 accepted, 1 wrong check digit,
// 2 wrong length. Numbers beginning with two letters other than "PL" are accepted unchecked.
int correctNumIdent(std::string_view text);

} // namespace zentrix::app
