// The encoding detection and decoding on any bytes: the decoded text is always valid UTF-8, and
// valid UTF-8 without a byte-order mark comes back unchanged.

#include "fuzz_support.h"

#include "util/text_encoding.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace zentrix;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto encoding = util::detectEncoding(bytes);
    // A refusal (EncodingError) is what the readers turn into their own message.
    try {
        if (!util::isValidUtf8(util::fromWindows1250(bytes)))
            fuzz::finding("Windows-1250 text decoded to invalid UTF-8");
    } catch (const util::EncodingError&) {
    }
    try {
        const std::string text = util::decodeText(bytes);
        if (!util::isValidUtf8(text))
            fuzz::finding("decoded text that is not valid UTF-8");
        if (encoding == util::TextEncoding::Utf8 && text != bytes)
            fuzz::finding("valid UTF-8 without a mark changed by decoding");
    } catch (const util::EncodingError&) {
    }
    return 0;
}
