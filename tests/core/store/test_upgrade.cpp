/*
 * Tests of store::updateDataDb, the ladder of version steps that brings a database up to 1.8.11,
 * and of the shipped database it produces. makeDatabase builds a fresh database, climbs it to a
 * chosen version with backups off, and can then run extra SQL that either seeds rows or breaks a
 * later step on purpose. Each test reopens that file, runs the upgrade with a MemoryLog, and
 * checks the version reached, the exact log lines, what the data looks like, and the backup copies
 * written to Data/kopie. The Shipped fixture then checks the final schema and the reference rows
 * of a copy of the shipped database.
 */
#include "store/create.h"
#include "store/embedded_data.h"
#include "store/upgrade.h"
#include "test_support.h"
#include "util/dates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

using namespace zentrix;
using namespace zentrix::testing;

namespace {

// Keeps every message in the order it was written, so tests can compare the whole sequence of
// lines one upgrade produced.
struct MemoryLog : app::Log {
    std::vector<std::string> lines;
    void write(std::string_view m) override { lines.emplace_back(m); }
};

// A new database at `version`, built as the shipped one is, then closed.
std::filesystem::path makeDatabase(const TempDir& dir, const std::string& version,
                                   const std::string& extraSql = {})
{
    // The database sits in a Data folder because upgrades put their backups in the sibling folder
    // Data/kopie, which later tests inspect.
    const auto path = dir / "Data" / "db.db";
    std::filesystem::create_directories(path.parent_path());
    // A freshly created base database has an empty version, so the ladder starts from its first
    // step and stopAt halts it at the requested version.
    auto db = store::Database::open(path, kKey, store::Database::Mode::Create);
    store::createBaseDatabase(db);
    MemoryLog log;
    store::UpgradeOptions o;
    // Backups are off while building, so no kopie folder exists before the upgrade under test
    // runs.
    o.backup = false;
    o.stopAt = version;
    store::updateDataDb(db, log, o);
    // EXPECT rather than ASSERT, because an ASSERT cannot be used in a function that returns a
    // value.
    EXPECT_EQ(store::readVersion(db), version);
    // The extra SQL runs after the version is stored, so it shapes exactly the state the next
    // steps will meet.
    if (!extraSql.empty())
        db.execScript(extraSql);
    return path;
}

// Builds the expected "vers = X" lines for the versions in from, in order, up to and including
// last, or for all of them if last is absent; for example kAfter164 with "1.7.1" gives "vers =
// 1.7" and "vers = 1.7.1".
std::vector<std::string> versLines(const std::vector<std::string>& from, const std::string& last)
{
    std::vector<std::string> out;
    for (const auto& v : from) {
        out.push_back("vers = " + v);
        if (v == last)
            break;
    }
    return out;
}

// The versions the ladder passes after 1.6.4, in order; its last entry, 1.8.11, is the version
// every complete climb ends at.
const std::vector<std::string> kAfter164 = {"1.7", "1.7.1", "1.7.2", "1.7.3", "1.8.0", "1.8.1",
                                            "1.8.2", "1.8.3", "1.8.4", "1.8.5", "1.8.6", "1.8.7",
                                            "1.8.8", "1.8.9", "1.8.10", "1.8.11"};

} // namespace

TEST(Upgrade, FromAnEmptyVersionEveryStepRunsAndLogsItsLine)
{
    TempDir dir;
    const auto path = dir / "db.db";
    auto db = store::Database::open(path, kKey, store::Database::Mode::Create);
    store::createBaseDatabase(db);
    // The base schema holds no version yet, and this table appears only through a ladder step.
    EXPECT_EQ(store::readVersion(db), "");
    EXPECT_FALSE(db.tableExists("t_plita_obornika"));

    MemoryLog log;
    store::UpgradeOptions o;
    o.backup = false;
    // No stopAt, so the whole ladder runs.
    const auto r = store::updateDataDb(db, log, o);
    EXPECT_EQ(r.toVersion, "1.8.11");
    // The log must equal this list exactly, so steps below 1.6 (the ladder does have versions such
    // as 1.5.1) write no line at all.
    std::vector<std::string> expected = {"vers = 1.6", "vers = 1.6.1", "vers = 1.6.2", "vers = 1.6.3",
                                         "vers = 1.6.4"};
    for (const auto& v : kAfter164)
        expected.push_back("vers = " + v);
    EXPECT_EQ(log.lines, expected);
    EXPECT_TRUE(db.tableExists("t_plita_obornika"));
}

TEST(Upgrade, From164ClimbsInOneStartWithOneLinePerStepAndKeepsABackup)
{
    TempDir dir;
    const auto path = makeDatabase(dir, "1.6.4");
    // Read before opening, so the backup can be compared with the file as it was before the
    // upgrade.
    const std::string before = readFile(path);
    auto db = store::Database::open(path, kKey);
    MemoryLog log;
    // Default options, so a backup is made here, unlike in makeDatabase.
    const auto r = store::updateDataDb(db, log);
    EXPECT_EQ(r.fromVersion, "1.6.4");
    EXPECT_EQ(r.toVersion, "1.8.11");
    // With last set to the final entry, versLines returns one line for each version in kAfter164.
    EXPECT_EQ(log.lines, versLines(kAfter164, "1.8.11"));
    ASSERT_TRUE(r.backupFile.has_value());
    EXPECT_EQ(r.backupFile->parent_path(), dir / "Data" / "kopie");
    // rfind(prefix, 0) == 0 is a starts-with test; the name carries the version the database had
    // before the upgrade.
    EXPECT_EQ(r.backupFile->filename().string().rfind("przed-aktualizacja-db-1.6.4-", 0), 0u) << *r.backupFile;
    EXPECT_EQ(readFile(*r.backupFile), before) << "the backup is the file as it was";
}

TEST(Upgrade, TheNewestOrAnUnknownVersionIsLeftUntouched)
{
    // Versions that no step starts from: one above the newest, and one that differs from the
    // newest only by a trailing space.
    for (const std::string version : {"1.8.11", "2.0", "1.8.11 "}) {
        TempDir dir;
        // The fixture is built at the newest version and prog_ver is then overwritten with the
        // value under test.
        const auto path = makeDatabase(dir, "1.8.11", "update t_options set prog_ver = '" + version + "';");
        const std::string before = readFile(path);
        {
            auto db = store::Database::open(path, kKey);
            MemoryLog log;
            const auto r = store::updateDataDb(db, log);
            EXPECT_TRUE(log.lines.empty()) << version;
            EXPECT_FALSE(r.backupFile.has_value()) << version;
            EXPECT_EQ(store::readVersion(db), version);
        }
        EXPECT_EQ(readFile(path), before) << version;
        // With nothing to upgrade, not even the backup folder is created.
        EXPECT_FALSE(std::filesystem::exists(dir / "Data" / "kopie")) << version;
    }
}

TEST(Upgrade, AFailedGroupKeepsItsVersionAndTheStepRunsAgainAtTheNextStart)
{
    TempDir dir;
    // The table of the step to 1.8.1 is there already: its group stops before the version.
    const auto path = makeDatabase(dir, "1.8.0", "CREATE TABLE t_load_csv (x INTEGER);");
    {
        auto db = store::Database::open(path, kKey);
        MemoryLog log;
        const auto r = store::updateDataDb(db, log);
        // The failed group does not store 1.8.1, so the version stays where it started.
        EXPECT_EQ(r.toVersion, "1.8.0");
        ASSERT_EQ(log.lines.size(), 1u);
        // The error is the only line: no "vers = 1.8.1" is written for a group that failed.
        EXPECT_EQ(log.lines[0], "DatabaseError error, message: table t_load_csv already exists");
        EXPECT_EQ(db.scalar<std::string>("select uprawa from t_culture where id = 17"), "Groch")
            << "statements before the failure keep their effect";
    }
    {
        auto db = store::Database::open(path, kKey);
        MemoryLog log;
        store::updateDataDb(db, log);
        EXPECT_EQ(store::readVersion(db), "1.8.0") << "fails again while the cause stays";
        // Removing the cause lets the third start get past the step that failed twice.
        db.execScript("DROP TABLE t_load_csv;");
    }
    auto db = store::Database::open(path, kKey);
    MemoryLog log;
    EXPECT_EQ(store::updateDataDb(db, log).toVersion, "1.8.11");
    // The retried step now logs its line, and the ladder starts again from exactly that step.
    EXPECT_EQ(log.lines.front(), "vers = 1.8.1");
}

TEST(Upgrade, StepsThatWriteTheVersionFirstAdvanceEvenWhenTheirGroupFails)
{
    TempDir dir;
    // Adds in advance a column that the 1.7.2 group adds, so that group fails on this statement.
    const auto path = makeDatabase(dir, "1.7.1", "alter table t_plan_nawozovy add rn_p_K2O REAL;");
    auto db = store::Database::open(path, kKey);
    MemoryLog log;
    // The ladder still reaches the end, because the 1.7.2 step stores its version before the
    // statement that fails.
    EXPECT_EQ(store::updateDataDb(db, log).toVersion, "1.8.11");
    ASSERT_GE(log.lines.size(), 2u);
    // The error line comes before the version line of the same step.
    EXPECT_EQ(log.lines[0], "DatabaseError error, message: duplicate column name: rn_p_K2O");
    EXPECT_EQ(log.lines[1], "vers = 1.7.2");
    // The sabotaged column is still the last one, so the columns after it in the failed group were
    // never added.
    EXPECT_EQ(db.columns("t_plan_nawozovy").back().first, "rn_p_K2O") << "rn_p_Mg… were never added";
}

TEST(Upgrade, VersLinesFollowTheirOwnRuleForEachStep)
{
    // A failing 1.8.5 group still logs its line; a failing 1.8.10 group does not.
    struct Case { std::string at; std::string sabotage; std::vector<std::string> lines; };
    // In every case toVersion stays at the start version, so a vers line does not show that a
    // version was stored: for 1.8.5 it follows the error, for 1.8.11 it comes before it, and in
    // the 1.8.9 case there is none.
    const std::vector<Case> cases = {
        {"1.8.4", "alter table t_obrot_stada add w_og INTEGER;",
         {"DatabaseError error, message: duplicate column name: w_og", "vers = 1.8.5"}},
        {"1.8.9", "alter table t_list_natural add id_term INTEGER;",
         {"DatabaseError error, message: duplicate column name: id_term"}},
        {"1.8.10", "DROP TABLE t_list_natural_sprav;",
         {"vers = 1.8.11", "DatabaseError error, message: no such table: t_list_natural_sprav"}},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const auto path = makeDatabase(dir, c.at, c.sabotage);
        auto db = store::Database::open(path, kKey);
        MemoryLog log;
        // Every case stays at its start version, since its next group fails.
        EXPECT_EQ(store::updateDataDb(db, log).toVersion, c.at);
        EXPECT_EQ(log.lines, c.lines) << c.at;
    }
}

TEST(Upgrade, GroupsWithoutErrorHandlingPassTheirErrorOn)
{
    TempDir dir;
    // The catalogue column exists already: the four-column group fails at once (logged), and the
    // catalogue replacement, which names El_1, fails and leaves the ladder.
    const auto path = makeDatabase(dir, "1.5.1", "alter table t_list_natural_sprav add Ca REAL;");
    auto db = store::Database::open(path, kKey);
    MemoryLog log;
    // The error leaves updateDataDb as a DatabaseError rather than only being written to the log.
    EXPECT_THROW(store::updateDataDb(db, log), store::DatabaseError);
    // Only the first group's error was logged; the group that throws writes nothing.
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "DatabaseError error, message: duplicate column name: Ca");
    // The throw leaves the stored version where it was.
    EXPECT_EQ(store::readVersion(db), "1.5.1");
    std::set<std::string> cols;
    for (const auto& c : db.columns("t_list_natural_sprav"))
        cols.insert(c.first);
    EXPECT_FALSE(cols.count("El_1"));
}

TEST(Upgrade, MineralCatalogueReplacementKeepsRowsAbove66)
{
    TempDir dir;
    const auto path = makeDatabase(dir, "1.6.2",
                                   "insert into t_list_mineral_sprav (id, Name, N) values (41, 'stary 41', 1);"
                                   "insert into t_list_mineral_sprav (id, Name, N) values (70, 'własny', 5);");
    auto db = store::Database::open(path, kKey);
    MemoryLog log;
    store::updateDataDb(db, log);
    EXPECT_EQ(db.scalar<std::string>("select Name from t_list_mineral_sprav where id = 70"), "własny");
    // After the replacement ids 41, 48 and 63 are gone, the seeded row 41 among them, while row 70
    // from the same seed survives.
    EXPECT_EQ(db.scalar<long long>("select count(*) from t_list_mineral_sprav where id in (41, 48, 63)"), 0);
}

TEST(Upgrade, TheStepTo162RenamesFourTypesAndSetsOnlyTheWeanersUnit)
{
    TempDir dir;
    // Values the step to 1.6.2 must leave alone, and the ones it must put back.
    const auto path = makeDatabase(dir, "1.6.1",
                                   "update t_type_animal set name = 'x17', coef_DJP = 0.33 where id = 17;"
                                   "update t_type_animal set name = 'x18', coef_DJP = 0.5 where id = 18;"
                                   "update t_type_animal set name = 'x19', coef_DJP = 0.6 where id = 19;"
                                   "update t_type_animal set name = 'x42' where id = 42;"
                                   "update t_type_animal set name = 'x67' where id = 67;"
                                   "update t_type_animal set coef_DJP = 0.7 where id = 45;"
                                   "update t_type_animal set id_group_animal = 1 where id = 76;");
    auto db = store::Database::open(path, kKey);
    MemoryLog log;
    store::UpgradeOptions o;
    o.backup = false;
    // Stopping at 1.6.2 shows the effect of that single step, before later steps change the same
    // rows.
    o.stopAt = "1.6.2";
    EXPECT_EQ(store::updateDataDb(db, log, o).toVersion, "1.6.2");
    EXPECT_EQ(log.lines, std::vector<std::string>{"vers = 1.6.2"});

    struct Row { int id; const char* name; double djp; };
    // Ids 17, 18, 19 and 42 get their names back, 67 keeps its seeded name, and only 18 gets a new
    // coefficient; 17 and 19 keep the seeded ones.
    for (const Row r : {Row{17, "Prosięta", 0.33}, Row{18, "Warchlaki", 0.04},
                        Row{19, "Tuczniki, loszki i knurki hodowlane", 0.6}, Row{42, "Kurczęta brojlery", -1},
                        Row{67, "x67", -1}}) {
        EXPECT_EQ(db.scalar<std::string>("select name from t_type_animal where id = ?1", r.id), r.name) << r.id;
        // A negative djp marks rows whose coefficient is not checked.
        if (r.djp >= 0) {
            EXPECT_DOUBLE_EQ(*db.scalar<double>("select coef_DJP from t_type_animal where id = ?1", r.id), r.djp)
                << r.id;
        }
    }
    // A type the step does not name keeps its seeded coefficient and group.
    EXPECT_DOUBLE_EQ(*db.scalar<double>("select coef_DJP from t_type_animal where id = 45"), 0.7);
    EXPECT_EQ(db.scalar<long long>("select id_group_animal from t_type_animal where id = 76"), 1);
}

namespace {

// Lists the file names in dir in sorted order; a missing folder, or a path that is not a folder,
// gives an empty list instead of an error.
std::vector<std::string> filesIn(const std::filesystem::path& dir)
{
    std::vector<std::string> names;
    std::error_code ec;
    if (std::filesystem::is_directory(dir, ec))
        for (const auto& e : std::filesystem::directory_iterator(dir))
            names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(Upgrade, DeliberateBreakagesEndAsTheyShouldWithOneBackupPerVersionAndDay)
{
    // Each case is started three times, as a user would restart the program.
    enum class Ends { Reached, Stuck, Throws };
    struct Case {
        const char* what;
        std::string at;
        std::string sabotage;
        bool backupFolderIsAFile;
        std::function<std::string_view(const std::string&)> ladderRows;
        Ends ends;
        // The cases differ in how they end: Reached climbs to the newest version, Stuck stops at a
        // version with the error logged, and Throws lets the error leave updateDataDb.
        std::string stuckAt;       // the version every start leaves
        std::string error;         // a part of the error thrown or logged
        std::size_t backups;       // files in Data/kopie after the three starts
    };
    // Makes the two reference files give a data row with three fields under a two-field header,
    // and takes every other file from the embedded ladder data.
    const auto brokenRows = [](const std::string& file) -> std::string_view {
        static const std::string broken = "id,Name\n1,jeden,nadmiar\n";
        // The returned view points into this static string, so it stays valid only until the next
        // call.
        static std::string good;
        if (file == "mineral_catalogue_1_6_3.csv" || file == "natural_catalogue_1_6.csv")
            return broken;
        good = std::string(store::embeddedFile("reference/ladder/" + file));
        return good;
    };
    // Each case gives the expected version after every start and the number of backups after all
    // three; when the backup folder cannot be made the count is 0.
    const std::vector<Case> cases = {
        {"a failing SQL group", "1.8.0", "CREATE TABLE t_load_csv (x INTEGER);", false, {}, Ends::Stuck, "1.8.0",
         "DatabaseError error, message: table t_load_csv already exists", 1},
        {"a group without error handling", "1.5.1", "alter table t_list_natural_sprav add El_1 REAL;", false, {},
         Ends::Throws, "1.5.1", "table t_list_natural_sprav has no column named El_2", 1},
        {"reference rows that do not load (logged group)", "1.6.2", "", false, brokenRows, Ends::Stuck, "1.6.2",
         "runtime_error error, message: reference file for t_list_mineral_sprav: line 2 has 3 fields", 1},
        {"reference rows that do not load (passed on)", "1.5.1", "", false, brokenRows, Ends::Throws, "1.5.1",
         "reference file for t_list_natural_sprav: line 2 has 3 fields", 1},
        {"Data/kopie taken by a file", "1.8.0", "", true, {}, Ends::Throws, "1.8.0",
         "Nie udało się zapisać kopii zapasowej bazy danych w folderze", 0},
        {"nothing broken", "1.8.8", "", false, {}, Ends::Reached, "1.8.11", "", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const auto path = makeDatabase(dir, c.at, c.sabotage);
        const auto backupDir = path.parent_path() / "kopie";
        // A regular file at Data/kopie makes creating the backup folder fail.
        if (c.backupFolderIsAFile)
            std::ofstream(backupDir) << "not a folder";
        // Read once, before the first start, so every start's backup can be compared with the
        // untouched file.
        const std::string original = readFile(path);
        for (int start = 1; start <= 3; ++start) {
            SCOPED_TRACE(start);
            auto db = store::Database::open(path, kKey);
            MemoryLog log;
            store::UpgradeOptions o;
            // Cases without broken rows pass an empty function here.
            o.ladderRows = c.ladderRows;
            try {
                const auto r = store::updateDataDb(db, log, o);
                EXPECT_NE(c.ends, Ends::Throws) << "nothing thrown";
                EXPECT_EQ(r.toVersion, c.stuckAt);
                ASSERT_TRUE(r.backupFile.has_value());
                // Even after an earlier start has partly changed the file, later starts report the
                // copy made before the first start, so one backup serves the same version on the
                // same day.
                EXPECT_EQ(readFile(*r.backupFile), original) << "the day's copy is the file before the first start";
                if (c.ends == Ends::Stuck) {
                    const bool logged = std::any_of(log.lines.begin(), log.lines.end(), [&](const std::string& l) {
                        return l.rfind(c.error, 0) == 0;
                    });
                    EXPECT_TRUE(logged) << ::testing::PrintToString(log.lines);
                }
                // A database at the newest version has nothing more to do, so later starts are
                // skipped.
                if (c.ends == Ends::Reached)
                    break; // the next start has nothing to do
            } catch (const std::exception& e) {
                EXPECT_EQ(c.ends, Ends::Throws) << e.what();
                EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
                // A thrown error still leaves the stored version where it started.
                EXPECT_EQ(store::readVersion(db), c.stuckAt);
                if (c.backupFolderIsAFile) {
                    // A backup failure is a store::BackupError that names the folder it could not
                    // write to.
                    const auto* backup = dynamic_cast<const store::BackupError*>(&e);
                    ASSERT_NE(backup, nullptr) << "a typed error";
                    EXPECT_EQ(backup->folder(), backupDir);
                    EXPECT_NE(std::string(e.what()).find(backupDir.string()), std::string::npos)
                        << "the message names the folder";
                    // The backup is attempted before any step, so nothing is logged.
                    EXPECT_TRUE(log.lines.empty()) << "no step ran";
                }
            }
        }
        if (c.backupFolderIsAFile) {
            EXPECT_TRUE(std::filesystem::is_regular_file(backupDir));
            // With no copy possible, the database file stays exactly as it was.
            EXPECT_EQ(readFile(path), original) << "nothing changed without a copy";
        } else {
            const auto files = filesIn(backupDir);
            EXPECT_EQ(files.size(), c.backups) << ::testing::PrintToString(files);
            for (const auto& f : files)
                EXPECT_EQ(f.rfind("przed-aktualizacja-db-" + c.at + "-", 0), 0u) << f;
        }
    }
}

TEST(Upgrade, AnUnfinishedCopyIsNotTakenForTheDaysBackup)
{
    TempDir dir;
    const auto path = makeDatabase(dir, "1.8.8");
    const std::string original = readFile(path);
    auto db = store::Database::open(path, kKey);
    MemoryLog log;
    // What a copy broken off by a full disk leaves behind.
    const auto d = util::today();
    char date[16];
    // Formats today's date as YYYY-MM-DD, which the backup name is expected to contain.
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", d.year, d.month, d.day);
    const auto backupDir = path.parent_path() / "kopie";
    std::filesystem::create_directories(backupDir);
    // The temporary file of a writer that no longer runs.
    std::ofstream(backupDir / ".zentrix-999999999-aB1cD2.tmp") << "half";
    const auto r = store::updateDataDb(db, log);
    ASSERT_TRUE(r.backupFile.has_value());
    EXPECT_EQ(r.backupFile->filename().string().rfind("przed-aktualizacja-db-1.8.8-" + std::string(date) + "-", 0), 0u)
        << *r.backupFile;
    // The new copy holds the whole original file, not the half-written leftover.
    EXPECT_EQ(readFile(*r.backupFile), original);
    // The folder ends up holding only the new backup; the leftover temporary file is gone.
    EXPECT_EQ(filesIn(backupDir), std::vector<std::string>{r.backupFile->filename().string()});
}

// ---------------------------------------------------------------------------------------------
// The shipped database: what the ladder makes of the base.

class Shipped : public ::testing::Test {
protected:
    // Declared before db, so the folder is created first and removed only after the database has
    // been destroyed.
    TempDir dir;
    store::Database db = openShippedCopy(dir);
};

TEST_F(Shipped, EveryTableAndColumnOfTheFinalSchema)
{
    // Each line of the file holds table, column and type, separated by tabs; empty lines are
    // skipped.
    std::ifstream in(std::string(ZENTRIX_TEST_DATA) + "/expected_columns.txt");
    ASSERT_TRUE(in) << "expected_columns.txt";
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> expected;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty())
            continue;
        std::istringstream ls(line);
        std::string table, column, type;
        std::getline(ls, table, '\t');
        std::getline(ls, column, '\t');
        std::getline(ls, type, '\t');
        // Columns keep the file's order, and db.columns must give the same order.
        expected[table].emplace_back(column, type);
    }
    // Without this, an empty or unreadable file would let the loop check nothing and pass.
    ASSERT_FALSE(expected.empty());
    for (const auto& [table, columns] : expected)
        EXPECT_EQ(db.columns(table), columns) << table;

    std::set<std::string> actualTables;
    // sqlite_sequence is SQLite's own table for AUTOINCREMENT counters, so it is left out of the
    // comparison.
    auto st = db.prepare("SELECT name FROM sqlite_master WHERE type = 'table' AND name <> 'sqlite_sequence'");
    while (st.step())
        actualTables.insert(st.getText(0));
    for (const auto& t : actualTables)
        EXPECT_TRUE(expected.count(t)) << "unexpected table " << t;
    // SQLite adds a row for a table here once a row has been inserted into that AUTOINCREMENT
    // table.
    EXPECT_EQ(db.scalar<long long>("select count(*) from sqlite_sequence where name = 't_contract'"), 1);
}

TEST_F(Shipped, TellingRowsOfTheCataloguesComeOutAsQuoted)
{
    struct Natural { int id; const char* name; double p, k, mg, ca; int term; };
    const Natural naturals[] = {
        {12001, "Obornik z obory płytkiej (Bydło mleczne)", 2.8, 6.5, 1.5, 4.3, 2},
        {14003, "Gnojowica z obory bezściółkowej (Świnie)", 3.3, 2.3, 0.8, 2.5, 3}, // corrected by 1.7.3
        {110019, "Obornik z obory głębokiej (Drób nieśny)", 12.0, 12.0, 9.0, 25.0, 5},
        {150019, "Pomiot (Drób nieśny)", 15.0, 12.0, 9.0, 28.0, 5},
        {150013, "Odchody (Lisy)", 4.0, 9.0, 1.6, 5.0, 9},
    };
    for (const auto& n : naturals) {
        auto st = db.prepare("select name, P, K2O, MgO, Ca, id_term from t_list_natural_sprav where id = ?1");
        st.bind(1, n.id);
        ASSERT_TRUE(st.step()) << n.id;
        EXPECT_EQ(st.getText(0), n.name);
        EXPECT_DOUBLE_EQ(st.getDouble(1), n.p) << n.id;
        EXPECT_DOUBLE_EQ(st.getDouble(2), n.k) << n.id;
        EXPECT_DOUBLE_EQ(st.getDouble(3), n.mg) << n.id;
        EXPECT_DOUBLE_EQ(st.getDouble(4), n.ca) << n.id;
        EXPECT_EQ(st.getInt(5), n.term) << n.id;
    }
    struct Mineral { int id; const char* name; double n, p, k, mg, ca; };
    const Mineral minerals[] = {
        {1, "Woda amoniakalna", 20.5, 0, 0, 0, 0},
        {3, "Saletrzak", 27.0, 0, 0, 4.0, 2.0},
        {6, "Fosforan Amonowy 12", 12.0, 52.0, 0, 0, 0},
        {23, "Amofoska NPKSCaO 4-16-18-11-25+mikro", 4.0, 16.0, 18.0, 0, 3.6},
        {64, "Wapno nawozowe dolomit 30%", 0, 0, 0, 18.0, 30.0},
        {66, "Wapno tlenkowe 90%", 0, 0, 0, 0, 90.0},
    };
    for (const auto& m : minerals) {
        auto st = db.prepare("select Name, N, P2O5, K20, Mg, CaO from t_list_mineral_sprav where id = ?1");
        st.bind(1, m.id);
        ASSERT_TRUE(st.step()) << m.id;
        EXPECT_EQ(st.getText(0), m.name);
        const double v[] = {m.n, m.p, m.k, m.mg, m.ca};
        for (int i = 0; i < 5; ++i)
            EXPECT_DOUBLE_EQ(st.getDouble(i + 1), v[i]) << m.id << " column " << i;
    }
    // The rows with ids 20001 to 20005, in id order, must point to kinds 11, 13, 14, 15 and 16.
    auto mixed = db.prepare("select id, id_natural_fert from t_list_natural_sprav where id between 20001 and 20005 order by id");
    const int kinds[] = {11, 13, 14, 15, 16};
    for (int k : kinds) {
        ASSERT_TRUE(mixed.step());
        EXPECT_EQ(mixed.getInt(1), k) << mixed.getInt(0);
    }
}

TEST_F(Shipped, ReferenceRowsHoldTogether)
{
    EXPECT_EQ(db.scalar<std::string>("select prog_ver from t_options"), "1.8.11");
    EXPECT_EQ(db.scalar<long long>("select count(*) from t_type_animal where id_group_animal not in (select id from t_group_animal)"), 0);
    EXPECT_EQ(db.scalar<long long>("select count(*) from t_group_animal where id_container_volume_coef not in (select id from t_container_volume_coef)"), 0);
    EXPECT_EQ(db.scalar<long long>("select count(*) from t_group_animal where id_term_s not in (select id from t_nitr_fert_by_time)"), 0);
    // One string checks the whole range at once: years 2015 to 2035, 21 rows.
    EXPECT_EQ(db.scalar<std::string>("select min(year) || '-' || max(year) || '/' || count(*) from t_year"), "2015-2035/21");
    EXPECT_EQ(db.scalar<long long>("select count(*) from t_type_animal where id = 131"), 0);
    {
        // What the ladder alone leaves (the shipped coefficient set is loaded over it): every type
        // the step to 1.8.2 does not name has war_kon 0.
        TempDir ladderDir;
        // A database built by the ladder alone, without the coefficients loaded into the shipped
        // copy, for comparison.
        auto ladder = store::Database::open(makeDatabase(ladderDir, "1.8.11"), kKey);
        EXPECT_EQ(ladder.scalar<long long>("select count(*) from t_type_animal where id not in "
                                           "(2,3,4,8,9,110,111,16,17,18,19,39,40,42,46,47) and war_kon <> 0"), 0);
        EXPECT_EQ(ladder.scalar<double>("select war_kon from t_type_animal where id = 19"), 0.75);
        EXPECT_EQ(ladder.scalar<double>("select war_kon from t_type_animal where id = 3"), 0.90);
    }
    // The shipped copy keeps the ladder's value for type 19.
    EXPECT_EQ(db.scalar<double>("select war_kon from t_type_animal where id = 19"), 0.75);
    EXPECT_EQ(db.scalar<std::string>("select name from t_type_acidity where id = 6"), "pH 6,1-6,5`");
    struct Unit { int id; const char* name; };
    for (const Unit u : {Unit{299, "Bartniczka"}, Unit{2767, "Nowiny"}, Unit{235, "Siechnice miasto"}})
        EXPECT_EQ(db.scalar<std::string>("select Name from t_Gmina where id = ?1", u.id), u.name);
    EXPECT_EQ(db.scalar<std::string>("select name from t_Pow where id = 6"), "KARKONOSKI");
    EXPECT_EQ(db.scalar<long long>("select count(*) from t_Gmina where Name = 'Jaśliska'"), 1);
}
