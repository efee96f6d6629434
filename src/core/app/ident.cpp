#include "app/ident.h"

#include <cctype>
#include <string>

namespace zentrix::app {

namespace {
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}
} // namespace

int correctNumIdent(std::string_view text)
{
    std::string s;
    for (char c : text)
        if (c != ' ')
            s += c;

    if (s.size() > 2 && !isDigit(s[0]) && !isDigit(s[1])) {
        s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
        s[1] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[1])));
        if (s.compare(0, 2, "PL") != 0)
            return 0;
    }
    if (s.find("PL") != std::string::npos)
        s.erase(0, 2);
    if (s.size() != 9)
        return 2;

    int even = 0;
    int odd = 0;
    int evenCount = 0;
    for (int i = 0; i < 8; ++i) {
        // A character that is not a digit cannot make a valid number.
        if (!isDigit(s[static_cast<std::size_t>(i)]))
            return 1;
        const int d = s[static_cast<std::size_t>(i)] - '0';
        if (d % 2 == 0) {
            even += d;
            ++evenCount;
        } else {
            odd += d;
        }
    }
    const int check = (23 * even + 17 * odd + evenCount) % 7;
    return s[8] == static_cast<char>('0' + check) ? 0 : 1;
}

} // namespace zentrix::app
