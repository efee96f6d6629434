// Copies and restores met with the real failures: another process writing while a restore runs,
// a copy killed part-way, a device or a link as the target, a full disk, a read-only folder.

#include "cli_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace zentrix;
using namespace zentrix::clitest;
namespace fs = std::filesystem;

namespace {

std::set<std::string> clientNames(const fs::path& db)
{
    auto open = store::Database::open(db, kKey);
    auto st = open.prepare("SELECT name_firm FROM t_info");
    std::set<std::string> out;
    while (st.step())
        out.insert(st.getOptText(0).value_or(""));
    return out;
}

// The names of `folder` that begin with `head`.
std::vector<fs::path> filesStarting(const fs::path& folder, const std::string& head)
{
    std::vector<fs::path> out;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().rfind(head, 0) == 0)
            out.push_back(it->path());
    return out;
}

// A small disk of its own (a memory file system) mounted for the test; only the superuser can.
class SmallDisk {
public:
    explicit SmallDisk(const fs::path& where, const std::string& size) : dir_(where)
    {
        fs::create_directories(dir_);
        mounted_ = ::geteuid() == 0 && ::mount("tmpfs", dir_.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
    }
    ~SmallDisk()
    {
        if (mounted_)
            ::umount2(dir_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    // Fills the disk but for about `leave` bytes.
    void fill(const std::string& name, long leave) const
    {
        std::ofstream out(dir_ / name, std::ios::binary);
        const std::string block(4096, 'x');
        while (out.write(block.data(), block.size()))
            ;
        out.close();
        fs::resize_file(dir_ / name, fs::file_size(dir_ / name) - static_cast<std::uintmax_t>(leave));
    }

private:
    fs::path dir_;
    bool mounted_ = false;
};

} // namespace

// With a restore running, every client another process was told was saved (the command exited
// 0) is in the restored database or in the copy the restore set aside: no write falls between.
TEST(CopiesCli, ARestoreLosesNoWriteOfAnotherProcess)
{
    Sandbox box;
    ASSERT_EQ(box.cli({"backup", (box.dir / "copy.db").string()}).status, 0);
    fs::create_directories(box.dir / "writer");
    fs::create_directories(box.dir / "restorer");
    const std::string db = box.db().string();

    std::atomic<bool> stop{false};
    std::vector<std::string> saved;
    int refused = 0;
    std::thread writer([&] {
        for (int i = 0; !stop; ++i) {
            const std::string name = "PISZACY " + std::to_string(i);
            const auto r = runCli(box.dir / "writer", {"--db", db, "client-add", "--ident", "123456781", "--name", name,
                                                       "--year", "2025", "--woj", "2", "--pow", "1", "--gmina", "1",
                                                       "--yes"});
            if (r.status == 0)
                saved.push_back(name);
            else
                ++refused;
        }
    });
    int restores = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(12);
    while (std::chrono::steady_clock::now() < until) {
        const auto r = runCli(box.dir / "restorer", {"--db", db, "restore", (box.dir / "copy.db").string(), "--yes"});
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        restores += r.status == 0 ? 1 : 0;
    }
    stop = true;
    writer.join();
    ASSERT_GT(restores, 3);
    ASSERT_GT(saved.size(), 10u) << "the writer never got in (refused " << refused << ")";

    std::set<std::string> kept = clientNames(box.db());
    const auto asides = filesStarting(box.dir / "kopie", "przed-przywroceniem-");
    EXPECT_EQ(asides.size(), static_cast<std::size_t>(restores)) << "one copy per restore, none overwritten";
    for (const auto& aside : asides)
        for (const auto& name : clientNames(aside))
            kept.insert(name);
    int lost = 0;
    for (const auto& name : saved)
        lost += kept.count(name) ? 0 : 1;
    EXPECT_EQ(lost, 0) << "of " << saved.size() << " clients reported saved during " << restores << " restores";
}

// A copy killed part-way leaves only its temporary file, which the next run that can tell its
// writer is dead removes; the target is the old copy or the whole new one.
TEST(CopiesCli, AKilledCopyLeavesNothingTheNextRunKeeps)
{
    Sandbox box;
    ASSERT_EQ(box.cli({"backup", (box.dir / "out" / "kopia.db").string()}).status, 0);
    const auto old = readText(box.dir / "out" / "kopia.db");
    bool leftOne = false;
    for (int delayMs : {2, 5, 10, 20, 30, 40, 60, 80, 120, 160, 240, 320}) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            execCli({"--db", box.db().string(), "backup", (box.dir / "out" / "kopia.db").string()});
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        leftOne = leftOne || filesStarting(box.dir / "out", ".zentrix-").size() > 0;
        ASSERT_EQ(box.cli({"backup", (box.dir / "out" / "inna.db").string()}).status, 0);
        EXPECT_EQ(filesStarting(box.dir / "out", ".zentrix-").size(), 0u) << delayMs << " ms";
        EXPECT_EQ(clientNames(box.dir / "out" / "kopia.db"), clientNames(box.db()));
    }
    EXPECT_TRUE(leftOne) << "no kill landed inside a copy";
    (void)old;
}

// A target that is a link is written through (the link stays and leads to the new copy); a device
// is refused with a Polish cause and a status that is not 0, and stays a device.
TEST(CopiesCli, ABackupWritesThroughLinksAndRefusesDevices)
{
    Sandbox box;
    fs::create_directories(box.dir / "pendrive");
    ASSERT_EQ(box.cli({"backup", (box.dir / "pendrive" / "kopia.db").string()}).status, 0);
    fs::create_symlink(box.dir / "pendrive" / "kopia.db", box.dir / "kopia.db");
    box.addClient(11);
    ASSERT_EQ(box.cli({"backup", (box.dir / "kopia.db").string()}).status, 0);
    EXPECT_TRUE(fs::is_symlink(box.dir / "kopia.db"));
    EXPECT_EQ(clientNames(box.dir / "pendrive" / "kopia.db"), clientNames(box.db())) << "the stick has the new copy";

    for (const char* device : {"/dev/full", "/dev/null"}) {
        const auto r = box.cli({"backup", device});
        EXPECT_NE(r.status, 0) << device;
        EXPECT_NE(r.err.find("to nie jest zwykły plik"), std::string::npos) << r.err;
        EXPECT_TRUE(fs::is_character_file(device)) << device;
    }
    const auto dir = box.cli({"backup", box.dir.string()});
    EXPECT_NE(dir.status, 0);
    EXPECT_NE(dir.err.find("to jest folder, nie plik"), std::string::npos) << dir.err;
}

// A restore onto a full disk or into a read-only folder says what is wrong there, not that the
// copy could not be read, and changes nothing.
TEST(CopiesCli, ARestoreOntoAFullOrReadOnlyDiskBlamesTheDisk)
{
    Sandbox box;
    ASSERT_EQ(box.cli({"backup", (box.dir / "copy.db").string()}).status, 0);
    SmallDisk disk(box.dir / "disk", "8m");
    if (!disk.mounted())
        GTEST_SKIP() << "mounting a small disk needs the superuser";
    fs::copy_file(box.db(), box.dir / "disk" / "db.db");
    disk.fill("filler", 64 * 1024);
    const auto before = readText(box.dir / "disk" / "db.db");
    const auto full = runCli(box.dir, {"--db", (box.dir / "disk" / "db.db").string(), "restore",
                                       (box.dir / "copy.db").string(), "--yes"});
    EXPECT_NE(full.status, 0);
    EXPECT_NE(full.err.find("Za mało miejsca na dysku"), std::string::npos) << full.err;
    EXPECT_EQ(full.err.find("odczytać"), std::string::npos) << full.err;
    EXPECT_EQ(full.err.find("error"), std::string::npos) << full.err;
    EXPECT_EQ(readText(box.dir / "disk" / "db.db"), before);

    // A sparse file of a real copy's first pages and 2 GB of nothing is refused for room before
    // any of it is copied.
    fs::remove(box.dir / "disk" / "filler");
    fs::copy_file(box.dir / "copy.db", box.dir / "big.db");
    fs::resize_file(box.dir / "big.db", 2ull << 30);
    const auto big = runCli(box.dir, {"--db", (box.dir / "disk" / "db.db").string(), "restore",
                                      (box.dir / "big.db").string(), "--yes"});
    EXPECT_NE(big.status, 0);
    EXPECT_NE(big.err.find("Za mało miejsca na dysku"), std::string::npos) << big.err;
    EXPECT_EQ(filesStarting(box.dir / "disk", ".zentrix-").size(), 0u);

    // Read-only: the folder of the database cannot take the work file.
    ASSERT_EQ(::mount(nullptr, (box.dir / "disk").c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    const auto ro = runCli(box.dir, {"--db", (box.dir / "disk" / "db.db").string(), "restore",
                                     (box.dir / "copy.db").string(), "--yes"});
    EXPECT_NE(ro.status, 0);
    EXPECT_EQ(ro.err.find("Read-only"), std::string::npos) << ro.err;
    EXPECT_EQ(ro.err.find("odczytać pliku"), std::string::npos) << ro.err;
}
