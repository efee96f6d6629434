#include "app/locations.h"
#include "store/test_support.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace zentrix;
using namespace zentrix::testing;
namespace fs = std::filesystem;

namespace {

void touch(const fs::path& p, const std::string& text = "x")
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

app::Environment environment(const TempDir& dir)
{
    app::Environment env;
    env.home = (dir / "home").string();
    env.workingFolder = dir / "work";
    fs::create_directories(env.workingFolder);
    return env;
}

} // namespace

TEST(Locations, TheDatabaseInUseFollowsTheOrderOfTheRules)
{
    TempDir dir;
    // An installed program: bin/ and share/zentrix/ side by side, no Data/ beside the program.
    const fs::path installed = dir / "usr" / "bin";
    fs::create_directories(installed);
    fs::create_directories(dir / "usr" / "share" / "zentrix");
    // A portable one: Data/db.db beside it.
    const fs::path portable = dir / "portable";
    touch(portable / "Data" / "db.db");

    struct Case {
        const char* what;
        fs::path program;
        std::optional<fs::path> override;
        std::optional<std::string> zentrixDb;
        std::optional<std::string> dataHome;
        fs::path expected;
        app::Locations::Kind kind;
    };
    const fs::path home = dir / "home";
    const std::vector<Case> cases = {
        {"--db wins over all", portable, fs::path("/x/a.db"), "/y/b.db", {}, "/x/a.db", app::Locations::Kind::Given},
        {"ZENTRIX_DB over the portable file", portable, {}, "/y/b.db", {}, "/y/b.db", app::Locations::Kind::Given},
        {"the portable file", portable, {}, {}, {}, portable / "Data" / "db.db", app::Locations::Kind::Portable},
        {"installed: the user's data folder", installed, {}, {}, {},
         home / ".local" / "share" / "zentrix" / "Data" / "db.db", app::Locations::Kind::UserData},
        {"installed: XDG_DATA_HOME", installed, {}, {}, (dir / "xdg").string(),
         dir / "xdg" / "zentrix" / "Data" / "db.db", app::Locations::Kind::UserData},
        {"a relative XDG_DATA_HOME is ignored", installed, {}, {}, "rel",
         home / ".local" / "share" / "zentrix" / "Data" / "db.db", app::Locations::Kind::UserData},
    };
    for (const auto& c : cases) {
        auto env = environment(dir);
        env.zentrixDb = c.zentrixDb;
        env.dataHome = c.dataHome;
        const auto where = app::resolveLocations(c.program, c.override, env);
        EXPECT_EQ(where.database, c.expected) << c.what;
        EXPECT_EQ(where.kind, c.kind) << c.what;
        EXPECT_EQ(where.logFile(), c.expected.parent_path() / "log.txt") << c.what;
        EXPECT_EQ(where.dailyCopiesFolder(), c.expected.parent_path() / "kopie") << c.what;
    }
}

TEST(Locations, SharedFilesLieBesideTheProgramOrInItsShareFolderAndExportFollowsTheKind)
{
    TempDir dir;
    const fs::path bin = dir / "usr" / "bin";
    fs::create_directories(bin);
    auto env = environment(dir);

    // The build folder: everything beside the program, PDFs below the working folder.
    auto where = app::resolveLocations(bin, fs::path("db.db"), env);
    EXPECT_EQ(where.sharedFolder, bin);
    EXPECT_EQ(where.shippedDatabase, bin / "Data" / "db.db");
    EXPECT_EQ(where.guideFolder, bin / "guide");
    EXPECT_EQ(where.reportsFolder, bin / "reports");
    EXPECT_EQ(where.exportFolder, env.workingFolder / "export");

    // Installed: ../share/zentrix; the user's PDFs below the documents folder.
    fs::create_directories(dir / "usr" / "share" / "zentrix");
    where = app::resolveLocations(bin, std::nullopt, env);
    EXPECT_EQ(where.sharedFolder, dir / "usr" / "share" / "zentrix");
    EXPECT_EQ(where.shippedDatabase, dir / "usr" / "share" / "zentrix" / "Data" / "db.db");
    EXPECT_EQ(where.reportsFolder, dir / "usr" / "share" / "zentrix" / "reports");
    EXPECT_EQ(where.exportFolder, dir / "home" / "Documents" / "Zentrix" / "export");

    // The documents folder the user named, and the working folder's own report definitions.
    touch(dir / "home" / ".config" / "user-dirs.dirs",
          "# comment\nXDG_DESKTOP_DIR=\"$HOME/Pulpit\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumenty\"\n");
    fs::create_directories(env.workingFolder / "reports");
    where = app::resolveLocations(bin, std::nullopt, env);
    EXPECT_EQ(where.exportFolder, dir / "home" / "Dokumenty" / "Zentrix" / "export");
    EXPECT_EQ(where.reportsFolder, env.workingFolder / "reports");
}

TEST(Locations, TheUsersDatabaseIsSeededOnceFromTheShippedCopy)
{
    TempDir dir;
    const fs::path bin = dir / "usr" / "bin";
    fs::create_directories(bin);
    const fs::path shipped = dir / "usr" / "share" / "zentrix" / "Data" / "db.db";
    touch(shipped, "shipped");
    const auto where = app::resolveLocations(bin, std::nullopt, environment(dir));
    ASSERT_EQ(where.kind, app::Locations::Kind::UserData);

    app::seedUserDatabase(where);
    EXPECT_EQ(readFile(where.database), "shipped");
    EXPECT_FALSE(fs::exists(fs::path(where.database.string() + ".part")));

    // The user's own work is never replaced by the shipped copy.
    touch(where.database, "the user's years of work");
    app::seedUserDatabase(where);
    EXPECT_EQ(readFile(where.database), "the user's years of work");

    // Without a shipped copy the start says which file is missing and makes nothing.
    fs::remove(where.database);
    fs::remove(shipped);
    try {
        app::seedUserDatabase(where);
        FAIL() << "no shipped copy";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(shipped.string()), std::string::npos) << e.what();
    }
    EXPECT_FALSE(fs::exists(where.database));

    // A portable or given database is never seeded.
    const auto given = app::resolveLocations(bin, dir / "given.db", environment(dir));
    app::seedUserDatabase(given);
    EXPECT_FALSE(fs::exists(dir / "given.db"));
}
