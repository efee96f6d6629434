#pragma once

// Text files as users bring them: the encodings the imports accept, turned into UTF-8.

#include <stdexcept>
#include <string>
#include <string_view>

namespace zentrix::util {

enum class TextEncoding {
    Utf8Bom,     // UTF-8 with its byte-order mark
    Utf16LE,     // byte-order mark FF FE
    Utf16BE,     // byte-order mark FE FF
    Utf8,        // no mark, and the bytes are valid UTF-8
    Windows1250, // no mark, and the bytes are not valid UTF-8
};

// The text could not be converted (a UTF-16 file cut in the middle of a character, say).
class EncodingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

bool isValidUtf8(std::string_view bytes);

// A byte-order mark selects UTF-8 or UTF-16; without one the bytes are UTF-8 when they are valid
// UTF-8 (what the registers export today), otherwise Windows-1250.
TextEncoding detectEncoding(std::string_view bytes);

// The bytes of a file as UTF-8 text, without the byte-order mark. Throws EncodingError.
std::string decodeText(std::string_view bytes);

// Windows-1250 bytes as UTF-8 (for tests and for files known to be in that code page).
std::string fromWindows1250(std::string_view bytes);
// UTF-8 text in Windows-1250 (characters the code page lacks throw EncodingError).
std::string toWindows1250(std::string_view utf8);

} // namespace zentrix::util
