#include "app/locations.h"
#include "store/test_support.h"

#include <gtest/gtest.h>

#include <fstream>

#include <unistd.h>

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
    EXPECT_EQ(where.shippedDatabase, bin / "share" / "zentrix" / "Data" / "db.db")
        << "the shipped copy apart from the portable Data/db.db";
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

// The single-instance lock belongs to one database of one user: beside it, so another user's
// database (and lock) is another file; a folder the user cannot write sends it to the user's
// runtime folder.
TEST(Locations, TheInstanceLockLiesBesideTheDatabaseOfOneUser)
{
    TempDir dir;
    const fs::path program = dir / "usr" / "bin";
    fs::create_directories(program);
    fs::create_directories(dir / "usr" / "share" / "zentrix");
    auto anna = environment(dir);
    anna.home = (dir / "anna").string();
    auto jan = environment(dir);
    jan.home = (dir / "jan").string();
    const auto annaWhere = app::resolveLocations(program, std::nullopt, anna);
    const auto janWhere = app::resolveLocations(program, std::nullopt, jan);
    EXPECT_EQ(app::instanceLockFile(annaWhere, anna),
              dir / "anna" / ".local" / "share" / "zentrix" / "Data" / "zentrix-db.db.lock");
    EXPECT_NE(app::instanceLockFile(annaWhere, anna), app::instanceLockFile(janWhere, jan));

    // A database named by a relative path: the lock is beside the file in the working folder.
    const fs::path previous = fs::current_path();
    fs::current_path(dir / "work");
    const auto given = app::resolveLocations(program, fs::path("gospodarstwo.db"), anna);
    const auto lock = app::instanceLockFile(given, anna);
    fs::current_path(previous);
    EXPECT_EQ(lock, fs::canonical(dir / "work") / "zentrix-gospodarstwo.db.lock");

    // A folder the user may not write (a shared read-only copy): the user's runtime folder, with
    // a name made from the database's whole path.
    const fs::path shared = dir / "shared";
    touch(shared / "db.db");
    fs::permissions(shared, fs::perms::owner_read | fs::perms::owner_exec);
    const bool writable = ::access(shared.c_str(), W_OK) == 0;
    auto withRuntime = anna;
    withRuntime.runtimeDir = (dir / "run").string();
    const auto sharedWhere = app::resolveLocations(program, shared / "db.db", withRuntime);
    const auto sharedLock = app::instanceLockFile(sharedWhere, withRuntime);
    auto other = sharedWhere;
    other.database = shared / "inna.db";
    const auto otherLock = app::instanceLockFile(other, withRuntime);
    fs::permissions(shared, fs::perms::owner_all);
    if (writable)
        GTEST_SKIP() << "this user writes every folder (root): the runtime-folder case cannot be seen";
    EXPECT_EQ(sharedLock.parent_path(), dir / "run");
    EXPECT_TRUE(sharedLock.filename().string().starts_with("zentrix-")) << sharedLock;
    EXPECT_NE(sharedLock, otherLock);
}
