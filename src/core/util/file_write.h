#pragma once

// Writing a file so that a failure never costs the old one: the bytes go to a temporary file in
// the target's own folder, every write, the flush to disk and the close are checked, and only
// then is the temporary file renamed over the target (and the folder flushed to disk). Any
// failure removes the temporary file, leaves the old file as it was and throws FileWriteError
// naming the file and the cause in Polish.
//
// A target that is a symbolic link is written through the link: the real file it leads to gets
// the new content, the link stays. A target that is a folder, a device or any other special file
// is refused. A file that exists keeps its mode; a new one is readable by its owner only (it
// holds a farmer's data), whatever the umask.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zentrix::util {

class FileWriteError : public std::runtime_error {
public:
    explicit FileWriteError(const std::string& message, std::string cause = {})
        : std::runtime_error(message), cause_(std::move(cause)) {}
    // The cause alone ("brak miejsca na dysku"), for a message that names the file otherwise.
    const std::string& cause() const noexcept { return cause_; }

private:
    std::string cause_;
};

// The cause of a failed system call (an errno value) in Polish: "brak miejsca na dysku", ...
// The one translation of the system's failures: every message of a file operation takes its
// cause from here.
std::string systemErrorText(int error);
// The same for a std::error_code of the file-system library (its system or generic value).
std::string systemErrorText(const std::error_code& ec);

// "Nie można zapisać pliku "<path>": <cause>."
std::string writeFailureMessage(const std::filesystem::path& target, std::string_view cause);

// The file a write to `target` lands in: `target` itself, or for a symbolic link (a chain of
// them) the file it leads to, which need not exist yet. Throws FileWriteError for a loop of links
// or a target that exists and is not a regular file.
std::filesystem::path resolveWriteTarget(const std::filesystem::path& target);

// Creates `folder` and every missing folder above it readable by the owner only (0700, whatever
// the umask); existing folders are left as they are. Throws FileWriteError naming the folder.
void makePrivateFolders(const std::filesystem::path& folder);
// The same, and a folder of the program's own (a copies folder) that exists already is made
// private too.
void makePrivateFolder(const std::filesystem::path& folder);

// The process number in the name of an AtomicFile's temporary file (".zentrix-<pid>-XXXXXX.tmp"),
// or nothing for any other name.
std::optional<long> temporaryOwner(std::string_view name);

// Removes from `folder` the temporary files of writers that are dead (a process killed while
// writing leaves its temporary file behind), with the engine's journal beside one. A writer holds
// a lock on its temporary file for as long as it lives: a file whose lock can be taken and whose
// writer's process does not run here (or that has not been written to for
// kAbandonedAfterSeconds) is a dead writer's. Best effort: a folder or file that cannot be read or
// removed is passed over.
inline constexpr long kAbandonedAfterSeconds = 600;
void removeAbandonedTemporaries(const std::filesystem::path& folder) noexcept;

// Creating one also removes the abandoned temporary files of its folder.
class AtomicFile {
public:
    // What commit() does when the target exists: replace it, or (for the program's own copies,
    // which nothing may overwrite) keep it and take the first free name "<stem>-2<ext>",
    // "<stem>-3<ext>", ... instead.
    enum class Existing { Replace, KeepAndNumber };

    // Creates the temporary file beside the file `target` leads to (its folder must exist). A
    // target that exists and is not a regular file (a folder, a device) is refused.
    explicit AtomicFile(std::filesystem::path target, Existing existing = Existing::Replace);
    ~AtomicFile(); // removes the temporary file unless commit() succeeded
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Appends bytes; throws FileWriteError on a short or failed write.
    void write(const char* data, std::size_t size);
    void write(std::string_view bytes) { write(bytes.data(), bytes.size()); }

    // Flushes to disk, closes and renames over the target; throws FileWriteError.
    void commit();

    // The temporary file, for a writer that writes by name (the database engine): it writes
    // there and closes the file before commit().
    const std::filesystem::path& temporaryPath() const { return temp_; }
    // The file written: before commit() the one asked for (through its links), after it the name
    // the file got.
    const std::filesystem::path& target() const { return target_; }

private:
    [[noreturn]] void fail(int error);
    void discard() noexcept;
    void publish();

    std::filesystem::path target_;
    std::filesystem::path temp_;
    Existing existing_;
    int fd_ = -1;
    bool committed_ = false;
};

// Appends the bytes of the file `source` to `out`; throws FileWriteError (a failed read names the
// file read).
void appendFile(AtomicFile& out, const std::filesystem::path& source);

// A whole text written through AtomicFile.
void writeFileAtomically(const std::filesystem::path& target, std::string_view bytes);

} // namespace zentrix::util
