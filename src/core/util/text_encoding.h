#pragma once

// Text files as users bring them: the encodings the imports accept, turned into UTF-8.

#include <cstddef>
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

// The length of the byte-order mark the encoding begins with (0 for none).
std::size_t byteOrderMarkSize(TextEncoding encoding);

// Checks bytes that arrive in pieces for valid UTF-8 (a character may be cut between pieces).
class Utf8Validator {
public:
    void feed(std::string_view bytes);
    // Whether everything fed was valid UTF-8 with no character left incomplete.
    bool finish();

private:
    std::string carry_; // the start of a character cut at the end of the last piece
    bool valid_ = true;
};

// Decodes bytes that arrive in pieces into UTF-8 (Windows-1250 and UTF-16 through iconv, UTF-8
// as it is); a character cut between pieces waits for the next. The byte-order mark must have
// been taken off. Throws EncodingError.
class StreamDecoder {
public:
    explicit StreamDecoder(TextEncoding encoding);
    ~StreamDecoder();
    StreamDecoder(const StreamDecoder&) = delete;
    StreamDecoder& operator=(const StreamDecoder&) = delete;

    void decode(std::string_view bytes, std::string& out);
    // The end of the text: a character left incomplete throws EncodingError.
    void finish();

private:
    TextEncoding encoding_;
    void* cd_ = nullptr; // iconv_t
    std::string carry_;
    std::size_t offset_ = 0; // bytes decoded so far, for the message
};

} // namespace zentrix::util
