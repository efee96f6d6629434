/*
 * Opens user files with POSIX calls and reads them through one descriptor per InputFile: the
 * constructor checks type and size before any byte is read, read() and rewind() serve one or two
 * passes, and readWholeFile() builds a string on top of it.
 */
#include "util/file_read.h"

#include "util/file_write.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zentrix::util {

namespace {

std::string quoted(const std::filesystem::path& p)
{
    return "\"" + p.string() + "\"";
}

std::string megabytes(std::uintmax_t bytes)
{
    // Rounded up to whole megabytes: 1 byte gives "1 MB", 256 MB plus one byte gives "257 MB".
    return std::to_string((bytes + (std::uintmax_t{1} << 20) - 1) >> 20) + " MB";
}

} // namespace

InputFile::InputFile(const std::filesystem::path& path, std::uintmax_t maxBytes) : path_(path)
{
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0)
        throw FileReadError("Nie można otworzyć pliku " + quoted(path) + ": " + systemErrorText(errno) + ".");
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        // errno is saved before close() can change it.
        const int e = errno;
        ::close(fd_);
        throw FileReadError("Nie można otworzyć pliku " + quoted(path) + ": " + systemErrorText(e) + ".");
    }
    // Each refusal here closes fd_ itself, since a constructor that throws runs no destructor.
    if (!S_ISREG(st.st_mode)) {
        ::close(fd_);
        const char* what = S_ISDIR(st.st_mode)    ? "to folder"
                           : S_ISFIFO(st.st_mode) ? "to potok"
                           : S_ISSOCK(st.st_mode) ? "to gniazdo"
                                                  : "to urządzenie";
        throw FileReadError("Plik " + quoted(path) + " nie jest zwykłym plikiem (" + what + ").");
    }
    size_ = static_cast<std::uintmax_t>(st.st_size);
    if (size_ > maxBytes) {
        ::close(fd_);
        throw FileReadError("Plik " + quoted(path) + " jest za duży (" + megabytes(size_) +
                            "); przyjmowane są pliki do " + megabytes(maxBytes) + ".");
    }
    // Blocking is restored for later reads; if the flags cannot be read, the descriptor stays
    // non-blocking.
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
}

InputFile::~InputFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

std::size_t InputFile::read(char* buffer, std::size_t size)
{
    while (true) {
        // A read interrupted by a signal is retried; any other error throws.
        const ssize_t n = ::read(fd_, buffer, size);
        if (n >= 0)
            return static_cast<std::size_t>(n);
        if (errno != EINTR)
            throw FileReadError("Błąd odczytu z pliku " + quoted(path_) + ": " + systemErrorText(errno) + ".");
    }
}

void InputFile::rewind()
{
    // lseek returns the new offset, so anything but 0 is a failure.
    if (::lseek(fd_, 0, SEEK_SET) != 0)
        throw FileReadError("Błąd odczytu z pliku " + quoted(path_) + ": " + systemErrorText(errno) + ".");
}

std::string readWholeFile(const std::filesystem::path& path, std::uintmax_t maxBytes)
{
    InputFile in(path, maxBytes);
    std::string out;
    // Reserving the stated size avoids regrowth for a file that does not change while it is read.
    out.reserve(static_cast<std::size_t>(in.size()));
    char buffer[64 * 1024];
    while (const std::size_t n = in.read(buffer, sizeof buffer)) {
        out.append(buffer, n);
        if (out.size() > maxBytes) // the file grew while it was read
            throw FileReadError("Plik " + quoted(path) + " jest za duży; przyjmowane są pliki do " + megabytes(maxBytes) +
                                ".");
    }
    return out;
}

} // namespace zentrix::util
