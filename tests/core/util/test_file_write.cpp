// Files written through a temporary sibling: the old file survives every failure, nothing is
// left behind, and the message names the file and the cause.

#include "util/file_write.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/resource.h>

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
