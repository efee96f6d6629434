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
        {"/dev/null", "to nie jest zwykły plik"},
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
    // A process number that no longer runs: a child that has ended and been reaped.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);
    const std::string dead = ".zentrix-" + std::to_string(child) + "-a1B2c3.tmp";
    const std::string deadButFresh = ".zentrix-" + std::to_string(child) + "-j1K2l3.tmp"; // e.g. another computer's
    const std::string running = ".zentrix-" + std::to_string(::getppid()) + "-d4E5f6.tmp"; // the test's parent runs
    const std::string older = ".zentrix-g7H8i9.tmp";
    const auto longAgo = fs::file_time_type::clock::now() - std::chrono::seconds(util::kAbandonedAfterSeconds + 60);
    for (const auto& name : {dead, deadButFresh, running, older}) {
        std::ofstream(f.dir / name) << "part of a document";
        if (name != deadButFresh)
            fs::last_write_time(f.dir / name, longAgo);
    }
    std::ofstream(f.dir / "plan.pdf") << "the good one";

    util::writeFileAtomically(f.dir / "plan.pdf", "new content");

    auto names = f.names();
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected{older, deadButFresh, running, "plan.pdf"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    EXPECT_EQ(read(f.dir / "plan.pdf"), "new content");
}
