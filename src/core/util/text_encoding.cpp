#include "util/text_encoding.h"

#include <iconv.h>

#include <cerrno>
#include <vector>

namespace zentrix::util {

namespace {

// Converts with the C library's iconv; throws EncodingError on a byte sequence it cannot convert.
std::string convert(std::string_view bytes, const char* from, const char* to)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw EncodingError(std::string("Brak konwersji znaków z ") + from + " do " + to + ".");
    std::string out;
    std::vector<char> buffer(64 * 1024);
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    bool failed = false;
    while (inLeft > 0 && !failed) {
        char* dst = buffer.data();
        std::size_t dstLeft = buffer.size();
        const std::size_t rc = iconv(cd, &in, &inLeft, &dst, &dstLeft);
        out.append(buffer.data(), buffer.size() - dstLeft);
        if (rc == static_cast<std::size_t>(-1) && errno != E2BIG)
            failed = true;
    }
    iconv_close(cd);
    if (failed)
        throw EncodingError(std::string("Tekstu nie można odczytać jako ") + from + " (bajt " +
                            std::to_string(bytes.size() - inLeft + 1) + ").");
    return out;
}

bool startsWith(std::string_view bytes, std::string_view prefix)
{
    return bytes.substr(0, prefix.size()) == prefix;
}

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LEBom = "\xFF\xFE";
constexpr std::string_view kUtf16BEBom = "\xFE\xFF";

// The offset of the first byte that does not start a valid UTF-8 sequence, or npos.
std::size_t invalidUtf8At(std::string_view s)
{
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len = 0;
        unsigned char lo = 0x80, hi = 0xBF; // bounds of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0)
                lo = 0xA0; // no overlong forms
            if (c == 0xED)
                hi = 0x9F; // no surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0)
                lo = 0x90;
            if (c == 0xF4)
                hi = 0x8F;
        } else {
            return i;
        }
        if (i + len > n)
            return i;
        if (p[i + 1] < lo || p[i + 1] > hi)
            return i;
        for (std::size_t k = 2; k < len; ++k)
            if ((p[i + k] & 0xC0) != 0x80)
                return i;
        i += len;
    }
    return std::string_view::npos;
}

} // namespace

bool isValidUtf8(std::string_view s)
{
    return invalidUtf8At(s) == std::string_view::npos;
}

TextEncoding detectEncoding(std::string_view bytes)
{
    if (startsWith(bytes, kUtf8Bom))
        return TextEncoding::Utf8Bom;
    if (startsWith(bytes, kUtf16LEBom))
        return TextEncoding::Utf16LE;
    if (startsWith(bytes, kUtf16BEBom))
        return TextEncoding::Utf16BE;
    return isValidUtf8(bytes) ? TextEncoding::Utf8 : TextEncoding::Windows1250;
}

std::string decodeText(std::string_view bytes)
{
    switch (detectEncoding(bytes)) {
    case TextEncoding::Utf8Bom: {
        // The mark promises UTF-8: bytes that are not are refused, never passed on.
        const auto text = bytes.substr(kUtf8Bom.size());
        if (const auto at = invalidUtf8At(text); at != std::string_view::npos)
            throw EncodingError("Tekstu nie można odczytać jako UTF-8 (bajt " + std::to_string(kUtf8Bom.size() + at + 1) +
                                ").");
        return std::string(text);
    }
    case TextEncoding::Utf16LE:
        return convert(bytes.substr(kUtf16LEBom.size()), "UTF-16LE", "UTF-8");
    case TextEncoding::Utf16BE:
        return convert(bytes.substr(kUtf16BEBom.size()), "UTF-16BE", "UTF-8");
    case TextEncoding::Utf8:
        return std::string(bytes);
    case TextEncoding::Windows1250:
        return fromWindows1250(bytes);
    }
    return std::string(bytes);
}

std::string fromWindows1250(std::string_view bytes)
{
    return convert(bytes, "WINDOWS-1250", "UTF-8");
}

std::string toWindows1250(std::string_view utf8)
{
    return convert(utf8, "UTF-8", "WINDOWS-1250");
}

} // namespace zentrix::util
