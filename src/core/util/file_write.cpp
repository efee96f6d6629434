#include "util/file_write.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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
    case ELOOP:
        return "dowiązania symboliczne tworzą pętlę";
    case EEXIST:
        return "plik o tej nazwie już istnieje";
    case ENXIO:
    case ENODEV:
        return "urządzenie nie istnieje albo nie jest dostępne";
    case EINVAL:
        return "dysk nie pozwala na tę operację";
    case EAGAIN:
        return "plik jest zablokowany przez inny program";
    default:
        return "błąd systemu nr " + std::to_string(error);
    }
}

std::string systemErrorText(const std::error_code& ec)
{
    if (ec.category() == std::system_category() || ec.category() == std::generic_category())
        return systemErrorText(ec.value());
    return ec.message();
}

std::string writeFailureMessage(const fs::path& target, std::string_view cause)
{
    return "Nie można zapisać pliku \"" + target.string() + "\": " + std::string(cause) + ".";
}

[[noreturn]] void throwWriteFailure(const fs::path& target, const std::string& cause)
{
    throw FileWriteError(writeFailureMessage(target, cause), cause);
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

namespace {

// The journal the engine keeps beside a database written under a temporary name.
std::string journalOf(const std::string& file)
{
    return file + "-journal";
}

// "<stem>-<n><ext>" beside `target` (n from 2 on); the target itself for n = 1.
fs::path numbered(const fs::path& target, int n)
{
    if (n <= 1)
        return target;
    return target.parent_path() / (target.stem().string() + "-" + std::to_string(n) + target.extension().string());
}

// Flushes a folder's entries (a rename in it) to disk; file systems that cannot are passed over.
void syncFolder(const fs::path& folder) noexcept
{
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

fs::path resolveWriteTarget(const fs::path& target)
{
    fs::path p = target;
    for (int depth = 0;; ++depth) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0)
            return p; // a new file (or a folder the write itself will fail on)
        if (S_ISLNK(st.st_mode)) {
            if (depth >= 40)
                throwWriteFailure(target, systemErrorText(ELOOP));
            std::error_code ec;
            const fs::path link = fs::read_symlink(p, ec);
            if (ec)
                throwWriteFailure(target, systemErrorText(ec));
            p = link.is_absolute() ? link : p.parent_path() / link;
            continue;
        }
        if (S_ISDIR(st.st_mode))
            throwWriteFailure(target, systemErrorText(EISDIR));
        if (!S_ISREG(st.st_mode))
            throwWriteFailure(target, "to nie jest zwykły plik, tylko urządzenie albo inny plik specjalny");
        return p;
    }
}

void makePrivateFolders(const fs::path& folder)
{
    if (folder.empty())
        return;
    std::error_code ec;
    if (fs::is_directory(folder, ec))
        return;
    const fs::path parent = folder.parent_path();
    if (!parent.empty() && parent != folder)
        makePrivateFolders(parent);
    if (::mkdir(folder.c_str(), 0700) != 0) {
        const int error = errno;
        if (error == EEXIST && fs::is_directory(folder, ec))
            return;
        const std::string cause = error == EEXIST ? std::string("nazwę folderu nosi plik") : systemErrorText(error);
        throw FileWriteError("Nie można utworzyć folderu \"" + folder.string() + "\": " + cause + ".", cause);
    }
    // The umask may have taken the owner's rights too.
    ::chmod(folder.c_str(), 0700);
}

void makePrivateFolder(const fs::path& folder)
{
    makePrivateFolders(folder);
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 07777) != 0700)
        ::chmod(folder.c_str(), 0700);
}

void removeAbandonedTemporaries(const fs::path& folder) noexcept
{
    std::error_code ec;
    fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec);
    if (ec)
        return;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec)
            return;
        const auto pid = temporaryOwner(it->path().filename().native());
        if (!pid)
            continue;
        const int fd = ::open(it->path().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat st {};
        // A living writer holds the lock (a writer on another computer sharing the folder too,
        // where the file system passes locks on).
        const bool unlocked = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        const bool notRunning = *pid != ::getpid() && ::kill(static_cast<pid_t>(*pid), 0) != 0 && errno == ESRCH;
        const bool stale = ::time(nullptr) - st.st_mtime >= kAbandonedAfterSeconds;
        if (unlocked && (notRunning || stale)) {
            ::unlink(it->path().c_str());
            ::unlink(journalOf(it->path().string()).c_str());
        }
        ::close(fd);
    }
}

AtomicFile::AtomicFile(fs::path target, Existing existing)
    : target_(resolveWriteTarget(target)), existing_(existing)
{
    struct stat old {};
    const bool exists = ::stat(target_.c_str(), &old) == 0;
    // A short name of its own, so that even a target name of the full 255 bytes has a sibling;
    // it carries the writer's process number, so that a later writer can tell one left behind
    // by a killed process from one still being written.
    const fs::path folder = target_.has_parent_path() ? target_.parent_path() : fs::path(".");
    removeAbandonedTemporaries(folder);
    std::string pattern = (folder / (".zentrix-" + std::to_string(::getpid()) + "-XXXXXX.tmp")).string();
    fd_ = ::mkostemps(pattern.data(), 4, O_CLOEXEC);
    if (fd_ < 0) {
        const int error = errno;
        throwWriteFailure(target_, systemErrorText(error));
    }
    temp_ = pattern;
    // The lock tells later writers that this one lives.
    ::flock(fd_, LOCK_EX | LOCK_NB);
    // mkstemp makes the file private (0600); a file that is replaced keeps its mode and owner.
    if (exists && existing_ == Existing::Replace) {
        if (::fchmod(fd_, old.st_mode & 07777) != 0)
            fail(errno);
        // Best effort: only the superuser may give a file to another owner.
        if ((old.st_uid != ::geteuid() || old.st_gid != ::getegid()) && ::fchown(fd_, old.st_uid, old.st_gid) != 0) {
        }
    }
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
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        ::unlink(journalOf(temp_.string()).c_str());
    }
    temp_.clear();
}

void AtomicFile::fail(int error)
{
    discard();
    throwWriteFailure(target_, systemErrorText(error));
}

void AtomicFile::write(const char* data, std::size_t size)
{
    if (fd_ < 0)
        throwWriteFailure(target_, "plik tymczasowy został już zamknięty");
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

void AtomicFile::publish()
{
    if (existing_ == Existing::Replace) {
        if (::rename(temp_.c_str(), target_.c_str()) != 0)
            fail(errno);
        return;
    }
    // Nothing may overwrite a copy: the name is taken only when no file has it.
    for (int n = 1; n <= 9999; ++n) {
        const fs::path name = numbered(target_, n);
        if (::renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0) {
            target_ = name;
            return;
        }
        if (errno == EEXIST)
            continue;
        if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            fail(errno);
        // A file system without the no-replace rename: a hard link fails on an existing name too.
        if (::link(temp_.c_str(), name.c_str()) == 0) {
            ::unlink(temp_.c_str());
            target_ = name;
            return;
        }
        if (errno == EEXIST)
            continue;
        if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS)
            fail(errno);
        // Nor links (a memory stick's file system): the name is claimed by creating it alone.
        const int claim = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (claim < 0) {
            if (errno == EEXIST)
                continue;
            fail(errno);
        }
        ::close(claim);
        if (::rename(temp_.c_str(), name.c_str()) != 0) {
            const int error = errno;
            ::unlink(name.c_str());
            fail(error);
        }
        target_ = name;
        return;
    }
    fail(EEXIST);
}

void AtomicFile::commit()
{
    if (fd_ < 0)
        throwWriteFailure(target_, "plik tymczasowy został już zamknięty");
    if (::fsync(fd_) != 0)
        fail(errno);
    // The folder may have gone or become another file while the bytes were written.
    struct stat st {};
    if (::stat(target_.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        fail(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0)
        fail(errno);
    publish();
    committed_ = true;
    temp_.clear();
    syncFolder(target_.parent_path());
}

void appendFile(AtomicFile& out, const fs::path& source)
{
    const int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        throw FileWriteError("Nie można odczytać pliku \"" + source.string() + "\": " +
                                       systemErrorText(error) + ".",
                                   systemErrorText(error));
    }
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            throw FileWriteError("Nie można odczytać pliku \"" + source.string() + "\": " +
                                           systemErrorText(error) + ".",
                                       systemErrorText(error));
        }
        if (n == 0)
            break;
        try {
            out.write(buffer.data(), static_cast<std::size_t>(n));
        } catch (...) {
            ::close(fd);
            throw;
        }
    }
    ::close(fd);
}

void writeFileAtomically(const fs::path& target, std::string_view bytes)
{
    AtomicFile file(target);
    file.write(bytes);
    file.commit();
}

} // namespace zentrix::util
