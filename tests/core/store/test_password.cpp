// The adviser's own password: the file re-encrypted in place with it, opened only with it, taken
// off again, and carried by the copies; a wrong password changes nothing; a kill during the
// re-encryption leaves the file whole under the old key or the new one.

#include "store/backup.h"
#include "store/password.h"
#include "store/upgrade.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace zentrix;
using namespace zentrix::testing;
namespace fs = std::filesystem;

namespace {

struct NullLog : app::Log {
    void write(std::string_view) override {}
};

// Opens with `key` alone; nothing when the key does not open the file.
std::optional<store::Database> tryOpen(const fs::path& file, const std::string& key)
{
    try {
        return store::Database::open(file, key, store::Database::Mode::ReadOnly);
    } catch (const store::DatabaseError&) {
        return std::nullopt;
    }
}

// Every client's name, in id order.
std::string clientNames(store::Database& db)
{
    return db.scalar<std::string>("SELECT group_concat(name_firm, '|') FROM (SELECT name_firm FROM t_info ORDER BY id)")
        .value_or("");
}

void addClients(store::Database& db, int count)
{
    store::Savepoint unit(db);
    for (int i = 0; i < count; ++i)
        db.exec("INSERT INTO t_info (name_firm, code_firm) VALUES (?1, '123456781')",
                "KLIENT " + std::to_string(i) + std::string(200, 'x'));
    unit.commit();
}

// A password source that gives `given` in turn, counting the calls.
struct Typed {
    std::vector<std::string> given;
    int calls = 0;
    store::PasswordSource source()
    {
        return [this](int attempt) -> std::optional<std::string> {
            EXPECT_EQ(attempt, calls);
            ++calls;
            if (attempt >= static_cast<int>(given.size()))
                return std::nullopt;
            return given[static_cast<std::size_t>(attempt)];
        };
    }
};

} // namespace

TEST(Password, SetChangeAndRemoveReEncryptTheFileAndKeepItsRows)
{
    TempDir dir;
    const auto file = dir / "db.db";
    std::string names;
    {
        auto db = openShippedCopy(dir);
        addClients(db, 3);
        names = clientNames(db);
        EXPECT_FALSE(store::hasOwnPassword(db, kKey));

        store::setPassword(db, "pierwsze hasło");
        EXPECT_TRUE(store::hasOwnPassword(db, kKey));
        EXPECT_TRUE(store::isCurrentPassword(db, "pierwsze hasło"));
        EXPECT_FALSE(store::isCurrentPassword(db, "pierwsze hasł"));
        // The connection goes on working under the new key.
        addClients(db, 1);
        names = clientNames(db);
    }
    EXPECT_FALSE(tryOpen(file, kKey)) << "the program's key still opens a file with a password";
    {
        auto db = tryOpen(file, "pierwsze hasło");
        ASSERT_TRUE(db);
        EXPECT_EQ(clientNames(*db), names);
    }
    {
        auto db = store::Database::open(file, "pierwsze hasło");
        store::setPassword(db, "drugie 'hasło'");
    }
    EXPECT_FALSE(tryOpen(file, "pierwsze hasło"));
    EXPECT_FALSE(tryOpen(file, kKey));
    {
        auto db = store::Database::open(file, "drugie 'hasło'");
        EXPECT_EQ(clientNames(db), names);
        EXPECT_TRUE(store::removePassword(db, kKey));
        EXPECT_FALSE(store::hasOwnPassword(db, kKey));
    }
    EXPECT_FALSE(tryOpen(file, "drugie 'hasło'"));
    auto db = tryOpen(file, kKey);
    ASSERT_TRUE(db) << "removing the password gives the file back the program's key";
    EXPECT_EQ(clientNames(*db), names);
    EXPECT_EQ(db->scalar<std::string>("PRAGMA integrity_check"), "ok");
}

TEST(Password, OpeningTriesTheProgramsKeyThenEachPasswordGiven)
{
    TempDir dir;
    const auto file = dir / "db.db";
    {
        auto db = openShippedCopy(dir);
        addClients(db, 2);
    }
    // Without a password nothing is asked.
    {
        Typed none;
        auto db = store::openWithPassword(file, kKey, store::Database::Mode::OpenExisting, none.source());
        EXPECT_EQ(none.calls, 0);
        store::setPassword(db, "tajne");
    }
    const auto bytes = readFile(file);
    const struct {
        std::vector<std::string> typed;
        bool opens;
        const char* refusal;
        int calls;
    } cases[] = {
        {{"tajne"}, true, "", 1},
        {{"zle", "tajne"}, true, "", 2},
        {{"zle", "Tajne", "tajne "}, false, store::kWrongPasswordText, 4},
        {{}, false, store::kPasswordNeededText, 1},
        {{""}, false, store::kPasswordNeededText, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.size());
        Typed typed{c.typed};
        try {
            auto db = store::openWithPassword(file, kKey, store::Database::Mode::OpenExisting, typed.source());
            EXPECT_TRUE(c.opens);
            EXPECT_EQ(db.scalar<std::int64_t>("SELECT count(*) FROM t_info"), 2);
            EXPECT_EQ(db.key(), "tajne");
        } catch (const store::PasswordError& e) {
            EXPECT_FALSE(c.opens);
            EXPECT_EQ(std::string(e.what()), c.refusal);
            // A refused password leaves the file as it was, byte for byte.
            EXPECT_EQ(readFile(file), bytes);
        }
        EXPECT_EQ(typed.calls, c.calls);
    }
}

TEST(Password, RefusedChangesLeaveTheKeyAsItWas)
{
    TempDir dir;
    const auto file = dir / "db.db";
    {
        auto db = openShippedCopy(dir);
        EXPECT_FALSE(store::removePassword(db, kKey)) << "no password to remove";
        EXPECT_THROW(store::setPassword(db, ""), store::PasswordError);
        EXPECT_THROW(store::checkNewPassword("", ""), store::PasswordError);
        EXPECT_THROW(store::checkNewPassword("abc", "abd"), store::PasswordError);
        EXPECT_NO_THROW(store::checkNewPassword("abc", "abc"));
    }
    EXPECT_TRUE(tryOpen(file, kKey));
    auto ro = store::Database::open(file, kKey, store::Database::Mode::ReadOnly);
    try {
        store::setPassword(ro, "tajne");
        FAIL() << "a read-only database took a password";
    } catch (const store::PasswordError& e) {
        EXPECT_NE(std::string(e.what()).find("tylko do odczytu"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(tryOpen(file, kKey));
}

TEST(Password, CopiesCarryThePasswordAndARestoreAsksForTheCopysOwn)
{
    TempDir dir;
    auto db = openShippedCopy(dir);
    addClients(db, 1);
    store::setPassword(db, "hasło bazy");

    // The copies of the program made afterwards: by hand, the daily copy, the pre-upgrade copy.
    const auto manual = store::copyDatabase(db, db.key(), dir / "kopia.db");
    const auto daily = store::makeDailyCopy(db, db.key(), dir / "kopie", {2025, 3, 1});
    ASSERT_TRUE(daily);
    const auto beforeUpgrade = store::copyBeforeUpgrade(db, "1.8.0");
    for (const auto& copy : {manual, *daily, beforeUpgrade}) {
        SCOPED_TRACE(copy.string());
        EXPECT_FALSE(tryOpen(copy, kKey)) << "a copy opens with the program's key";
        EXPECT_TRUE(tryOpen(copy, "hasło bazy"));
    }

    // A copy under another password: refused without it or with a wrong one, restored with it;
    // the restored rows then live under the database's own password.
    {
        auto other = openShippedCopy(dir, "other.db");
        addClients(other, 4);
        store::setPassword(other, "hasło kopii");
    }
    NullLog log;
    const struct {
        std::vector<std::string> typed;
        const char* refusal;
    } refused[] = {
        {{}, "nie otwiera się kluczem programu"},
        {{"hasło bazy", "zle"}, "Nieprawidłowe hasło kopii"},
    };
    for (const auto& c : refused) {
        Typed typed{c.typed};
        try {
            store::restoreDatabase(db, kKey, dir / "other.db", dir / "kopie", log, typed.source());
            FAIL() << "a copy of another password was restored";
        } catch (const store::CopyError& e) {
            EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << e.what();
        }
        EXPECT_EQ(db.scalar<std::int64_t>("SELECT count(*) FROM t_info"), 1);
    }
    Typed right{{"hasło kopii"}};
    store::restoreDatabase(db, kKey, dir / "other.db", dir / "kopie", log, right.source());
    EXPECT_EQ(right.calls, 1);
    EXPECT_EQ(db.scalar<std::int64_t>("SELECT count(*) FROM t_info"), 4);
    EXPECT_FALSE(tryOpen(dir / "db.db", "hasło kopii"));
    auto reopened = tryOpen(dir / "db.db", "hasło bazy");
    ASSERT_TRUE(reopened) << "the restore changed the database's password";
    EXPECT_EQ(reopened->scalar<std::int64_t>("SELECT count(*) FROM t_info"), 4);

    // A copy made under the same password restores without a question.
    Typed unasked;
    store::restoreDatabase(db, kKey, manual, dir / "kopie", log, unasked.source());
    EXPECT_EQ(unasked.calls, 0);
    EXPECT_EQ(db.scalar<std::int64_t>("SELECT count(*) FROM t_info"), 1);
}

// A child re-keys a database of some megabytes and is killed with SIGKILL after a range of
// delays, from before the re-encryption starts to after it ends. Every time the file must open
// with exactly one of the two keys, pass the integrity check and hold the rows it held.
TEST(Password, AKillDuringTheReEncryptionLeavesTheOldKeyOrTheNewOne)
{
    TempDir dir;
    const auto original = dir / "original.db";
    std::string names;
    {
        auto db = openShippedCopy(dir, "original.db");
        addClients(db, 20000);
        names = clientNames(db);
    }
    int oldKey = 0, newKey = 0, inside = 0, runs = 0;
    for (long us = 0; us < 3'000'000; us = us == 0 ? 1000 : us * 3 / 2) {
        SCOPED_TRACE("killed after " + std::to_string(us) + " µs");
        const auto file = dir / "db.db";
        fs::copy_file(original, file, fs::copy_options::overwrite_existing);
        fs::remove(dir / "db.db-journal");
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(ready[0]);
            try {
                auto db = store::Database::open(file, kKey);
                // The delay counts from here: the key derivation of the opening is behind.
                (void)!::write(ready[1], "x", 1);
                store::setPassword(db, "nowe hasło");
            } catch (...) {
                ::_exit(1);
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        char byte = 0;
        ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        ::close(ready[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(us));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);

        // A kill inside the work leaves a hot journal (its header still holds the magic).
        const std::string journal = readFile(dir / "db.db-journal");
        if (journal.size() >= 8 && journal.compare(0, 8, "\xd9\xd5\x05\xf9\x20\xa1\x63\xd7") == 0)
            ++inside;
        // Opened for writing, as the program opens it, the keys in turn: every other time the
        // wrong key meets the hot journal first, and must not harm the file.
        const std::vector<std::string> keys =
            (++runs % 2) ? std::vector<std::string>{"nowe hasło", kKey} : std::vector<std::string>{kKey, "nowe hasło"};
        std::optional<store::Database> db;
        std::string key;
        for (const auto& k : keys) {
            try {
                db.emplace(store::Database::open(file, k));
                key = k;
                break;
            } catch (const store::DatabaseError&) {
            }
        }
        ASSERT_TRUE(db) << "the file opens with neither key";
        EXPECT_FALSE(tryOpen(file, key == kKey ? "nowe hasło" : kKey)) << "the file opens with both keys";
        EXPECT_EQ(db->scalar<std::string>("PRAGMA integrity_check"), "ok");
        EXPECT_EQ(clientNames(*db), names);
        (key == kKey ? oldKey : newKey) += 1;
        if (WIFEXITED(status))
            break; // the re-encryption ended before the kill: later delays land after it too
    }
    EXPECT_GT(oldKey, 0) << "no kill landed before the re-encryption ended";
    EXPECT_GT(newKey, 0) << "the re-encryption never ended";
    EXPECT_GT(inside, 0) << "no kill landed inside the re-encryption";
}
