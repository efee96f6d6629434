#pragma once

#include <string_view>

namespace zentrix::util {

// Polish alphabetical order on UTF-8 text, the order every list shown to the user follows:
// a ą b c ć d e ę f g h i j k l ł m n ń o ó p q r s ś t u v w x y z ź ż.
// Letters are compared without regard to case first; spaces and punctuation come before
// digits, digits before letters, and any other character after ż by its code. Texts equal
// that way are ordered lower case before upper case, then byte by byte, so the order is
// strict and stable (two different texts are never equivalent).
bool polishLess(std::string_view a, std::string_view b);

} // namespace zentrix::util
