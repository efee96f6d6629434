#include "store/backup.h"
#include "store/create.h"
#include "store/upgrade.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <fstream>
#include <sys/stat.h>

using namespace zentrix;
using namespace zentrix::testing;
namespace fs = std::filesystem;

namespace {

struct NullLog : app::Log {
    void write(std::string_view) override {}
};

std::int64_t clients(store::Database& db)
{
    return db.scalar<std::int64_t>("SELECT count(*) FROM t_info").value_or(-1);
}

void addClient(store::Database& db, const std::string& name)
{
    db.exec("INSERT INTO t_info (name_firm, code_firm) VALUES (?1, '123456781')", name);
}

void touch(const fs::path& p)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << "x";
}

std::vector<std::string> names(const std::vector<fs::path>& files)
{
    std::vector<std::string> out;
    for (const auto& f : files)
        out.push_back(f.filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

TEST(Backup, ACopyIsEncryptedWithTheKeyAndHoldsTheRowsOfTheMoment)
{
    TempDir dir;
    auto db = openShippedCopy(dir);
    addClient(db, "KOWALSKI JAN");
    const auto target = dir / "kopie" / "copy.db";
    store::copyDatabase(db, kKey, target);

    EXPECT_NE(readFile(target).substr(0, 15), "SQLite format 3");
    EXPECT_FALSE(fs::exists(fs::path(target.string() + ".part")));
    auto copy = store::Database::open(target, kKey);
    EXPECT_EQ(clients(copy), clients(db));
    EXPECT_EQ(store::readVersion(copy), store::kCurrentVersion);
    EXPECT_THROW(store::Database::open(target, "wrong key"), store::DatabaseError);
}

TEST(Backup, AFailedCopyLeavesTheEarlierFileAndSaysWhichFile)
{
    TempDir dir;
    auto db = openShippedCopy(dir);
    // The target's folder is taken by a file.
    touch(dir / "blocked");
    const auto target = dir / "blocked" / "copy.db";
    try {
        store::copyDatabase(db, kKey, target);
        FAIL() << "the folder cannot be made";
    } catch (const store::CopyError& e) {
        EXPECT_NE(std::string(e.what()).find(target.string()), std::string::npos) << e.what();
    }
    EXPECT_EQ(readFile(dir / "blocked"), "x");
}

TEST(Backup, DailyCopiesKeepTheLastFourteenDaysAndTheLastOfEachMonth)
{
    TempDir dir;
    const fs::path folder = dir / "kopie";
    for (const char* name : {"db-2024-11-03.db", "db-2024-11-28.db", "db-2024-12-30.db", "db-2025-01-05.db",
                             "db-2025-01-06.db", "db-2025-01-20.db", "db-2025-02-01.db", "db-2025-02-14.db",
                             "db-2025-02-15.db", "db-2025-02-02.db", "notes.txt", "db-2025-02-30.db",
                             "db-2025-01-07-101500.db"})
        touch(folder / name);
    const auto r = store::dailyRetention(folder, {2025, 2, 15});
    // 2 to 15 February are the last 14 days; 28 November, 30 December and 20 January end their
    // months; other names are not daily copies and stay out of it.
    EXPECT_EQ(names(r.kept), (std::vector<std::string>{"db-2024-11-28.db", "db-2024-12-30.db", "db-2025-01-20.db",
                                                       "db-2025-02-02.db", "db-2025-02-14.db", "db-2025-02-15.db"}));
    EXPECT_EQ(names(r.dropped), (std::vector<std::string>{"db-2024-11-03.db", "db-2025-01-05.db", "db-2025-01-06.db",
                                                          "db-2025-02-01.db"}));
}

TEST(Backup, TheDailyCopyIsMadeOncePerDayAndThinsTheOlderOnes)
{
    TempDir dir;
    auto db = openShippedCopy(dir);
    const fs::path folder = dir / "kopie";
    touch(folder / "db-2025-01-05.db");
    touch(folder / "db-2025-01-31.db");
    touch(folder / "kopia-reczna.db");

    const auto made = store::makeDailyCopy(db, kKey, folder, {2025, 3, 1});
    ASSERT_TRUE(made);
    EXPECT_EQ(made->filename(), "db-2025-03-01.db");
    EXPECT_EQ(store::readVersion(*std::make_unique<store::Database>(store::Database::open(*made, kKey))),
              store::kCurrentVersion);
    EXPECT_FALSE(fs::exists(folder / "db-2025-01-05.db"));
    EXPECT_TRUE(fs::exists(folder / "db-2025-01-31.db"));
    EXPECT_TRUE(fs::exists(folder / "kopia-reczna.db"));

    // The second start of the day changes nothing.
    addClient(db, "LATER");
    const auto before = readFile(*made);
    EXPECT_FALSE(store::makeDailyCopy(db, kKey, folder, {2025, 3, 1}));
    EXPECT_EQ(readFile(*made), before);
}

TEST(Restore, ACopyReplacesTheDatabaseAfterTheCurrentOneIsSetAside)
{
    TempDir dir;
    auto db = openShippedCopy(dir);
    addClient(db, "BEFORE");
    store::copyDatabase(db, kKey, dir / "copy.db");
    addClient(db, "AFTER");
    const auto withAfter = clients(db);

    NullLog log;
    const auto r = store::restoreDatabase(db, kKey, dir / "copy.db", dir / "kopie", log);
    EXPECT_EQ(r.version, store::kCurrentVersion);
    EXPECT_EQ(clients(db), withAfter - 1) << "the connection sees the restored rows";
    EXPECT_EQ(db.scalar<std::int64_t>("SELECT count(*) FROM t_info WHERE name_firm = 'AFTER'"), 0);
    {
        auto reopened = store::Database::open(dir / "db.db", kKey);
        EXPECT_EQ(clients(reopened), withAfter - 1) << "the file holds them";
    }
    auto aside = store::Database::open(r.setAside, kKey);
    EXPECT_EQ(clients(aside), withAfter) << "the database as it was";
    EXPECT_EQ(r.setAside.parent_path(), dir / "kopie");
    EXPECT_TRUE(fs::exists(dir / "copy.db"));
    EXPECT_FALSE(fs::exists(dir / "db.db.restore"));
}

TEST(Restore, AnOlderCopyIsUpgradedOnTheWay)
{
    TempDir dir;
    auto db = openShippedCopy(dir);
    {
        auto old = store::Database::open(dir / "old.db", kKey, store::Database::Mode::Create);
        store::createBaseDatabase(old);
        NullLog log;
        store::UpgradeOptions options;
        options.backup = false;
        options.stopAt = "1.6.4";
        store::updateDataDb(old, log, options);
    }
    const auto oldBytes = readFile(dir / "old.db");
    NullLog log;
    const auto r = store::restoreDatabase(db, kKey, dir / "old.db", dir / "kopie", log);
    EXPECT_EQ(r.version, "1.6.4");
    EXPECT_EQ(store::readVersion(db), store::kCurrentVersion);
    EXPECT_EQ(readFile(dir / "old.db"), oldBytes) << "the offered file is only read";
}

TEST(Restore, AFileThatIsNoCopyIsRefusedAndNothingChanges)
{
    TempDir dir;
    auto db = openShippedCopy(dir);
    addClient(db, "KEEP");
    db.execScript("PRAGMA journal_mode = DELETE;");

    // Candidates: text, a plain database, a copy under another key, a database of the program of
    // a version no one knows, an encrypted database of something else, no file at all.
    std::ofstream(dir / "text.db") << "not a database";
    {
        sqlite3* plain = nullptr;
        sqlite3_open((dir / "plain.db").c_str(), &plain);
        sqlite3_exec(plain, "CREATE TABLE t_options (prog_ver TEXT); CREATE TABLE t_info (id INTEGER);", nullptr,
                     nullptr, nullptr);
        sqlite3_close(plain);
    }
    store::copyDatabase(db, "another key", dir / "other-key.db");
    store::copyDatabase(db, kKey, dir / "future.db");
    store::Database::open(dir / "future.db", kKey).exec("UPDATE t_options SET prog_ver = '9.0'");
    store::Database::open(dir / "foreign.db", kKey, store::Database::Mode::Create).execScript("CREATE TABLE x (y);");

    NullLog log;
    const auto before = readFile(dir / "db.db");
    struct Case {
        const char* file;
        const char* inMessage;
    };
    for (const Case c : {Case{"text.db", "to nie jest plik bazy danych"},
                         Case{"plain.db", "nie otwiera się kluczem programu"},
                         Case{"other-key.db", "nie otwiera się kluczem programu"},
                         Case{"future.db", "nieznana wersja bazy danych \"9.0\""},
                         Case{"foreign.db", "brak tabel programu"},
                         Case{"missing.db", "Nie ma pliku"}}) {
        try {
            store::restoreDatabase(db, kKey, dir / c.file, dir / "kopie", log);
            ADD_FAILURE() << c.file << " was taken";
        } catch (const store::CopyError& e) {
            EXPECT_NE(std::string(e.what()).find(c.inMessage), std::string::npos) << c.file << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find("Baza danych nie została zmieniona"), std::string::npos) << e.what();
        }
        EXPECT_EQ(readFile(dir / "db.db"), before) << c.file;
        EXPECT_FALSE(fs::exists(dir / "kopie")) << c.file << ": nothing set aside before the checks pass";
        EXPECT_FALSE(fs::exists(dir / "db.db.restore")) << c.file;
    }
    EXPECT_EQ(db.scalar<std::int64_t>("SELECT count(*) FROM t_info WHERE name_firm = 'KEEP'"), 1);
}

namespace {

// The names in a folder (none for a folder that is not there).
std::vector<std::string> folderNames(const fs::path& folder)
{
    std::vector<std::string> out;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        out.push_back(it->path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

std::string refusal(store::Database& db, const fs::path& source, const fs::path& aside)
{
    NullLog log;
    try {
        store::restoreDatabase(db, kKey, source, aside, log);
    } catch (const store::CopyError& e) {
        return e.what();
    }
    return "taken";
}

// The page of `table`'s root, from the engine's own record.
std::int64_t rootPage(store::Database& db, const std::string& table)
{
    return db.scalar<std::int64_t>("SELECT rootpage FROM sqlite_master WHERE name = ?1", table).value_or(0);
}

} // namespace

// A copy whose pages do not hold together is refused before anything is written: a table pointed
// at another table's root page (the engine reads it without complaint) and one flipped byte.
TEST(Restore, ADamagedCopyIsRefusedByTheIntegrityCheck)
{
    TempDir dir;
    auto db = openShippedCopy(dir);
    addClient(db, "KEEP");
    db.execScript("PRAGMA journal_mode = DELETE;");
    store::copyDatabase(db, kKey, dir / "tree.db");
    {
        auto bad = store::Database::open(dir / "tree.db", kKey);
        const auto other = rootPage(bad, "t_Gmina");
        ASSERT_GT(other, 0);
        bad.execScript("PRAGMA writable_schema = ON;");
        bad.exec("UPDATE sqlite_master SET rootpage = ?1 WHERE name = 't_plan_nawozovy'", other);
        bad.execScript("PRAGMA writable_schema = OFF;");
    }
    store::copyDatabase(db, kKey, dir / "flipped.db");
    {
        std::fstream f(dir / "flipped.db", std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(static_cast<std::streamoff>(fs::file_size(dir / "flipped.db") / 2));
        f.put('\x5a');
    }
    const auto before = readFile(dir / "db.db");
    for (const char* file : {"tree.db", "flipped.db"}) {
        const auto why = refusal(db, dir / file, dir / "kopie");
        EXPECT_NE(why.find("jest uszkodzony"), std::string::npos) << file << ": " << why;
        EXPECT_NE(why.find("Baza danych nie została zmieniona"), std::string::npos) << why;
        EXPECT_EQ(readFile(dir / "db.db"), before) << file;
        EXPECT_EQ(folderNames(dir / "kopie"), std::vector<std::string>{}) << file;
    }
    EXPECT_EQ(db.scalar<std::int64_t>("SELECT count(*) FROM t_info WHERE name_firm = 'KEEP'"), 1);
}

// A 2 GB file of nothing (sparse) is refused at its first page: nothing of it is copied.
TEST(Restore, AHugeFileIsRefusedWithoutBeingCopied)
{
    TempDir dir;
    auto db = openShippedCopy(dir);
    {
        std::ofstream(dir / "sparse.db");
    }
    fs::resize_file(dir / "sparse.db", 2ull << 30);
    const auto start = std::chrono::steady_clock::now();
    const auto why = refusal(db, dir / "sparse.db", dir / "kopie");
    EXPECT_NE(why.find("nie otwiera się kluczem programu"), std::string::npos) << why;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    for (const auto& name : folderNames(dir.path()))
        EXPECT_TRUE(name == "db.db" || name == "db.db-journal" || name == "sparse.db") << name << " was written";
}

// Every copy the program makes takes a name no other copy has: two restores and two copies before
// an upgrade within one second keep four files, each the database as it was at its moment.
TEST(Restore, CopiesOfOneSecondNeverOverwriteEachOther)
{
    TempDir dir;
    auto db = openShippedCopy(dir);
    store::copyDatabase(db, kKey, dir / "copy.db");
    addClient(db, "FIRST");
    NullLog log;
    const auto first = store::restoreDatabase(db, kKey, dir / "copy.db", dir / "kopie", log).setAside;
    addClient(db, "SECOND");
    addClient(db, "SECOND");
    const auto second = store::restoreDatabase(db, kKey, dir / "copy.db", dir / "kopie", log).setAside;
    EXPECT_NE(first, second);
    EXPECT_EQ(store::Database::open(first, kKey).scalar<std::int64_t>("SELECT count(*) FROM t_info WHERE name_firm = 'FIRST'"), 1);
    EXPECT_EQ(store::Database::open(second, kKey).scalar<std::int64_t>("SELECT count(*) FROM t_info WHERE name_firm = 'SECOND'"), 2);

    const auto upgradeA = store::copyBeforeUpgrade(db, "1.5.1");
    const auto upgradeB = store::copyBeforeUpgrade(db, "1.6.4");
    EXPECT_NE(upgradeA, upgradeB);
    EXPECT_EQ(store::copyBeforeUpgrade(db, "1.5.1"), upgradeA) << "one per version and day";
    EXPECT_EQ(upgradeA.parent_path(), dir / "kopie") << "where the guide says copies go";
    EXPECT_EQ(upgradeA.filename().string().rfind("przed-aktualizacja-db-1.5.1-", 0), 0u) << upgradeA;
    // Another database of the same folder gets copies of its own name.
    auto other = openShippedCopy(dir, "farma.db");
    const auto upgradeOther = store::copyBeforeUpgrade(other, "1.5.1");
    EXPECT_EQ(upgradeOther.filename().string().rfind("przed-aktualizacja-farma-1.5.1-", 0), 0u) << upgradeOther;
    EXPECT_EQ(folderNames(dir / "kopie").size(), 5u);
}

// Copies hold a farmer's data: the owner's alone, whatever the umask, and so is their folder.
TEST(Backup, CopiesAndTheirFolderAreTheOwnersAloneWhateverTheUmask)
{
    TempDir dir;
    auto db = openShippedCopy(dir);
    store::copyDatabase(db, kKey, dir / "copy.db");
    const mode_t old = ::umask(0);
    NullLog log;
    const auto daily = store::makeDailyCopy(db, kKey, dir / "kopie", {2025, 3, 1});
    const auto manual = store::copyDatabase(db, kKey, dir / "mine" / "manual.db");
    const auto aside = store::restoreDatabase(db, kKey, dir / "copy.db", dir / "kopie", log).setAside;
    const auto upgrade = store::copyBeforeUpgrade(db, "1.6.4");
    ::umask(old);
    ASSERT_TRUE(daily);
    for (const auto& file : {*daily, manual, aside, upgrade})
        EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write) << file;
    for (const auto& folder : {dir / "kopie", dir / "mine"})
        EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all) << folder;
}
