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

std::size_t byteOrderMarkSize(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8Bom:
        return kUtf8Bom.size();
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE:
        return 2;
    default:
        return 0;
    }
}

void Utf8Validator::feed(std::string_view bytes)
{
    if (!valid_)
        return;
    std::string joined;
    if (!carry_.empty()) {
        joined = carry_;
        joined.append(bytes);
        bytes = joined;
        carry_.clear();
    }
    // Keep back a character that may continue in the next piece: a lead byte in the last three
    // bytes whose sequence is longer than what is left.
    std::size_t cut = bytes.size();
    for (std::size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
        const auto c = static_cast<unsigned char>(bytes[bytes.size() - back]);
        if ((c & 0xC0) == 0x80)
            continue; // a continuation byte: look further back
        const std::size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        if (len > back)
            cut = bytes.size() - back;
        break;
    }
    if (!isValidUtf8(bytes.substr(0, cut)))
        valid_ = false;
    else
        carry_.assign(bytes.substr(cut));
}

bool Utf8Validator::finish()
{
    if (!carry_.empty())
        valid_ = false;
    carry_.clear();
    return valid_;
}

StreamDecoder::StreamDecoder(TextEncoding encoding) : encoding_(encoding)
{
    const char* from = encoding == TextEncoding::Utf16LE   ? "UTF-16LE"
                       : encoding == TextEncoding::Utf16BE ? "UTF-16BE"
                       : encoding == TextEncoding::Windows1250 ? "WINDOWS-1250"
                                                               : nullptr;
    if (!from)
        return;
    iconv_t cd = iconv_open("UTF-8", from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw EncodingError(std::string("Brak konwersji znaków z ") + from + " do UTF-8.");
    cd_ = cd;
}

StreamDecoder::~StreamDecoder()
{
    if (cd_)
        iconv_close(static_cast<iconv_t>(cd_));
}

void StreamDecoder::decode(std::string_view bytes, std::string& out)
{
    if (!cd_) {
        out.append(bytes);
        offset_ += bytes.size();
        return;
    }
    std::string input = carry_;
    input.append(bytes);
    carry_.clear();
    char* in = input.data();
    std::size_t inLeft = input.size();
    char buffer[16 * 1024];
    while (inLeft > 0) {
        char* dst = buffer;
        std::size_t dstLeft = sizeof buffer;
        const std::size_t rc = iconv(static_cast<iconv_t>(cd_), &in, &inLeft, &dst, &dstLeft);
        out.append(buffer, sizeof buffer - dstLeft);
        if (rc != static_cast<std::size_t>(-1))
            continue;
        if (errno == E2BIG)
            continue;
        if (errno == EINVAL) { // a character cut at the end of the piece
            carry_.assign(in, inLeft);
            break;
        }
        throw EncodingError("Tekstu nie można odczytać (bajt " + std::to_string(offset_ + (input.size() - inLeft) + 1) +
                            ").");
    }
    offset_ += input.size() - carry_.size();
}

void StreamDecoder::finish()
{
    if (!carry_.empty())
        throw EncodingError("Tekst kończy się w połowie znaku (bajt " + std::to_string(offset_ + 1) + ").");
}

} // namespace zentrix::util
