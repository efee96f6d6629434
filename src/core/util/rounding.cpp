#include "util/rounding.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace zentrix::util {

double round2(double value)
{
    if (!std::isfinite(value))
        return value;
    // The exact decimal expansion of the double (glibc prints it exactly); the third decimal
    // decides, so a value that only looks like a half (2.675) is rounded as what it is.
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.60f", std::fabs(value));
    std::string s(buf);
    const auto dot = s.find('.');
    std::string kept = s.substr(0, dot + 3); // integer part and two decimals
    const bool up = s[dot + 3] >= '5';
    double magnitude = std::strtod(kept.c_str(), nullptr);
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
        magnitude = std::strtod(text.c_str(), nullptr);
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
