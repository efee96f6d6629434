#pragma once

// Writing a file so that a failure never costs the old one: the bytes go to a temporary file in
// the target's own folder, every write, the flush to disk and the close are checked, and only
// then is the temporary file renamed over the target. Any failure removes the temporary file,
// leaves the old file as it was and throws FileWriteError naming the file and the cause in
// Polish.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zentrix::util {

class FileWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The cause of a failed system call (an errno value) in Polish: "brak miejsca na dysku", ...
std::string systemErrorText(int error);

// "Nie można zapisać pliku "<path>": <cause>."
std::string writeFailureMessage(const std::filesystem::path& target, std::string_view cause);

// The process number in the name of an AtomicFile's temporary file (".zentrix-<pid>-XXXXXX.tmp"),
// or nothing for any other name.
std::optional<long> temporaryOwner(std::string_view name);

// Removes from `folder` the temporary files of writers that no longer run (a process killed while
// writing leaves its temporary file behind) and that were last written more than
// kAbandonedAfterSeconds ago; the files of running writers stay. Best effort: a folder or file
// that cannot be read or removed is passed over.
inline constexpr long kAbandonedAfterSeconds = 600;
void removeAbandonedTemporaries(const std::filesystem::path& folder) noexcept;

// Creating one also removes the abandoned temporary files of its folder.
class AtomicFile {
public:
    // Creates the temporary file beside `target` (the folder must exist). A target that exists
    // and is not a regular file (a folder, a device) is refused.
    explicit AtomicFile(std::filesystem::path target);
    ~AtomicFile(); // removes the temporary file unless commit() succeeded
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Appends bytes; throws FileWriteError on a short or failed write.
    void write(const char* data, std::size_t size);
    void write(std::string_view bytes) { write(bytes.data(), bytes.size()); }

    // Flushes to disk, closes and renames over the target; throws FileWriteError.
    void commit();

    const std::filesystem::path& target() const { return target_; }

private:
    [[noreturn]] void fail(int error);
    void discard() noexcept;

    std::filesystem::path target_;
    std::filesystem::path temp_;
    int fd_ = -1;
    bool committed_ = false;
};

// A whole text written through AtomicFile.
void writeFileAtomically(const std::filesystem::path& target, std::string_view bytes);

} // namespace zentrix::util
