#pragma once

// Small text helpers of the program's messages and typed values.

#include <optional>
#include <string>
#include <string_view>

namespace zentrix::util {

// The text without the blanks and tabs around it.
inline std::string_view trimmed(std::string_view t)
{
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t'))
        t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t'))
        t.remove_suffix(1);
    return t;
}

// The same, as a string of its own.
inline std::string trimmedCopy(std::string_view t)
{
    return std::string(trimmed(t));
}

// A name or a value as messages quote it: "text".
inline std::string inQuotes(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

// The Polish form of a noun after the count `n`: `one` after 1 ("1 działka"); `few` when the
// last digit is 2, 3 or 4 but the last two are not 12, 13 or 14 ("2 działki", "22 działki");
// `many` otherwise ("0 działek", "5 działek", "12 działek", "111 działek").
inline std::string_view polishPlural(long long n, std::string_view one, std::string_view few, std::string_view many)
{
    const long long a = n < 0 ? -n : n;
    if (a == 1)
        return one;
    const long long units = a % 10, tens = a % 100;
    if (units >= 2 && units <= 4 && !(tens >= 12 && tens <= 14))
        return few;
    return many;
}

// A message about one line of a file read: "wiersz N: what".
inline std::string lineText(int line, std::string_view what)
{
    return "wiersz " + std::to_string(line) + ": " + std::string(what);
}

// The code of the first control character of a text (tab and line feed included, as a value
// typed into one field or read from one cell holds neither), or nothing.
std::optional<unsigned> firstControlCharacter(std::string_view utf8);

// Text typed or imported into one field: tabs become spaces; any other control character is
// refused with "Pole "<label>" zawiera niedozwolony znak sterujący (kod N)." (the returned
// message); nothing when the text is clean (then `text` has had its tabs replaced).
std::optional<std::string> cleanFieldText(std::string& text, std::string_view label);

// Text for a terminal: every control character but tab and line feed removed.
std::string withoutControlCharacters(std::string_view utf8);

} // namespace zentrix::util
