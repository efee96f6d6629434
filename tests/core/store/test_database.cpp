/*
 * Tests the store's database layer against copies of the shipped encrypted file and against
 * in-memory databases. The file must be unreadable without both the key and the AES-128 CBC
 * cipher. A wrong key, a damaged file or a missing file must throw without changing or creating
 * anything. Values must be bound rather than pasted into the SQL, and savepoints must nest. Common
 * engine failures must get a Polish message and a log line. Two connections writing at once must
 * wait for each other rather than fail. Each test closes the handle from openShippedCopy before
 * opening its own connections, so each starts from unchanged shipped bytes.
 */
#include "store/database.h"
#include "store/table_counts.h"
#include "test_support.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

using namespace zentrix;
using namespace zentrix::testing;

namespace {

// Opens a file with the raw engine, applying only the pragmas given; returns the engine's
// answer to reading the schema.
int rawRead(const std::filesystem::path& path, const std::string& pragmas)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    int rc = sqlite3_exec(db, pragmas.c_str(), nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return rc;
}

// Keeps the lines written to the log.
struct KeptLog : app::Log {
    // Messages are kept in the order written, so back() is always the latest one.
    std::vector<std::string> lines;
    void write(std::string_view message) override { lines.emplace_back(message); }
};

// The engine log for the length of a test.
struct EngineLogScope {
    explicit EngineLogScope(app::Log* log) { store::setEngineLog(log); }
    // Resets the engine log so that nothing writes through the pointer to a KeptLog after the test
    // that owns it ends.
    ~EngineLogScope() { store::setEngineLog(nullptr); }
};

std::int64_t clientsNamed(store::Database& db, const std::string& name)
{
    // count(*) always returns one row, so the optional from scalar is dereferenced without a
    // check.
    return *db.scalar<std::int64_t>("SELECT count(*) FROM t_info WHERE name_firm = ?1", name);
}

} // namespace

TEST(Encryption, TheShippedFileIsAes128AndOnlyOpensWithItsKeyAndCipher)
{
    TempDir dir;
    { auto db = openShippedCopy(dir); }
    const auto file = dir / "db.db";
    // An unencrypted file begins with the 15-byte header "SQLite format 3"; an encrypted first
    // page must not.
    EXPECT_NE(readFile(file).substr(0, 15), "SQLite format 3");
    EXPECT_NE(rawRead(file, ""), SQLITE_OK) << "a plain engine must not read it";
    // The right key with the default cipher must fail, which proves that the cipher setting is
    // required and not just the key.
    EXPECT_NE(rawRead(file, "PRAGMA key = '" + kKey + "';"), SQLITE_OK) << "the default cipher must not read it";
    EXPECT_EQ(rawRead(file, "PRAGMA key = '" + kKey + "'; PRAGMA cipher = 'aes-128-cbc';"), SQLITE_OK);
}

TEST(Encryption, AWrongKeyOrADamagedFileFailsAndLeavesTheFileUntouched)
{
    TempDir dir;
    { auto db = openShippedCopy(dir); }
    const auto file = dir / "db.db";
    const std::string before = readFile(file);

    try {
        store::Database::open(file, "not the key");
        FAIL() << "a wrong key opened the database";
    } catch (const store::DatabaseError& e) {
        // engineText keeps the engine's own wording, while what() may carry a translated message,
        // as the EngineErrors test shows.
        EXPECT_NE(e.engineText().find("not a database"), std::string::npos) << e.engineText();
    }
    // Comparing the whole file proves that the failed open wrote nothing, for example no journal
    // replay.
    EXPECT_EQ(readFile(file), before);

    const auto damaged = dir / "damaged.db";
    {
        std::string bytes = before;
        // x ^ 0x5A never equals x, so every one of the first 64 bytes is changed.
        for (std::size_t i = 0; i < 64; ++i)
            bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
        std::FILE* f = std::fopen(damaged.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    const std::string damagedBefore = readFile(damaged);
    EXPECT_THROW(store::Database::open(damaged, kKey), store::DatabaseError);
    EXPECT_EQ(readFile(damaged), damagedBefore);
}

TEST(Encryption, WrittenDataReadsBackAfterReopening)
{
    TempDir dir;
    {
        auto db = openShippedCopy(dir);
        // The block closes this connection, so the read below goes through a fresh open and sees
        // only what reached the file.
        db.exec("INSERT INTO t_info (name_firm, code_firm) VALUES (?1, ?2)", "KOWALSKI JAN", "123456781");
    }
    auto db = store::Database::open(dir / "db.db", kKey);
    EXPECT_EQ(db.scalar<std::string>("SELECT name_firm FROM t_info WHERE code_firm = ?1", "123456781"),
              "KOWALSKI JAN");
}

TEST(Connection, AMissingFileIsReportedAndNeverCreated)
{
    TempDir dir;
    // The "Data" folder does not exist either; the check below only requires that the file itself
    // was not created.
    const auto file = dir / "Data" / "db.db";
    try {
        store::Database::open(file, kKey);
        FAIL() << "opened a missing file";
    } catch (const store::MissingDatabaseError& e) {
        // The error carries the requested path, so a caller can report which file is missing.
        EXPECT_EQ(e.path(), file);
    }
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(Statements, ValuesAreBoundNeverPastedAndSavepointsUndoUncommittedWork)
{
    auto db = store::Database::openMemory();
    db.execScript("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, v REAL);");
    // If this text were pasted into the SQL it would close the literal and drop the table; reading
    // it back unchanged shows it was bound.
    const std::string hostile = "x'); DROP TABLE t; --";
    db.exec("INSERT INTO t (name, v) VALUES (?1, ?2)", hostile, 1.5);
    EXPECT_EQ(db.scalar<std::string>("SELECT name FROM t WHERE v = ?1", 1.5), hostile);

    {
        // A Savepoint destroyed without commit rolls back, so 'lost' disappears and the count
        // stays at 1.
        store::Savepoint unit(db);
        db.exec("INSERT INTO t (name) VALUES (?1)", "lost");
    }
    EXPECT_EQ(db.scalar<long long>("SELECT count(*) FROM t"), 1);
    {
        store::Savepoint unit(db);
        db.exec("INSERT INTO t (name) VALUES (?1)", "kept");
        unit.commit();
    }
    EXPECT_EQ(db.scalar<long long>("SELECT count(*) FROM t"), 2);

    try {
        db.exec("INSERT INTO nowhere VALUES (1)");
        FAIL();
    } catch (const store::DatabaseError& e) {
        // Errors outside the translated set keep the engine's text in what().
        EXPECT_NE(std::string(e.what()).find("no such table: nowhere"), std::string::npos);
    }
}

TEST(Statements, ANestedSavepointUndoesOnlyItsOwnWork)
{
    auto db = store::Database::openMemory();
    db.execScript("CREATE TABLE t (name TEXT);");
    {
        // Savepoints are named so that they can nest; the inner one is destroyed without commit
        // and undoes only 'inner'.
        store::Savepoint outer(db, "outer");
        db.exec("INSERT INTO t VALUES ('outer')");
        {
            store::Savepoint inner(db, "inner");
            db.exec("INSERT INTO t VALUES ('inner')");
        }
        outer.commit();
    }
    EXPECT_EQ(db.scalar<std::string>("SELECT group_concat(name) FROM t"), "outer");
    {
        // This time the inner unit commits but the outer one does not. Committing the inner unit
        // only hands its work to the outer one, so the row count stays at the single 'outer' row
        // from the first round.
        store::Savepoint outer(db, "outer");
        {
            store::Savepoint inner(db, "inner");
            db.exec("INSERT INTO t VALUES ('inner')");
            inner.commit();
        }
    }
    EXPECT_EQ(db.scalar<std::int64_t>("SELECT count(*) FROM t"), 1) << "the outer unit undoes the inner one";
}

TEST(EngineErrors, TheCommonFailuresAreShownInPolishAndTheEngineTextIsLogged)
{
    TempDir dir;
    { auto db = openShippedCopy(dir); }
    const auto file = dir / "db.db";
    KeptLog log;
    EngineLogScope scope(&log);

    // Each case holds an action that must throw, the exact Polish what() text, and a fragment of
    // the engine text expected both in engineText and in the log line.
    struct Case {
        const char* name;
        std::function<void()> fail;
        const char* polish;
        const char* engine;
    };
    const Case cases[] = {
        {"a wrong key", [&] { store::Database::open(file, "not the key"); },
         "Plik nie jest bazą danych programu albo jest zaszyfrowany innym kluczem.", "not a database"},
        {"a connection that may not write",
         [&] {
             auto db = store::Database::open(file, kKey);
             // query_only makes this connection refuse writes with the read-only error, without
             // touching file permissions.
             db.execScript("PRAGMA query_only = 1;");
             db.exec("UPDATE t_options SET prog_ver = prog_ver");
         },
         "Nie można zapisać bazy danych: plik albo jego folder jest tylko do odczytu.", "readonly database"},
        {"another connection writing for longer than the wait",
         [&] {
             auto writer = store::Database::open(file, kKey);
             auto other = store::Database::open(file, kKey);
             // The open savepoint keeps the writer's lock after its UPDATE, so the other
             // connection's UPDATE waits 50 ms and then fails as locked.
             store::Savepoint hold(writer, "hold");
             writer.exec("UPDATE t_options SET prog_ver = prog_ver");
             other.setBusyTimeout(std::chrono::milliseconds(50));
             other.exec("UPDATE t_options SET prog_ver = prog_ver");
         },
         "Baza danych jest zajęta: inny program (okno programu albo zentrix-cli) zapisuje do tego samego pliku i "
         "nie skończył w ciągu kilku sekund. Spróbuj ponownie za chwilę.",
         "database is locked"},
    };
    // A page in the middle of a copy damaged: the file opens, reading the tables fails.
    const auto damaged = dir / "damaged.db";
    {
        std::string bytes = readFile(file);
        // Flips 200 bytes starting at 40 KiB (40960). The first page stays intact, so open
        // succeeds, and the failure only appears when tableRowCounts reads the damaged page.
        for (std::size_t i = 40 * 1024; i < 40 * 1024 + 200; ++i)
            bytes[i] = static_cast<char>(bytes[i] ^ 0x55);
        std::FILE* f = std::fopen(damaged.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    const Case damagedCase = {"a damaged page",
                              [&] {
                                  auto db = store::Database::open(damaged, kKey);
                                  store::tableRowCounts(db);
                              },
                              "Plik bazy danych jest uszkodzony.", "malformed"};

    // The damaged case is built after the others because it needs the damaged file written first,
    // so all cases are gathered into one list here.
    std::vector<Case> all(std::begin(cases), std::end(cases));
    all.push_back(damagedCase);
    for (const auto& c : all) {
        SCOPED_TRACE(c.name);
        // Clearing before each case makes back() this case's own log line.
        log.lines.clear();
        try {
            c.fail();
            ADD_FAILURE() << "no failure";
        } catch (const store::DatabaseError& e) {
            EXPECT_EQ(std::string(e.what()), c.polish);
            EXPECT_NE(e.engineText().find(c.engine), std::string::npos) << e.engineText();
            ASSERT_FALSE(log.lines.empty());
            // rfind with position 0 only matches at the start, so this checks that the line begins
            // with the prefix.
            EXPECT_EQ(log.lines.back().rfind("DatabaseError error, message: ", 0), 0u) << log.lines.back();
            EXPECT_NE(log.lines.back().find(c.engine), std::string::npos) << log.lines.back();
        }
    }
    // An error that is not one of them keeps the engine's text, and is not logged on its own.
    log.lines.clear();
    // The log is cleared before this open, so any line written by the open or the failing
    // statement would break the check below.
    auto db = store::Database::open(file, kKey);
    try {
        db.exec("SELECT * FROM nowhere");
        ADD_FAILURE() << "no failure";
    } catch (const store::DatabaseError& e) {
        EXPECT_EQ(std::string(e.what()), "no such table: nowhere");
    }
    EXPECT_TRUE(log.lines.empty());
}

TEST(TwoWriters, AWriterWaitsForTheOtherInsteadOfFailingAndNoWriteIsLost)
{
    TempDir dir;
    { auto db = openShippedCopy(dir); }
    auto first = store::Database::open(dir / "db.db", kKey);
    // Two connections to the same file, as two processes would have.
    auto second = store::Database::open(dir / "db.db", kKey);

    // The first connection holds a write for a while; the second writes meanwhile: a single
    // statement, then a unit that reads before it writes (the case a plain wait cannot help).
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "a single statement" : "a unit that reads, then writes");
        // Held in an optional so that the release thread can commit it through the pointer while
        // this thread is blocked writing on the other connection.
        std::optional<store::Savepoint> hold(std::in_place, first, "hold");
        first.exec("INSERT INTO t_info (name_firm) VALUES ('FIRST')");
        // After 300 ms the thread commits, which frees the first connection's write lock; the
        // second connection's write must wait at least that long instead of failing.
        std::thread release([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            hold->commit();
        });
        try {
            if (round == 0) {
                second.exec("INSERT INTO t_info (name_firm) VALUES ('SECOND')");
            } else {
                store::Savepoint unit(second, "unit");
                const auto n = clientsNamed(second, "SECOND");
                second.exec("INSERT INTO t_info (name_firm) VALUES ('SECOND')");
                // The unit must see its own insert: one more SECOND row than it counted before
                // writing.
                EXPECT_EQ(clientsNamed(second, "SECOND"), n + 1);
                unit.commit();
            }
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
        // Joining before the next round ensures the commit has happened and the thread is done
        // before the optional is replaced.
        release.join();
    }
    auto check = store::Database::open(dir / "db.db", kKey);
    // Each of the two rounds adds one FIRST and one SECOND row, so 2 of each shows that no write
    // was lost.
    EXPECT_EQ(clientsNamed(check, "FIRST"), 2);
    EXPECT_EQ(clientsNamed(check, "SECOND"), 2);
}
