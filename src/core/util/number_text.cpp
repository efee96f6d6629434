#include "util/number_text.h"

#include "util/rounding.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace zentrix::util {

namespace {

// The length of a thousands separator (a space, a no-break or a narrow no-break space in
// UTF-8) at `i`, or 0.
std::size_t groupSeparatorAt(std::string_view t, std::size_t i)
{
    const std::string_view rest = t.substr(i);
    if (rest.starts_with(' '))
        return 1;
    if (rest.starts_with("\xC2\xA0"))
        return 2;
    if (rest.starts_with("\xE2\x80\xAF"))
        return 3;
    return 0;
}

} // namespace

bool parseDecimalText(std::string_view text, std::optional<double>& value)
{
    value.reset();
    std::string_view t = text;
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t'))
        t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t'))
        t.remove_suffix(1);
    if (t.empty())
        return true;

    // Sign, digits, at most one decimal separator (comma or point); nothing else.
    std::string normal;
    std::size_t i = 0;
    if (t[0] == '+' || t[0] == '-') {
        if (t[0] == '-')
            normal += '-';
        ++i;
    }
    bool digits = false;
    bool separator = false;
    int groupDigits = -1; // digits since the last thousands separator; -1 when none was met
    for (; i < t.size(); ++i) {
        const char c = t[i];
        const std::size_t groupLen = separator ? 0 : groupSeparatorAt(t, i);
        if (groupLen > 0) {
            // A thousands separator follows one to three digits, or three after an earlier one.
            if (!digits || (groupDigits >= 0 ? groupDigits != 3 : normal.size() - (normal[0] == '-') > 3))
                return false;
            groupDigits = 0;
            i += groupLen - 1;
            continue;
        }
        if (c >= '0' && c <= '9') {
            digits = true;
            normal += c;
            if (groupDigits >= 0 && !separator)
                ++groupDigits;
        } else if ((c == ',' || c == '.') && !separator) {
            if (groupDigits >= 0 && groupDigits != 3)
                return false;
            separator = true;
            normal += '.';
        } else {
            return false;
        }
    }
    if (!digits || (!separator && groupDigits >= 0 && groupDigits != 3))
        return false;
    double v = 0;
    const auto [end, ec] = std::from_chars(normal.data(), normal.data() + normal.size(), v);
    if (ec != std::errc() || end != normal.data() + normal.size() || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

std::string shortestDecimalText(double value)
{
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    return std::string(buf, res.ptr);
}

std::string polishNumberText(double value)
{
    std::string text = shortestDecimalText(value);
    std::replace(text.begin(), text.end(), '.', ',');
    return text;
}

std::string figureText(double value, int decimals, Grouping grouping)
{
    decimals = std::clamp(decimals, 0, 15);
    if (!std::isfinite(value))
        return shortestDecimalText(value);
    // Halves away from zero, decided on the value as the double holds it (0.125 gives "0,13").
    if (decimals <= 6)
        value = roundDigits(value, decimals);
    // to_chars writes a point and no grouping whatever the process locale (printf would write
    // the locale's decimal separator: a comma under pl_PL, which the grouping below then split).
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));
    bool negative = false;
    if (text.starts_with('-')) {
        negative = text.find_first_of("123456789") != std::string_view::npos; // never "-0,00"
        text.remove_prefix(1);
    }
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    std::string out;
    if (negative)
        out += '-';
    for (std::size_t k = 0; k < whole.size(); ++k) {
        if (grouping == Grouping::Thousands && k > 0 && (whole.size() - k) % 3 == 0)
            out += kGroupSeparator;
        out += whole[k];
    }
    if (point != std::string_view::npos) {
        out += ',';
        out += text.substr(point + 1);
    }
    return out;
}

std::string groupedNumberText(double value, int decimals)
{
    return figureText(value, decimals, Grouping::Thousands);
}

} // namespace zentrix::util
