#include "util/polish_order.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

namespace zentrix::util {
namespace {

// One character's place: the primary weight ignores case, the secondary tells lower from upper.
struct Weight {
    std::uint32_t primary = 0;
    int upper = 0;
};

// Decodes one UTF-8 character at text[i] and advances i; a malformed byte stands for itself.
char32_t nextCodePoint(std::string_view text, std::size_t& i)
{
    const auto lead = static_cast<unsigned char>(text[i]);
    int length = 1;
    char32_t cp = lead;
    if (lead >= 0xF0 && lead < 0xF8) {
        length = 4;
        cp = lead & 0x07;
    } else if (lead >= 0xE0) {
        length = 3;
        cp = lead & 0x0F;
    } else if (lead >= 0xC0) {
        length = 2;
        cp = lead & 0x1F;
    }
    if (length > 1) {
        if (i + static_cast<std::size_t>(length) > text.size()) {
            ++i;
            return lead;
        }
        for (int k = 1; k < length; ++k) {
            const auto cont = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((cont & 0xC0) != 0x80) {
                ++i;
                return lead;
            }
            cp = (cp << 6) | (cont & 0x3F);
        }
    }
    i += static_cast<std::size_t>(length);
    return cp;
}

// The Polish alphabet, lower and upper case of each letter side by side.
struct Letter {
    char32_t lower;
    char32_t upper;
};
constexpr Letter kAlphabet[] = {
    {U'a', U'A'}, {U'ą', U'Ą'}, {U'b', U'B'}, {U'c', U'C'}, {U'ć', U'Ć'}, {U'd', U'D'},
    {U'e', U'E'}, {U'ę', U'Ę'}, {U'f', U'F'}, {U'g', U'G'}, {U'h', U'H'}, {U'i', U'I'},
    {U'j', U'J'}, {U'k', U'K'}, {U'l', U'L'}, {U'ł', U'Ł'}, {U'm', U'M'}, {U'n', U'N'},
    {U'ń', U'Ń'}, {U'o', U'O'}, {U'ó', U'Ó'}, {U'p', U'P'}, {U'q', U'Q'}, {U'r', U'R'},
    {U's', U'S'}, {U'ś', U'Ś'}, {U't', U'T'}, {U'u', U'U'}, {U'v', U'V'}, {U'w', U'W'},
    {U'x', U'X'}, {U'y', U'Y'}, {U'z', U'Z'}, {U'ź', U'Ź'}, {U'ż', U'Ż'},
};

// Bands of primary weights: spaces and punctuation, digits, letters, everything else.
constexpr std::uint32_t kDigitBand = 0x200000;
constexpr std::uint32_t kLetterBand = 0x300000;
constexpr std::uint32_t kOtherBand = 0x400000;

bool isDigit(char32_t cp) { return cp >= U'0' && cp <= U'9'; }

bool isPunctuationOrSpace(char32_t cp)
{
    // ASCII controls, space and punctuation, and the Latin-1 punctuation (no-break space,
    // quotation marks, section sign...) up to the first Latin-1 letter.
    if (cp < 0x80)
        return !isDigit(cp) && !((cp >= U'a' && cp <= U'z') || (cp >= U'A' && cp <= U'Z'));
    return cp >= 0x80 && cp < 0xC0 && cp != 0xAA && cp != 0xB5 && cp != 0xBA;
}

Weight weightOf(char32_t cp)
{
    for (std::uint32_t k = 0; k < std::size(kAlphabet); ++k) {
        if (cp == kAlphabet[k].lower)
            return {kLetterBand + k, 0};
        if (cp == kAlphabet[k].upper)
            return {kLetterBand + k, 1};
    }
    if (isDigit(cp))
        return {kDigitBand + static_cast<std::uint32_t>(cp - U'0'), 0};
    if (isPunctuationOrSpace(cp))
        return {static_cast<std::uint32_t>(cp), 0};
    return {kOtherBand + static_cast<std::uint32_t>(cp), 0};
}

std::vector<Weight> weights(std::string_view text)
{
    std::vector<Weight> out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();)
        out.push_back(weightOf(nextCodePoint(text, i)));
    return out;
}

} // namespace

bool polishLess(std::string_view a, std::string_view b)
{
    const auto wa = weights(a);
    const auto wb = weights(b);
    const std::size_t common = std::min(wa.size(), wb.size());
    for (std::size_t i = 0; i < common; ++i)
        if (wa[i].primary != wb[i].primary)
            return wa[i].primary < wb[i].primary;
    if (wa.size() != wb.size())
        return wa.size() < wb.size();
    for (std::size_t i = 0; i < common; ++i)
        if (wa[i].upper != wb[i].upper)
            return wa[i].upper < wb[i].upper;
    return a < b;
}

} // namespace zentrix::util
