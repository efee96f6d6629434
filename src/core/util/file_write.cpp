#include "util/file_write.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zentrix::util {

namespace fs = std::filesystem;

std::string systemErrorText(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return "brak miejsca na dysku";
    case EFBIG:
        return "plik przekracza dozwolony rozmiar";
    case EACCES:
    case EPERM:
        return "brak uprawnień";
    case EROFS:
        return "dysk jest tylko do odczytu";
    case ENOENT:
        return "nie ma takiego pliku ani folderu";
    case ENOTDIR:
        return "ścieżka nie prowadzi do folderu";
    case EISDIR:
        return "to jest folder, nie plik";
    case ENAMETOOLONG:
        return "nazwa pliku jest za długa";
    case EIO:
        return "błąd wejścia/wyjścia urządzenia";
    case EMFILE:
    case ENFILE:
        return "otwarto zbyt wiele plików";
    case ENOMEM:
        return "brak pamięci";
    case EBUSY:
    case ETXTBSY:
        return "plik jest zajęty";
    case EXDEV:
        return "plik tymczasowy i docelowy leżą na różnych dyskach";
    default:
        return "błąd systemu nr " + std::to_string(error);
    }
}

std::string writeFailureMessage(const fs::path& target, std::string_view cause)
{
    return "Nie można zapisać pliku \"" + target.string() + "\": " + std::string(cause) + ".";
}

std::optional<long> temporaryOwner(std::string_view name)
{
    constexpr std::string_view head = ".zentrix-";
    constexpr std::string_view tail = ".tmp";
    // .zentrix-<digits>-<6 characters>.tmp
    if (name.size() < head.size() + 1 + 1 + 6 + tail.size() || name.substr(0, head.size()) != head ||
        name.substr(name.size() - tail.size()) != tail)
        return std::nullopt;
    const std::string_view middle = name.substr(head.size(), name.size() - head.size() - tail.size());
    if (middle.size() < 8 || middle[middle.size() - 7] != '-')
        return std::nullopt;
    const std::string_view digits = middle.substr(0, middle.size() - 7);
    if (digits.size() > 9)
        return std::nullopt;
    long pid = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        pid = pid * 10 + (c - '0');
    }
    if (pid <= 0)
        return std::nullopt;
    return pid;
}

void removeAbandonedTemporaries(const fs::path& folder) noexcept
{
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec)
        return;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec)
            return;
        const auto pid = temporaryOwner(it->path().filename().native());
        if (!pid || *pid == ::getpid())
            continue;
        // Only a file whose writer no longer runs here and that has not been written to for a
        // while: a writer on another computer sharing the folder has a process number this one
        // does not know, but it keeps its file fresh.
        struct stat st {};
        if (::stat(it->path().c_str(), &st) != 0 || ::time(nullptr) - st.st_mtime < kAbandonedAfterSeconds)
            continue;
        if (::kill(static_cast<pid_t>(*pid), 0) != 0 && errno == ESRCH)
            ::unlink(it->path().c_str());
    }
}

AtomicFile::AtomicFile(fs::path target) : target_(std::move(target))
{
    struct stat st {};
    if (::stat(target_.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        throw FileWriteError(writeFailureMessage(target_, S_ISDIR(st.st_mode) ? "to jest folder, nie plik"
                                                                              : "to nie jest zwykły plik"));
    // A short name of its own, so that even a target name of the full 255 bytes has a sibling;
    // it carries the writer's process number, so that a later writer can tell one left behind
    // by a killed process from one still being written.
    const fs::path folder = target_.has_parent_path() ? target_.parent_path() : fs::path(".");
    removeAbandonedTemporaries(folder);
    std::string pattern = (folder / (".zentrix-" + std::to_string(::getpid()) + "-XXXXXX.tmp")).string();
    fd_ = ::mkstemps(pattern.data(), 4);
    if (fd_ < 0)
        throw FileWriteError(writeFailureMessage(target_, systemErrorText(errno)));
    temp_ = pattern;
    // mkstemp makes the file private; a document gets the usual rights (less the umask).
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd_, 0666 & ~mask);
}

AtomicFile::~AtomicFile()
{
    if (!committed_)
        discard();
}

void AtomicFile::discard() noexcept
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!temp_.empty())
        ::unlink(temp_.c_str());
    temp_.clear();
}

void AtomicFile::fail(int error)
{
    discard();
    throw FileWriteError(writeFailureMessage(target_, systemErrorText(error)));
}

void AtomicFile::write(const char* data, std::size_t size)
{
    if (fd_ < 0)
        throw FileWriteError(writeFailureMessage(target_, "plik tymczasowy został już zamknięty"));
    while (size > 0) {
        const ssize_t n = ::write(fd_, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
        }
        if (n == 0)
            fail(ENOSPC);
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

void AtomicFile::commit()
{
    if (fd_ < 0)
        throw FileWriteError(writeFailureMessage(target_, "plik tymczasowy został już zamknięty"));
    if (::fsync(fd_) != 0)
        fail(errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0)
        fail(errno);
    if (::rename(temp_.c_str(), target_.c_str()) != 0)
        fail(errno);
    committed_ = true;
    temp_.clear();
}

void writeFileAtomically(const fs::path& target, std::string_view bytes)
{
    AtomicFile file(target);
    file.write(bytes);
    file.commit();
}

} // namespace zentrix::util
