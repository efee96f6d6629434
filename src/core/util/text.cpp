#include "util/text.h"

namespace zentrix::util {

namespace {

// The length of the control character at `i`, or 0: one byte for C0 and DEL, two for C1
// (U+0080–U+009F, written C2 80–C2 9F).
std::size_t controlAt(std::string_view t, std::size_t i)
{
    const auto c = static_cast<unsigned char>(t[i]);
    if (c < 0x20 || c == 0x7F)
        return 1;
    if (c == 0xC2 && i + 1 < t.size()) {
        const auto d = static_cast<unsigned char>(t[i + 1]);
        if (d >= 0x80 && d <= 0x9F)
            return 2;
    }
    return 0;
}

} // namespace

std::optional<unsigned> firstControlCharacter(std::string_view utf8)
{
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const std::size_t n = controlAt(utf8, i);
        if (n == 1)
            return static_cast<unsigned char>(utf8[i]);
        if (n == 2)
            return static_cast<unsigned char>(utf8[i + 1]);
    }
    return std::nullopt;
}

std::optional<std::string> cleanFieldText(std::string& text, std::string_view label)
{
    for (char& c : text)
        if (c == '\t')
            c = ' ';
    if (const auto code = firstControlCharacter(text))
        return "Pole " + inQuotes(label) + " zawiera niedozwolony znak sterujący (kod " + std::to_string(*code) + ").";
    return std::nullopt;
}

std::string withoutControlCharacters(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c == '\t' || c == '\n') {
            out += static_cast<char>(c);
            continue;
        }
        const std::size_t n = controlAt(utf8, i);
        if (n == 0)
            out += static_cast<char>(c);
        else
            i += n - 1;
    }
    return out;
}

} // namespace zentrix::util
