#include "cli_support.h"

#include "store/backup.h"
#include "store/upgrade.h"

#include <gtest/gtest.h>

#include <fstream>

#include <sys/wait.h>

using namespace zentrix;
using namespace zentrix::clitest;
namespace fs = std::filesystem;

namespace {

// An unpacked package: prefix/bin/zentrix-cli and prefix/share/zentrix/Data/db.db, run with a
// fresh HOME and no ZENTRIX_DB or XDG_DATA_HOME, from a working folder of its own.
struct Installed {
    Sandbox box;
    fs::path prefix = box.dir / "usr";
    fs::path home = box.dir / "home";
    fs::path work = box.dir / "work";

    Installed()
    {
        fs::create_directories(prefix / "bin");
        fs::create_directories(prefix / "share" / "zentrix" / "Data");
        fs::create_directories(home);
        fs::create_directories(work);
        fs::copy_file(ZENTRIX_CLI, prefix / "bin" / "zentrix-cli");
        fs::copy_file(box.db(), prefix / "share" / "zentrix" / "Data" / "db.db");
    }

    Run cli(const std::vector<std::string>& args) const
    {
        return runCommand(work,
                          "env -u ZENTRIX_DB -u XDG_DATA_HOME -u XDG_CONFIG_HOME HOME=" + shellQuote(home.string()) +
                              " " + shellQuote((prefix / "bin" / "zentrix-cli").string()),
                          args);
    }

    fs::path userDb() const { return home / ".local" / "share" / "zentrix" / "Data" / "db.db"; }
};

} // namespace

TEST(CliInstalled, TheFirstStartMakesTheUsersDatabaseAndItsLogBesideIt)
{
    Installed pkg;
    auto r = pkg.cli({"version"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "1.8.11\nBaza danych: " + pkg.userDb().string() + "\n");
    ASSERT_TRUE(fs::is_regular_file(pkg.userDb()));

    r = pkg.cli({"client-add", "--ident", "123456781", "--name", "KOWALSKI JAN", "--year", "2025", "--woj", "2",
                 "--pow", "1", "--gmina", "1"});
    ASSERT_EQ(r.status, 0) << r.err;
    r = pkg.cli({"clients"});
    EXPECT_NE(r.out.find("KOWALSKI JAN"), std::string::npos) << r.out;
    // The shipped copy is left as it came.
    auto shipped = store::Database::open(pkg.prefix / "share" / "zentrix" / "Data" / "db.db", kKey);
    EXPECT_EQ(shipped.scalar<std::int64_t>("SELECT count(*) FROM t_info"), 0);
    EXPECT_FALSE(fs::exists(pkg.work / "log.txt")) << "the log belongs beside the database";
    EXPECT_FALSE(fs::exists(pkg.prefix / "bin" / "Data"));

    // --db still wins, and the upgrade's log lines go beside that file, not to the working folder.
    r = pkg.cli({"--db", pkg.box.db().string(), "version"});
    EXPECT_EQ(r.out, "1.8.11\nBaza danych: " + pkg.box.db().string() + "\n");
    const auto old = pkg.box.dir / "stare" / "old.db";
    fs::create_directories(old.parent_path());
    ASSERT_EQ(pkg.cli({"create-db", old.string(), "--up-to", "1.8.9"}).status, 0);
    fs::remove(old.parent_path() / "log.txt");
    r = pkg.cli({"--db", old.string(), "upgrade"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(readText(old.parent_path() / "log.txt").find("vers = 1.8.11"), std::string::npos);
    EXPECT_FALSE(fs::exists(pkg.work / "log.txt"));
}

TEST(CliInstalled, BackupAndRestoreRoundTripAndRefuseAFileThatIsNoBackup)
{
    Installed pkg;
    ASSERT_EQ(pkg.cli({"version"}).status, 0);
    const auto copy = pkg.box.dir / "kopia.db";
    auto r = pkg.cli({"backup", copy.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, copy.string() + "\n");

    // Without a file the copy goes to kopie/ beside the database.
    r = pkg.cli({"backup"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(fs::path(lines(r.out).at(0)).parent_path(), pkg.userDb().parent_path() / "kopie");
    EXPECT_TRUE(fs::is_regular_file(lines(r.out).at(0)));

    r = pkg.cli({"client-add", "--ident", "123456781", "--name", "PO KOPII", "--year", "2025", "--woj", "2",
                 "--pow", "1", "--gmina", "1"});
    ASSERT_EQ(r.status, 0) << r.err;

    // Without --yes nothing happens.
    r = pkg.cli({"restore", copy.string()});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(pkg.cli({"clients"}).out.find("PO KOPII"), std::string::npos);

    // A file that is no backup: refused, the database as it was.
    std::ofstream(pkg.box.dir / "lista.db") << "WOJ;POW;GMI\n";
    const auto before = readText(pkg.userDb());
    r = pkg.cli({"restore", (pkg.box.dir / "lista.db").string(), "--yes"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("nie jest kopią bazy danych programu"), std::string::npos) << r.err;
    EXPECT_EQ(readText(pkg.userDb()), before);

    r = pkg.cli({"restore", copy.string(), "--yes"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(pkg.cli({"clients"}).out.find("PO KOPII"), std::string::npos) << "the copy's rows are back";
    // The database as it was before is in kopie/.
    bool setAside = false;
    for (const auto& f : fs::directory_iterator(pkg.userDb().parent_path() / "kopie"))
        if (f.path().filename().string().rfind("przed-przywroceniem-", 0) == 0) {
            auto old = store::Database::open(f.path(), kKey);
            setAside = old.scalar<std::int64_t>("SELECT count(*) FROM t_info WHERE name_firm = 'PO KOPII'") == 1;
        }
    EXPECT_TRUE(setAside);
}

TEST(CliHelp, EachCommandHasItsFullHelpAndTheManPageListsEveryCommand)
{
    Sandbox box;
    auto r = runCli(box.dir, {"help", "backup"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("zentrix-cli [--db PLIK] backup [PLIK]"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Przykład:\n  zentrix-cli backup kopia-2025.db\n"), std::string::npos) << r.out;

    // An example made from the synopsis: the optional parts left out, each argument a sample.
    r = runCli(box.dir, {"help", "restore"});
    EXPECT_NE(r.out.find("zentrix-cli restore kopia-2025.db --yes"), std::string::npos) << r.out;
    r = runCli(box.dir, {"help", "client-hide"});
    EXPECT_NE(r.out.find("Przykład:\n  zentrix-cli client-hide 1\n"), std::string::npos) << r.out;
    r = runCli(box.dir, {"help", "clients"});
    EXPECT_NE(r.out.find("Przykład:\n  zentrix-cli clients\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Opcje bez wartości: --all --by-name"), std::string::npos) << r.out;

    r = runCli(box.dir, {"help", "nie-ma-takiego"});
    EXPECT_EQ(r.status, 64);
    EXPECT_NE(r.err.find("Nieznane polecenie: nie-ma-takiego"), std::string::npos);

    // Every command of --help is in the man page.
    const auto list = runCli(box.dir, {"--help"});
    const auto man = runCli(box.dir, {"help", "--man"});
    ASSERT_EQ(man.status, 0);
    EXPECT_EQ(man.out.rfind(".TH ZENTRIX\\-CLI 1", 0), 0u);
    std::size_t commands = 0;
    for (const auto& line : lines(list.out)) {
        if (line.rfind("  ", 0) != 0)
            continue;
        std::string name = line.substr(2, line.find(' ', 2) - 2);
        std::string escaped;
        for (char c : name)
            escaped += c == '-' ? std::string("\\-") : std::string(1, c);
        EXPECT_NE(man.out.find("\n.B " + escaped), std::string::npos) << name;
        ++commands;
    }
    EXPECT_GT(commands, 50u) << list.out;
}
