#include "util/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace zentrix::util {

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
    for (; i < t.size(); ++i) {
        const char c = t[i];
        if (c >= '0' && c <= '9') {
            digits = true;
            normal += c;
        } else if ((c == ',' || c == '.') && !separator) {
            separator = true;
            normal += '.';
        } else {
            return false;
        }
    }
    if (!digits)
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

} // namespace zentrix::util
