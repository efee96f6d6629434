#include "plan/plan_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <vector>

namespace zentrix::plan {

std::optional<double> parseTypedNumber(std::string_view text, bool& ok)
{
    ok = true;
    std::string_view t = text;
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t'))
        t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t'))
        t.remove_suffix(1);
    if (t.empty())
        return std::nullopt;
    std::string normal;
    std::size_t i = 0;
    if (t[0] == '+' || t[0] == '-') {
        if (t[0] == '-')
            normal += '-';
        ++i;
    }
    bool digits = false, separator = false;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        if (c >= '0' && c <= '9') {
            digits = true;
            normal += c;
        } else if ((c == ',' || c == '.') && !separator) {
            separator = true;
            normal += '.';
        } else {
            ok = false;
            return std::nullopt;
        }
    }
    double value = 0;
    const auto [end, ec] = std::from_chars(normal.data(), normal.data() + normal.size(), value);
    if (!digits || ec != std::errc() || end != normal.data() + normal.size() || !std::isfinite(value)) {
        ok = false;
        return std::nullopt;
    }
    return value;
}

namespace {

std::vector<char32_t> decode(std::string_view s)
{
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        char32_t cp = c;
        std::size_t n = 1;
        if (c >= 0xF0 && i + 3 < s.size() + 0) {
            cp = ((c & 0x07u) << 18) | ((static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 12) |
                 ((static_cast<unsigned char>(s[i + 2]) & 0x3Fu) << 6) | (static_cast<unsigned char>(s[i + 3]) & 0x3Fu);
            n = 4;
        } else if (c >= 0xE0 && i + 2 < s.size()) {
            cp = ((c & 0x0Fu) << 12) | ((static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 6) |
                 (static_cast<unsigned char>(s[i + 2]) & 0x3Fu);
            n = 3;
        } else if (c >= 0xC0 && i + 1 < s.size()) {
            cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu);
            n = 2;
        }
        out.push_back(cp);
        i += n;
    }
    return out;
}

// The primary weight of a character: digits, then the Polish alphabet, then everything else by
// code point.
std::uint32_t weight(char32_t c)
{
    static constexpr char32_t kLower[] = U"aąbcćdeęfghijklłmnńoópqrsśtuvwxyzźż";
    static constexpr char32_t kUpper[] = U"AĄBCĆDEĘFGHIJKLŁMNŃOÓPQRSŚTUVWXYZŹŻ";
    if (c >= U'0' && c <= U'9')
        return 0x100 + static_cast<std::uint32_t>(c - U'0');
    for (std::uint32_t i = 0; kLower[i]; ++i)
        if (kLower[i] == c || kUpper[i] == c)
            return 0x200 + i;
    if (c < 0x80)
        return static_cast<std::uint32_t>(c); // blanks and punctuation first
    return 0x1000 + static_cast<std::uint32_t>(c);
}

} // namespace

bool polishLess(std::string_view a, std::string_view b)
{
    const auto x = decode(a), y = decode(b);
    const std::size_t n = std::min(x.size(), y.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto wx = weight(x[i]), wy = weight(y[i]);
        if (wx != wy)
            return wx < wy;
    }
    if (x.size() != y.size())
        return x.size() < y.size();
    return a < b;
}

} // namespace zentrix::plan
