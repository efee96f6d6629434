#include "cli_support.h"

#include <gtest/gtest.h>

using namespace zentrix::clitest;

TEST(CliFoundation, VersionTablesAndTheNumberCheck)
{
    Sandbox box;
    auto r = box.cli({"version"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "1.8.11\n");

    r = box.cli({"tables"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("t_year\t21\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("t_plita_obornika\t0\n"), std::string::npos);

    struct Case { const char* text; const char* out; };
    for (const Case c : {Case{"123456781", "0\n"}, Case{"123456789", "1\n"}, Case{"1234 5678", "2\n"},
                         Case{"DE1234567", "0\n"}})
        EXPECT_EQ(box.cli({"check-ident", c.text}).out, c.out) << c.text;
}

TEST(CliFoundation, AnOlderDatabaseClimbsWithTheLogLines)
{
    Sandbox box;
    const auto old = box.dir / "old.db";
    auto r = runCli(box.dir, {"create-db", old.string(), "--up-to", "1.6.4"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "1.6.4\n");
    std::filesystem::remove(box.dir / "log.txt");

    r = runCli(box.dir, {"--db", old.string(), "upgrade"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "1.8.11\n");
    const auto log = lines(readText(box.dir / "log.txt"));
    std::vector<std::string> versions;
    for (const auto& l : log) {
        // "dd.mm.yyyy hh:mm:ss vers = x"
        ASSERT_GT(l.size(), 20u);
        EXPECT_EQ(l[2], '.');
        EXPECT_EQ(l[13], ':');
        versions.push_back(l.substr(20));
    }
    const std::vector<std::string> expected = {
        "vers = 1.7", "vers = 1.7.1", "vers = 1.7.2", "vers = 1.7.3", "vers = 1.8.0", "vers = 1.8.1",
        "vers = 1.8.2", "vers = 1.8.3", "vers = 1.8.4", "vers = 1.8.5", "vers = 1.8.6", "vers = 1.8.7",
        "vers = 1.8.8", "vers = 1.8.9", "vers = 1.8.10", "vers = 1.8.11"};
    EXPECT_EQ(versions, expected);
    EXPECT_NE(readText(box.dir / "log.txt").find("\r\n"), std::string::npos) << "CRLF line ends";
    EXPECT_TRUE(std::filesystem::exists(box.dir / "backup")) << "a copy before the upgrade";

    r = runCli(box.dir, {"create-db", old.string()});
    EXPECT_NE(r.status, 0) << "an existing file is never overwritten";
    r = runCli(box.dir, {"create-db", (box.dir / "x.db").string(), "--up-to", "9.9"});
    EXPECT_NE(r.status, 0);
    EXPECT_FALSE(std::filesystem::exists(box.dir / "x.db"));
}

TEST(CliFoundation, AMissingOrForeignFileIsRefusedWithAMessage)
{
    Sandbox box;
    auto r = runCli(box.dir, {"--db", (box.dir / "none.db").string(), "version"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("Nie znaleziono pliku bazy danych: "), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(box.dir / "none.db"));

    const std::string before = readText(box.db());
    r = runCli(box.dir, {"--db", box.db().string(), "version"});
    EXPECT_EQ(r.status, 0);
    // A wrong key: the engine's error, a non-zero status, the file untouched.
    const std::string cmd = "cd '" + box.dir.string() + "' && ZENTRIX_DB_KEY=wrong '" + ZENTRIX_CLI +
                            "' --db db.db version >o.txt 2>e.txt";
    const int raw = std::system(cmd.c_str());
    EXPECT_NE(raw, 0);
    EXPECT_NE(readText(box.dir / "e.txt").find("not a database"), std::string::npos);
    EXPECT_EQ(readText(box.db()), before);
}

TEST(CliClients, AddHideRestoreAndSearch)
{
    Sandbox box;
    auto r = box.cli({"client-add", "--ident", "123456781", "--name", "kowalski jan", "--year", "2025", "--woj",
                      "2", "--pow", "1", "--gmina", "1"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "1\n");
    r = box.cli({"client-add", "--ident", "123456789", "--name", "X", "--year", "2025", "--woj", "2", "--pow",
                 "1", "--gmina", "1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Numer identyfikacyjny gospodarstwa jest nieprawidłowy!\n");
    r = box.cli({"client-add", "--ident", "000000001", "--name", "NOWAK", "--year", "2025", "--woj", "2"});
    EXPECT_EQ(r.status, 1) << "all six fields are required";
    r = box.cli({"client-add", "--ident", "000000001", "--name", "NOWAK", "--year", "2025", "--woj", "2",
                 "--pow", "1", "--gmina", "1", "--p-os", "1"});
    ASSERT_EQ(r.status, 0) << r.err;

    EXPECT_EQ(box.cli({"client-hide", "1"}).status, 0);
    EXPECT_EQ(box.cli({"clients"}).out, "2\t000000001\tNOWAK\t1\n");
    EXPECT_EQ(box.cli({"clients", "--search", "kow"}).out, "1\t123456781\tKOWALSKI JAN\t0\n");
    EXPECT_EQ(box.cli({"clients", "--all"}).out, "1\t123456781\tKOWALSKI JAN\t0\n2\t000000001\tNOWAK\t1\n");
    EXPECT_EQ(box.cli({"client-restore", "1"}).status, 0);
    EXPECT_EQ(lines(box.cli({"clients"}).out).size(), 2u);
    EXPECT_NE(box.cli({"client-hide", "99"}).status, 0);
}
