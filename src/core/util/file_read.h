#pragma once

// Opening the files users bring (imports, report pairs): regular files only – a folder, a named
// pipe or a device such as /dev/zero is refused at once instead of blocking or reading for ever
// – and no larger than a stated size. Every failure is a Polish message naming the file.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace zentrix::util {

class FileReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The largest file an import reads.
inline constexpr std::uintmax_t kMaxImportFileBytes = std::uintmax_t{256} << 20; // 256 MB

class InputFile {
public:
    // Opens without blocking (a pipe with no writer does not hold it up), then refuses anything
    // but a regular file of at most `maxBytes`.
    InputFile(const std::filesystem::path& path, std::uintmax_t maxBytes);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Up to `size` bytes; 0 at the end of the file. Throws FileReadError.
    std::size_t read(char* buffer, std::size_t size);
    // Back to the start (for a second pass).
    void rewind();
    std::uintmax_t size() const { return size_; }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    int fd_ = -1;
    std::uintmax_t size_ = 0;
};

// The whole of a small file (a report's query or template).
std::string readWholeFile(const std::filesystem::path& path, std::uintmax_t maxBytes);

} // namespace zentrix::util
