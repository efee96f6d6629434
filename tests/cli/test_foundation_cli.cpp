/*
 * Runs the command-line program in a fresh Sandbox and checks its stdout, stderr, exit status and
 * the files it leaves: version and table listing, the identity check, creating and upgrading
 * databases, refusing missing or wrongly keyed files, and client add, hide and restore. `box.cli`
 * works on the sandbox's own database, while `runCli` runs in a given directory with an explicit
 * `--db` or `create-db` path. Several tests remove log.txt first so that the log read afterwards
 * holds only the lines of the call under test.
 */
#include "cli_support.h"

#include "store/upgrade.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace zentrix;
using namespace zentrix::clitest;

TEST(CliFoundation, VersionTablesAndTheNumberCheck)
{
    Sandbox box;
    auto r = box.cli({"version"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The expected text includes the path `Sandbox::db` returns, so the version line depends on
    // where the sandbox keeps its database.
    EXPECT_EQ(r.out, "1.8.11\nBaza danych: " + box.db().string() + "\n");

    r = box.cli({"tables"});
    EXPECT_EQ(r.status, 0);
    // The tab and the newline pin the count exactly, so a count such as 210 would not match.
    EXPECT_NE(r.out.find("t_year\t21\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("t_plita_obornika\t0\n"), std::string::npos);

    struct Case { const char* text; const char* out; };
    // Each case is copied by value from the initializer list. The printed code is 0 for 123456781
    // and DE1234567, 1 for 123456789 and 2 for the text with a space.
    for (const Case c : {Case{"123456781", "0\n"}, Case{"123456789", "1\n"}, Case{"1234 5678", "2\n"},
                         Case{"DE1234567", "0\n"}})
        EXPECT_EQ(box.cli({"check-ident", c.text}).out, c.out) << c.text;
}

TEST(CliFoundation, AnOlderDatabaseClimbsWithTheLogLines)
{
    Sandbox box;
    const auto old = box.dir / "old.db";
    // `create-db` with `--up-to` builds a database that stops at an older version and prints the
    // version reached.
    auto r = runCli(box.dir, {"create-db", old.string(), "--up-to", "1.6.4"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "1.6.4\n");
    // Only the upgrade's lines should be in the log read below, so the lines from `create-db` are
    // discarded.
    std::filesystem::remove(box.dir / "log.txt");

    r = runCli(box.dir, {"--db", old.string(), "upgrade"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "1.8.11\n");
    const auto log = lines(readText(box.dir / "log.txt"));
    std::vector<std::string> versions;
    // The prefix "dd.mm.yyyy hh:mm:ss " is 10 + 1 + 8 + 1 = 20 characters. Index 2 is the dot
    // after the day, index 13 is the colon after the hour, and `substr(20)` keeps the text after
    // the timestamp.
    for (const auto& l : log) {
        // "dd.mm.yyyy hh:mm:ss vers = x"
        ASSERT_GT(l.size(), 20u);
        EXPECT_EQ(l[2], '.');
        EXPECT_EQ(l[13], ':');
        versions.push_back(l.substr(20));
    }
    // There is one line per step above 1.6.4, in climbing order, so a skipped, repeated or
    // reordered step fails the comparison.
    const std::vector<std::string> expected = {
        "vers = 1.7", "vers = 1.7.1", "vers = 1.7.2", "vers = 1.7.3", "vers = 1.8.0", "vers = 1.8.1",
        "vers = 1.8.2", "vers = 1.8.3", "vers = 1.8.4", "vers = 1.8.5", "vers = 1.8.6", "vers = 1.8.7",
        "vers = 1.8.8", "vers = 1.8.9", "vers = 1.8.10", "vers = 1.8.11"};
    EXPECT_EQ(versions, expected);
    EXPECT_NE(readText(box.dir / "log.txt").find("\r\n"), std::string::npos) << "CRLF line ends";
    EXPECT_TRUE(std::filesystem::exists(box.dir / "kopie")) << "a copy before the upgrade";

    r = runCli(box.dir, {"create-db", old.string()});
    // Run against the path of the database just upgraded, so a refusal leaves that file as it is.
    EXPECT_NE(r.status, 0) << "an existing file is never overwritten";
    // An unknown target version fails, and the check below shows no partial file is left behind.
    r = runCli(box.dir, {"create-db", (box.dir / "x.db").string(), "--up-to", "9.9"});
    EXPECT_NE(r.status, 0);
    EXPECT_FALSE(std::filesystem::exists(box.dir / "x.db"));
}

// Each case gets its own sandbox and is upgraded three times, so repeated runs must give the same
// status and message and must not add backups.
TEST(CliUpgrade, DeliberateBreakagesGiveTheirStatusAndMessageAndOneBackupPerVersionAndDay)
{
    // Each database is upgraded three times, as three calls of a script would.
    struct Case {
        const char* what;
        std::string at;
        std::string sabotage;
        // When true, a plain file named kopie takes the place where backup copies are written.
        bool backupFolderIsAFile;
        // In these cases 1 means the upgrade ended at a version other than the target, 4 means a
        // step was aborted, and 0 means success.
        int status;
        std::vector<std::string> inErr; // parts of the message, in every run
        std::string left;               // the version the database keeps
        std::size_t backups;
    };
    // For example, "nothing broken" starts at 1.8.8, reaches 1.8.11 and leaves one backup. The
    // unknown-version case sets prog_ver to 2.0 and leaves none.
    const std::vector<Case> cases = {
        {"a failing SQL group", "1.8.0", "CREATE TABLE t_load_csv (x INTEGER);", false, 1,
         {"Baza danych osiągnęła wersję \"1.8.0\" zamiast \"1.8.11\""}, "1.8.0", 1},
        {"reference rows that do not load", "1.5.1", "alter table t_list_natural_sprav add El_1 REAL;", false, 4,
         {"Aktualizacja bazy danych do wersji \"1.8.11\" została przerwana przy wersji \"1.5.1\": ",
          "table t_list_natural_sprav has no column named El_2"},
         "1.5.1", 1},
        {"Data/kopie taken by a file", "1.8.0", "", true, 4,
         {"przerwana przy wersji \"1.8.0\": ", "Nie udało się zapisać kopii zapasowej bazy danych w folderze \"",
          "/case/kopie\""},
         "1.8.0", 0},
        {"a version the ladder does not know", "1.8.11", "update t_options set prog_ver = '2.0';", false, 1,
         {"Baza danych osiągnęła wersję \"2.0\" zamiast \"1.8.11\""}, "2.0", 0},
        {"nothing broken", "1.8.8", "", false, 0, {}, "1.8.11", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Sandbox box;
        const auto folder = box.dir / "case";
        std::filesystem::create_directories(folder);
        const auto db = folder / "db.db";
        auto r = runCli(box.dir, {"create-db", db.string(), "--up-to", c.at});
        ASSERT_EQ(r.status, 0) << r.err;
        // The sabotage SQL runs through the store library directly, not the program, so the
        // database is damaged before the first upgrade.
        if (!c.sabotage.empty())
            store::Database::open(db, kKey).execScript(c.sabotage);
        if (c.backupFolderIsAFile)
            std::ofstream(folder / "kopie") << "not a folder";

        for (int run = 1; run <= 3; ++run) {
            SCOPED_TRACE(run);
            r = runCli(box.dir, {"--db", db.string(), "upgrade"});
            EXPECT_EQ(r.status, c.status) << r.err;
            for (const auto& part : c.inErr)
                EXPECT_NE(r.err.find(part), std::string::npos) << r.err;
            if (c.status == 0) {
                EXPECT_EQ(r.out, "1.8.11\n");
                EXPECT_EQ(r.err, "");
            } else {
                // A failed run prints no version on stdout and exactly one line on stderr.
                EXPECT_EQ(r.out, "") << "no version printed as if reached";
                EXPECT_EQ(lines(r.err).size(), 1u) << r.err;
            }
        }
        {
            // The braces limit the open connection to this version check.
            auto opened = store::Database::open(db, kKey);
            EXPECT_EQ(store::readVersion(opened), c.left);
        }
        std::size_t backups = 0;
        if (std::filesystem::is_directory(folder / "kopie"))
            for (const auto& e : std::filesystem::directory_iterator(folder / "kopie")) {
                // `rfind(prefix, 0) == 0` is a starts-with test. For the case at 1.8.0 every
                // backup name must start with "przed-aktualizacja-db-1.8.0-".
                EXPECT_EQ(e.path().filename().string().rfind("przed-aktualizacja-db-" + c.at + "-", 0), 0u) << e.path();
                ++backups;
            }
        EXPECT_EQ(backups, c.backups);
    }
}

TEST(CliFoundation, AMissingOrForeignFileIsRefusedWithAMessage)
{
    Sandbox box;
    auto r = runCli(box.dir, {"--db", (box.dir / "none.db").string(), "version"});
    // A missing file gives status 2, and the next check shows the program does not create it.
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("Nie znaleziono pliku bazy danych: "), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(box.dir / "none.db"));

    // This snapshot of the file's bytes is compared at the end to show a wrong key leaves the
    // database unchanged.
    const std::string before = readText(box.db());
    r = runCli(box.dir, {"--db", box.db().string(), "version"});
    EXPECT_EQ(r.status, 0);
    // A wrong key: a Polish message naming the cause, a non-zero status, the file untouched; the
    // engine's own English text is kept in the log only.
    std::filesystem::remove(box.dir / "log.txt");
    // The key is set in the environment for this one command only. The `cd` makes the relative
    // `--db db.db` resolve inside the sandbox, and stdout and stderr go to o.txt and e.txt.
    const std::string cmd = "cd '" + box.dir.string() + "' && ZENTRIX_DB_KEY=wrong '" + ZENTRIX_CLI +
                            "' --db db.db version >o.txt 2>e.txt";
    const int raw = std::system(cmd.c_str());
    EXPECT_NE(raw, 0);
    const std::string err = readText(box.dir / "e.txt");
    EXPECT_NE(err.find("Plik nie jest bazą danych programu albo jest zaszyfrowany innym kluczem."), std::string::npos)
        << err;
    // The engine's English text must not reach stderr, while the two checks below find it in the
    // log.
    EXPECT_EQ(err.find("not a database"), std::string::npos) << err;
    const std::string log = readText(box.dir / "log.txt");
    EXPECT_NE(log.find("DatabaseError error, message: file is"), std::string::npos) << log;
    EXPECT_NE(log.find("not a database"), std::string::npos) << log;
    EXPECT_EQ(readText(box.db()), before);
}

TEST(CliClients, AddHideRestoreAndSearch)
{
    Sandbox box;
    auto r = box.cli({"client-add", "--ident", "123456781", "--name", "kowalski jan", "--year", "2025", "--woj",
                      "2", "--pow", "1", "--gmina", "1"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The first client added to the sandbox gets id 1.
    EXPECT_EQ(r.out, "1\n");
    r = box.cli({"client-add", "--ident", "123456789", "--name", "X", "--year", "2025", "--woj", "2", "--pow",
                 "1", "--gmina", "1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Numer identyfikacyjny gospodarstwa jest nieprawidłowy!\n");
    // This call omits `--pow` and `--gmina`.
    r = box.cli({"client-add", "--ident", "000000001", "--name", "NOWAK", "--year", "2025", "--woj", "2"});
    EXPECT_EQ(r.status, 1) << "all six fields are required";
    r = box.cli({"client-add", "--ident", "000000001", "--name", "NOWAK", "--year", "2025", "--woj", "2",
                 "--pow", "1", "--gmina", "1", "--p-os", "1"});
    ASSERT_EQ(r.status, 0) << r.err;

    EXPECT_EQ(box.cli({"client-hide", "1"}).status, 0);
    // Columns are id, identity number, name in upper case and a last field that is 1 only for the
    // client added with `--p-os 1`. The hidden client 1 is left out.
    EXPECT_EQ(box.cli({"clients"}).out, "2\t000000001\tNOWAK\t1\n");
    // The lower-case "kow" finds the upper-cased name, and the search returns client 1 even while
    // it is hidden.
    EXPECT_EQ(box.cli({"clients", "--search", "kow"}).out, "1\t123456781\tKOWALSKI JAN\t0\n");
    EXPECT_EQ(box.cli({"clients", "--all"}).out, "1\t123456781\tKOWALSKI JAN\t0\n2\t000000001\tNOWAK\t1\n");
    EXPECT_EQ(box.cli({"client-restore", "1"}).status, 0);
    EXPECT_EQ(lines(box.cli({"clients"}).out).size(), 2u);
    // Hiding an id that has no client fails.
    EXPECT_NE(box.cli({"client-hide", "99"}).status, 0);
}
