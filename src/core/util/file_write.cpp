#include "util/file_write.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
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

AtomicFile::AtomicFile(fs::path target) : target_(std::move(target))
{
    struct stat st {};
    if (::stat(target_.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        throw FileWriteError(writeFailureMessage(target_, S_ISDIR(st.st_mode) ? "to jest folder, nie plik"
                                                                              : "to nie jest zwykły plik"));
    // A short name of its own, so that even a target name of the full 255 bytes has a sibling.
    const fs::path folder = target_.has_parent_path() ? target_.parent_path() : fs::path(".");
    std::string pattern = (folder / ".zentrix-XXXXXX.tmp").string();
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
