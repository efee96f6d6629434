// Files written through a temporary sibling: the old file survives every failure, nothing is
// left behind, and the message names the file and the cause.

#include "util/file_write.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <optional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

using namespace zentrix;
namespace fs = std::filesystem;

namespace {

struct Folder {
    Folder()
    {
        std::random_device rd;
        dir = fs::temp_directory_path() / ("zentrix-write-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(dir);
    }
    ~Folder()
    {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir))
            out.push_back(e.path().filename().string());
        return out;
    }
    fs::path dir;
};

std::string read(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// While it lives, no file of this process may grow past `bytes` (a write past it fails with
// EFBIG, as one on a full disk fails with ENOSPC).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

} // namespace

TEST(AtomicFile, ReplacesTheOldFileOnlyWhenEverythingWasWritten)
{
    Folder f;
    const fs::path target = f.dir / "plan.pdf";
    std::ofstream(target) << "old";
    {
        util::AtomicFile file(target);
        file.write("new ");
        EXPECT_EQ(read(target), "old") << "the target changes only at the commit";
        file.write("content");
        file.commit();
    }
    EXPECT_EQ(read(target), "new content");
    EXPECT_EQ(f.names(), std::vector<std::string>{"plan.pdf"});

    // Abandoned without a commit (an exception on the way): the old file stays, the temporary goes.
    {
        util::AtomicFile file(target);
        file.write("half");
    }
    EXPECT_EQ(read(target), "new content");
    EXPECT_EQ(f.names(), std::vector<std::string>{"plan.pdf"});
}

TEST(AtomicFile, AWriteThatFailsKeepsTheOldFileAndSaysWhy)
{
    Folder f;
    const fs::path target = f.dir / "plan.pdf";
    std::ofstream(target) << "the good one";
    const std::string chunk(4096, 'x');
    std::string message;
    {
        const FileSizeLimit limit(10000);
        try {
            util::AtomicFile file(target);
            for (int i = 0; i < 10; ++i)
                file.write(chunk);
            file.commit();
        } catch (const util::FileWriteError& e) {
            message = e.what();
        }
    }
    EXPECT_EQ(message, "Nie można zapisać pliku \"" + target.string() + "\": plik przekracza dozwolony rozmiar.");
    EXPECT_EQ(read(target), "the good one");
    EXPECT_EQ(f.names(), std::vector<std::string>{"plan.pdf"});
}

TEST(AtomicFile, RefusesTargetsThatAreNotRegularFiles)
{
    Folder f;
    fs::create_directories(f.dir / "plan.pdf");
    struct Case {
        fs::path target;
        std::string cause;
    };
    const Case cases[] = {
        {f.dir / "plan.pdf", "to jest folder, nie plik"},
        {"/dev/null", "to nie jest zwykły plik, tylko urządzenie albo inny plik specjalny"},
        {f.dir / "missing" / "plan.pdf", "nie ma takiego pliku ani folderu"},
    };
    for (const auto& c : cases) {
        try {
            util::writeFileAtomically(c.target, "x");
            ADD_FAILURE() << c.target << " was written";
        } catch (const util::FileWriteError& e) {
            EXPECT_EQ(std::string(e.what()), util::writeFailureMessage(c.target, c.cause));
        }
    }
    EXPECT_TRUE(fs::is_directory(f.dir / "plan.pdf"));
    EXPECT_EQ(f.names(), std::vector<std::string>{"plan.pdf"});
}

TEST(AtomicFile, TheTemporaryNameCarriesItsWritersProcessNumber)
{
    struct Case {
        const char* name;
        std::optional<long> owner;
    };
    const Case cases[] = {
        {".zentrix-4711-a1B2c3.tmp", 4711},
        {".zentrix-1-XXXXXX.tmp", 1},
        {".zentrix-a1B2c3.tmp", std::nullopt},       // an older program's name, without its writer
        {".zentrix--a1B2c3.tmp", std::nullopt},
        {".zentrix-47x1-a1B2c3.tmp", std::nullopt},
        {".zentrix-4711-a1B2c.tmp", std::nullopt},   // five characters, not mkstemp's six
        {".zentrix-4711-a1B2c3.pdf", std::nullopt},
        {"zentrix-4711-a1B2c3.tmp", std::nullopt},
        {".zentrix-0-a1B2c3.tmp", std::nullopt},
        {".zentrix-99999999999-a1B2c3.tmp", std::nullopt},
        {"plan.pdf", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(util::temporaryOwner(c.name), c.owner) << c.name;
}

TEST(AtomicFile, TemporaryFilesOfKilledWritersAreRemovedByTheNextWrite)
{
    Folder f;
    // A writer killed part-way: a child that makes its temporary file and is killed.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t killed = ::fork();
    if (killed == 0) {
        util::AtomicFile file(f.dir / "plan.pdf");
        file.write("part of a document");
        if (::write(ready[1], "k", 1) != 1)
            ::_exit(1);
        ::pause();
        ::_exit(0);
    }
    // A writer that still works: a child that waits with its temporary file open.
    const pid_t working = ::fork();
    if (working == 0) {
        util::AtomicFile file(f.dir / "plan.pdf");
        file.write("the next document");
        if (::write(ready[1], "w", 1) != 1)
            ::_exit(1);
        ::pause();
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::kill(killed, SIGKILL);
    ::waitpid(killed, nullptr, 0);
    // A writer this computer does not know (another one sharing the folder): its number does
    // not run here, but it holds its lock.
    const std::string elsewhere = ".zentrix-" + std::to_string(killed) + "-j1K2l3.tmp";
    std::ofstream(f.dir / elsewhere) << "part of a document";
    const int held = ::open((f.dir / elsewhere).c_str(), O_RDONLY);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    const std::string older = ".zentrix-g7H8i9.tmp"; // an older program's name, without its writer
    std::ofstream(f.dir / older) << "part of a document";
    std::ofstream(f.dir / "plan.pdf") << "the good one";
    const auto before = f.names();

    util::writeFileAtomically(f.dir / "plan.pdf", "new content");

    auto names = f.names();
    ::kill(working, SIGKILL);
    ::waitpid(working, nullptr, 0);
    ::close(held);
    const auto ownedBy = [&](pid_t pid) {
        return std::count_if(names.begin(), names.end(), [&](const std::string& n) {
            return util::temporaryOwner(n) == std::optional<long>(pid);
        });
    };
    EXPECT_EQ(before.size(), 5u);
    EXPECT_EQ(ownedBy(killed), 1) << "only the locked one of an unknown number stays";
    EXPECT_EQ(std::count(names.begin(), names.end(), elsewhere), 1);
    EXPECT_EQ(ownedBy(working), 1) << "a working writer's file stays";
    EXPECT_EQ(std::count(names.begin(), names.end(), older), 1);
    EXPECT_EQ(read(f.dir / "plan.pdf"), "new content");
}

// The safe save writes through a link to the file it leads to (the link stays), refuses devices
// and other special files even behind a link, keeps an existing file's mode and makes a new one
// the owner's alone whatever the umask.
TEST(AtomicFile, WritesThroughLinksKeepsModesAndRefusesSpecialFiles)
{
    Folder f;
    fs::create_directories(f.dir / "stick");
    std::ofstream(f.dir / "stick" / "kopia.db") << "old copy";
    fs::permissions(f.dir / "stick" / "kopia.db", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink(f.dir / "stick" / "kopia.db", f.dir / "kopia.db");
    fs::create_symlink("stick/nowa.db", f.dir / "nowa.db"); // relative, to a file not there yet
    fs::create_symlink("/dev/null", f.dir / "null.db");
    ::mkfifo((f.dir / "fifo.db").c_str(), 0600);

    const mode_t old = ::umask(0);
    util::writeFileAtomically(f.dir / "kopia.db", "new copy");
    util::writeFileAtomically(f.dir / "nowa.db", "fresh");
    util::writeFileAtomically(f.dir / "plain.db", "plain");
    ::umask(old);

    EXPECT_TRUE(fs::is_symlink(f.dir / "kopia.db"));
    EXPECT_EQ(read(f.dir / "stick" / "kopia.db"), "new copy");
    EXPECT_EQ(fs::status(f.dir / "stick" / "kopia.db").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_TRUE(fs::is_symlink(f.dir / "nowa.db"));
    EXPECT_EQ(read(f.dir / "stick" / "nowa.db"), "fresh");
    const auto own = fs::perms::owner_read | fs::perms::owner_write;
    EXPECT_EQ(fs::status(f.dir / "stick" / "nowa.db").permissions(), own);
    EXPECT_EQ(fs::status(f.dir / "plain.db").permissions(), own);

    for (const char* special : {"null.db", "fifo.db"}) {
        try {
            util::writeFileAtomically(f.dir / special, "x");
            ADD_FAILURE() << special << " was written";
        } catch (const util::FileWriteError& e) {
            EXPECT_NE(std::string(e.what()).find("to nie jest zwykły plik"), std::string::npos) << e.what();
        }
    }
    EXPECT_TRUE(fs::is_symlink(f.dir / "null.db"));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_TRUE(fs::is_fifo(f.dir / "fifo.db"));
}

// A copy of the program's own never replaces a file: the next free numbered name is taken.
TEST(AtomicFile, ACopyNeverReplacesAnotherFile)
{
    Folder f;
    std::ofstream(f.dir / "kopia.db") << "first";
    std::ofstream(f.dir / "kopia-2.db") << "second";
    util::AtomicFile file(f.dir / "kopia.db", util::AtomicFile::Existing::KeepAndNumber);
    file.write("third");
    file.commit();
    EXPECT_EQ(file.target(), f.dir / "kopia-3.db");
    EXPECT_EQ(read(f.dir / "kopia.db"), "first");
    EXPECT_EQ(read(f.dir / "kopia-2.db"), "second");
    EXPECT_EQ(read(f.dir / "kopia-3.db"), "third");
}
