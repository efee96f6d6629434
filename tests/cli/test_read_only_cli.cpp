// A database that cannot be written (its file or its folder read-only) is opened as it is: read
// commands work and say on stderr why nothing can be changed, an older version is read without
// the upgrade, writes fail with a Polish message and a status other than 0, and the file stays
// byte for byte as it was.

#include "cli_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <unistd.h>

using namespace zentrix;
using namespace zentrix::clitest;
namespace fs = std::filesystem;

namespace {

// Permissions do not bind root: as root the target is bound read-only over itself in a mount
// namespace of the command's own, so the rest of the system never sees the change.
bool asRoot()
{
    return ::geteuid() == 0;
}

bool mountNamespaceAvailable()
{
    return std::system("unshare -m true >/dev/null 2>&1") == 0;
}

// zentrix-cli with `args`, run from `box.dir` while `target` (a file or a folder) cannot be written.
clitest::Run runWithReadOnly(const Sandbox& box, const fs::path& target, const std::vector<std::string>& args)
{
    if (asRoot())
        return runCommand(box.dir,
                          "unshare -m sh -c 'mount --bind -o ro \"$1\" \"$1\" && shift && exec \"$@\"' sh " +
                              shellQuote(target.string()) + " " + shellQuote(ZENTRIX_CLI),
                          args);
    const auto before = fs::status(target).permissions();
    fs::permissions(target, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    clitest::Run r = runCli(box.dir, args);
    fs::permissions(target, before);
    return r;
}

} // namespace

TEST(CliReadOnly, AFileThatCannotBeWrittenIsReadAsItIsAndEveryWriteIsRefused)
{
    if (asRoot() && !mountNamespaceAvailable())
        GTEST_SKIP() << "running as root without the right to make a mount namespace: permissions do not bind "
                        "root, and no read-only mount can be made";

    struct Case {
        const char* what;
        std::string version;  // of the database
        bool folder;          // the folder read-only (else the file itself)
    };
    const std::vector<Case> cases = {
        {"an old version in a read-only folder", "1.5.1", true},
        {"an old version, the file read-only", "1.6.4", false},
        {"the current version in a read-only folder", "1.8.11", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Sandbox box;
        const fs::path folder = box.dir / "tylko-odczyt";
        fs::create_directories(folder);
        const fs::path file = folder / "db.db";
        ASSERT_EQ(runCli(box.dir, {"create-db", file.string(), "--up-to", c.version}).status, 0);
        {
            auto db = store::Database::open(file, kKey);
            db.exec("INSERT INTO t_info (name_firm, code_firm, id_year) VALUES ('KOWALSKI JAN', '123456781', 11)");
        }
        fs::remove(folder / "log.txt");
        const std::string original = readText(file);
        const fs::path target = c.folder ? folder : file;
        auto run = [&](std::vector<std::string> args) {
            args.insert(args.begin(), {"--db", file.string()});
            return runWithReadOnly(box, target, args);
        };

        // Reading works and says why nothing can be changed.
        clitest::Run r = run({"version"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(lines(r.out).front(), c.version);
        // A read-only mount (as root) is a read-only disk.
        const std::string why = asRoot() ? "dysk, na którym leży," : c.folder ? "folder, w którym leży," : "plik";
        EXPECT_NE(r.err.find("jest otwarta tylko do odczytu, bo " + why + " jest tylko do odczytu"), std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("niczego nie można w niej zmienić"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("nie została zaktualizowana") != std::string::npos, c.version != "1.8.11") << r.err;
        r = run({"tables"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("t_info\t1\n"), std::string::npos) << r.out;

        // Writing fails, in Polish, with a status other than 0.
        r = run({"upgrade"});
        if (c.version != "1.8.11") {
            EXPECT_NE(r.status, 0) << r.out;
            EXPECT_NE(r.err.find("Baza danych w wersji \"" + c.version + "\" nie została zaktualizowana: jest tylko "
                                 "do odczytu."),
                      std::string::npos)
                << r.err;
        } else {
            EXPECT_EQ(r.status, 0) << "nothing to upgrade: " << r.err;

            r = run({"client-add", "--ident", "100000003", "--name", "NOWAK", "--year", "2025", "--woj", "2",
                     "--pow", "1", "--gmina", "1"});
            EXPECT_NE(r.status, 0) << r.out;
            EXPECT_NE(r.err.find("Nie można zapisać bazy danych: plik albo jego folder jest tylko do odczytu."),
                      std::string::npos)
                << r.err;
            r = run({"clients", "--all"});
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_NE(r.out.find("KOWALSKI JAN"), std::string::npos) << r.out;
            EXPECT_EQ(r.out.find("NOWAK"), std::string::npos) << r.out;
        }
        EXPECT_EQ(readText(file), original) << "the file is as it was";
        EXPECT_FALSE(fs::exists(folder / "backup")) << "no copy before an upgrade that cannot run";
    }
}
