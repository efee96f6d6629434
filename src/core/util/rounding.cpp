#include "util/rounding.h"

#include <charconv>
#include <cmath>
#include <string>

namespace zentrix::util {

double round2(double value)
{
    if (!std::isfinite(value))
        return value;
    // The exact decimal expansion of the double (to_chars writes it exactly, whatever the
    // process locale); the third decimal decides, so a value that only looks like a half
    // (2.675) is rounded as what it is.
    char buf[512];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed, 60);
    std::string s(buf, res.ptr);
    const auto dot = s.find('.');
    std::string kept = s.substr(0, dot + 3); // integer part and two decimals
    const bool up = s[dot + 3] >= '5';
    auto parse = [](const std::string& text) {
        double d = 0.0;
        std::from_chars(text.data(), text.data() + text.size(), d);
        return d;
    };
    double magnitude = parse(kept);
    if (up) {
        // Add one hundredth in decimal, not in binary.
        std::string digits = kept.substr(0, dot) + kept.substr(dot + 1);
        int i = static_cast<int>(digits.size()) - 1;
        while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9') {
            digits[static_cast<std::size_t>(i)] = '0';
            --i;
        }
        if (i < 0)
            digits.insert(digits.begin(), '1');
        else
            ++digits[static_cast<std::size_t>(i)];
        std::string text = digits.substr(0, digits.size() - 2) + "." + digits.substr(digits.size() - 2);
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
