#include "store/database.h"
#include "test_support.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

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

} // namespace

TEST(Encryption, TheShippedFileIsAes128AndOnlyOpensWithItsKeyAndCipher)
{
    TempDir dir;
    { auto db = openShippedCopy(dir); }
    const auto file = dir / "db.db";
    EXPECT_NE(readFile(file).substr(0, 15), "SQLite format 3");
    EXPECT_NE(rawRead(file, ""), SQLITE_OK) << "a plain engine must not read it";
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
        EXPECT_NE(std::string(e.what()).find("not a database"), std::string::npos) << e.what();
    }
    EXPECT_EQ(readFile(file), before);

    const auto damaged = dir / "damaged.db";
    {
        std::string bytes = before;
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
        db.exec("INSERT INTO t_info (name_firm, code_firm) VALUES (?1, ?2)", "KOWALSKI JAN", "123456781");
    }
    auto db = store::Database::open(dir / "db.db", kKey);
    EXPECT_EQ(db.scalar<std::string>("SELECT name_firm FROM t_info WHERE code_firm = ?1", "123456781"),
              "KOWALSKI JAN");
}

TEST(Connection, AMissingFileIsReportedAndNeverCreated)
{
    TempDir dir;
    const auto file = dir / "Data" / "db.db";
    try {
        store::Database::open(file, kKey);
        FAIL() << "opened a missing file";
    } catch (const store::MissingDatabaseError& e) {
        EXPECT_EQ(e.path(), file);
    }
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(Statements, ValuesAreBoundNeverPastedAndSavepointsUndoUncommittedWork)
{
    auto db = store::Database::openMemory();
    db.execScript("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, v REAL);");
    const std::string hostile = "x'); DROP TABLE t; --";
    db.exec("INSERT INTO t (name, v) VALUES (?1, ?2)", hostile, 1.5);
    EXPECT_EQ(db.scalar<std::string>("SELECT name FROM t WHERE v = ?1", 1.5), hostile);

    {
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
        EXPECT_NE(std::string(e.what()).find("no such table: nowhere"), std::string::npos);
    }
}
