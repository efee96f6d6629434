#include "util/rounding.h"

#include <charconv>
#include <cmath>
#include <string>

namespace zentrix::util {

double round2(double value)
{
    return roundDigits(value, 2);
}

double roundDigits(double value, int digits)
{
    if (!std::isfinite(value))
        return value;
    // The exact decimal expansion of the double (to_chars writes it exactly, whatever the
    // process locale); the first decimal dropped decides, so a value that only looks like a half
    // (2.675) is rounded as what it is.
    char buf[512];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed, 60);
    std::string s(buf, res.ptr);
    const auto dot = s.find('.');
    const auto d = static_cast<std::size_t>(digits < 0 ? 0 : (digits > 6 ? 6 : digits));
    std::string kept = d == 0 ? s.substr(0, dot) : s.substr(0, dot + 1 + d); // integer part and the decimals kept
    const bool up = s[dot + 1 + d] >= '5';
    auto parse = [](const std::string& text) {
        double out = 0.0;
        std::from_chars(text.data(), text.data() + text.size(), out);
        return out;
    };
    double magnitude = parse(kept);
    if (up) {
        // Add one unit of the last kept decimal in decimal, not in binary.
        std::string units = d == 0 ? kept : kept.substr(0, dot) + kept.substr(dot + 1);
        int i = static_cast<int>(units.size()) - 1;
        while (i >= 0 && units[static_cast<std::size_t>(i)] == '9') {
            units[static_cast<std::size_t>(i)] = '0';
            --i;
        }
        if (i < 0)
            units.insert(units.begin(), '1');
        else
            ++units[static_cast<std::size_t>(i)];
        std::string text = d == 0 ? units : units.substr(0, units.size() - d) + "." + units.substr(units.size() - d);
        magnitude = parse(text);
    }
    if (magnitude == 0.0)
        return 0.0;
    return value < 0 ? -magnitude : magnitude;
}

double round2Nudged(double value)
{
    return round2(value + 0.001);
}

double roundHalfEven(double value)
{
    return std::nearbyint(value);
}

} // namespace zentrix::util
