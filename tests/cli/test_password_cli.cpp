// The adviser's own password on the command line: password-set and password-remove re-encrypt
// the database, every command then needs the password (ZENTRIX_PASSWORD or typed on the terminal
// without echo), a wrong one changes nothing, copies carry it, and a restore asks for a copy's own.

#include "cli_support.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <thread>
#include <signal.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>

using namespace zentrix;
using namespace zentrix::clitest;
namespace fs = std::filesystem;

namespace {

// zentrix-cli with `variables` in its environment.
Run cliWith(const Sandbox& box, const std::map<std::string, std::string>& variables, std::vector<std::string> args)
{
    std::string program = "env -u ZENTRIX_PASSWORD -u ZENTRIX_NEW_PASSWORD -u ZENTRIX_BACKUP_PASSWORD";
    for (const auto& [name, value] : variables)
        program += " " + shellQuote(name + "=" + value);
    args.insert(args.begin(), {"--db", box.db().string()});
    return runCommand(box.dir, program + " " + shellQuote(ZENTRIX_CLI), args);
}

bool opensWith(const fs::path& file, const std::string& key)
{
    try {
        auto db = store::Database::open(file, key, store::Database::Mode::ReadOnly);
        return true;
    } catch (const store::DatabaseError&) {
        return false;
    }
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

TEST(PasswordCli, SetChangeAndRemoveWithEveryCommandNeedingThePassword)
{
    Sandbox box;
    ASSERT_EQ(box.addClient(11), 1);
    auto r = cliWith(box, {{"ZENTRIX_NEW_PASSWORD", "pierwsze hasło"}}, {"password-set"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "Ustawiono hasło bazy danych.")) << r.out;
    EXPECT_FALSE(opensWith(box.db(), kKey));
    EXPECT_TRUE(opensWith(box.db(), "pierwsze hasło"));

    // Without the password, or with a wrong one, a command fails as a database that does not open
    // (status 3) with a Polish cause, and the file stays as it was.
    const auto bytes = readText(box.db());
    const struct {
        std::map<std::string, std::string> variables;
        const char* cause;
    } refused[] = {
        {{}, "Jeśli baza ma własne hasło"},
        {{{"ZENTRIX_PASSWORD", "pierwsze"}}, "Nieprawidłowe hasło bazy danych."},
        {{{"ZENTRIX_PASSWORD", "pierwsze hasło "}}, "Nieprawidłowe hasło bazy danych."},
    };
    for (const auto& c : refused) {
        r = cliWith(box, c.variables, {"clients"});
        EXPECT_EQ(r.status, 3) << r.out << r.err;
        EXPECT_TRUE(contains(r.err, c.cause)) << r.err;
        EXPECT_EQ(readText(box.db()), bytes);
    }
    EXPECT_TRUE(contains(cliWith(box, {}, {"clients"}).err, "ZENTRIX_PASSWORD"));
    r = cliWith(box, {{"ZENTRIX_PASSWORD", "pierwsze hasło"}}, {"clients"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "TEST")) << r.out;

    // A change needs the current password to open, then takes the new one.
    r = cliWith(box, {{"ZENTRIX_NEW_PASSWORD", "drugie"}}, {"password-set"});
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_TRUE(opensWith(box.db(), "pierwsze hasło"));
    r = cliWith(box, {{"ZENTRIX_PASSWORD", "pierwsze hasło"}, {"ZENTRIX_NEW_PASSWORD", "drugie"}}, {"password-set"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "Zmieniono hasło bazy danych.")) << r.out;
    EXPECT_TRUE(opensWith(box.db(), "drugie"));
    EXPECT_FALSE(opensWith(box.db(), "pierwsze hasło"));

    // Without a new password (no terminal here) nothing changes.
    r = cliWith(box, {{"ZENTRIX_PASSWORD", "drugie"}}, {"password-set"});
    EXPECT_EQ(r.status, 64) << r.err;
    EXPECT_TRUE(contains(r.err, "ZENTRIX_NEW_PASSWORD")) << r.err;
    EXPECT_TRUE(opensWith(box.db(), "drugie"));

    // Removing it asks for --yes, then gives the file back the program's key.
    r = cliWith(box, {{"ZENTRIX_PASSWORD", "drugie"}}, {"password-remove"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(opensWith(box.db(), "drugie"));
    r = cliWith(box, {{"ZENTRIX_PASSWORD", "drugie"}}, {"password-remove", "--yes"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "Usunięto hasło bazy danych.")) << r.out;
    EXPECT_TRUE(opensWith(box.db(), kKey));
    r = cliWith(box, {}, {"clients"});
    EXPECT_EQ(r.status, 0) << r.err;

    // The passwords are nowhere in what the program wrote.
    for (const auto& entry : fs::recursive_directory_iterator(box.dir)) {
        if (!entry.is_regular_file())
            continue;
        const auto text = readText(entry.path());
        for (const char* password : {"pierwsze hasło", "drugie"})
            EXPECT_FALSE(contains(text, password)) << entry.path().filename() << " holds " << password;
    }
}

TEST(PasswordCli, CopiesCarryThePasswordAndARestoreTakesTheCopysOwn)
{
    Sandbox box;
    ASSERT_EQ(box.addClient(11), 1);
    const std::map<std::string, std::string> current{{"ZENTRIX_PASSWORD", "hasło bazy"}};
    ASSERT_EQ(cliWith(box, {{"ZENTRIX_NEW_PASSWORD", "hasło bazy"}}, {"password-set"}).status, 0);

    auto r = cliWith(box, current, {"backup", (box.dir / "kopia.db").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(opensWith(box.dir / "kopia.db", "hasło bazy"));
    EXPECT_FALSE(opensWith(box.dir / "kopia.db", kKey));

    // A copy of another database with a password of its own.
    Sandbox other;
    ASSERT_EQ(other.addClient(11), 1);
    ASSERT_EQ(other.addClient(11), 2);
    ASSERT_EQ(cliWith(other, {{"ZENTRIX_NEW_PASSWORD", "hasło kopii"}}, {"password-set"}).status, 0);
    const auto copy = other.db().string();

    r = cliWith(box, current, {"restore", copy, "--yes"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(contains(r.err, "nie otwiera się kluczem programu")) << r.err;
    auto wrong = current;
    wrong["ZENTRIX_BACKUP_PASSWORD"] = "zle";
    r = cliWith(box, wrong, {"restore", copy, "--yes"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(contains(r.err, "Nieprawidłowe hasło kopii")) << r.err;
    EXPECT_EQ(store::Database::open(box.db(), "hasło bazy").scalar<std::int64_t>("SELECT count(*) FROM t_info"), 1);

    auto right = current;
    right["ZENTRIX_BACKUP_PASSWORD"] = "hasło kopii";
    r = cliWith(box, right, {"restore", copy, "--yes"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The restored rows live under the database's own password.
    EXPECT_FALSE(opensWith(box.db(), "hasło kopii"));
    EXPECT_EQ(store::Database::open(box.db(), "hasło bazy").scalar<std::int64_t>("SELECT count(*) FROM t_info"), 2);
    // Its own copy of the restore (the database as it was) is under the same password too.
    for (const auto& entry : fs::directory_iterator(box.dir / "kopie"))
        EXPECT_TRUE(opensWith(entry.path(), "hasło bazy")) << entry.path();
}

// On a terminal the password is asked for without echo; a wrong one is said and asked again,
// three times at most.
TEST(PasswordCli, OnATerminalThePasswordIsAskedWithoutEcho)
{
    Sandbox box;
    ASSERT_EQ(box.addClient(11), 1);
    ASSERT_EQ(cliWith(box, {{"ZENTRIX_NEW_PASSWORD", "tajne-123"}}, {"password-set"}).status, 0);

    const auto session = [&](const std::vector<std::string>& typed) {
        int master = -1;
        const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
        if (pid == 0) {
            ::unsetenv("ZENTRIX_PASSWORD");
            execCli({"--db", box.db().string(), "clients"});
        }
        std::string seen;
        std::size_t next = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;) {
            pollfd p{master, POLLIN, 0};
            if (std::chrono::steady_clock::now() > deadline || ::poll(&p, 1, 200) < 0)
                break;
            if (p.revents & POLLIN) {
                char buffer[512];
                const auto n = ::read(master, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                seen.append(buffer, static_cast<std::size_t>(n));
            } else if (p.revents & (POLLHUP | POLLERR)) {
                break;
            }
            // Each prompt seen gets the next line typed.
            std::size_t prompts = 0;
            for (auto at = seen.find("Hasło bazy danych: "); at != std::string::npos;
                 at = seen.find("Hasło bazy danych: ", at + 1))
                ++prompts;
            if (prompts > next && next < typed.size()) {
                const std::string line = typed[next++] + "\n";
                (void)!::write(master, line.data(), line.size());
            }
        }
        int status = 0;
        // A program still waiting for input at the deadline is stopped: the test fails, it does not hang.
        pid_t ended = 0;
        for (int i = 0; i < 100 && (ended = ::waitpid(pid, &status, WNOHANG)) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (ended == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
        ::close(master);
        return std::make_pair(WIFEXITED(status) ? WEXITSTATUS(status) : -1, seen);
    };

    const auto [status, seen] = session({"zle", "tajne-123"});
    EXPECT_EQ(status, 0) << seen;
    EXPECT_TRUE(contains(seen, "Nieprawidłowe hasło bazy danych.")) << seen;
    EXPECT_TRUE(contains(seen, "TEST")) << seen;
    EXPECT_FALSE(contains(seen, "tajne-123")) << "the password was echoed: " << seen;
    EXPECT_FALSE(contains(seen, "zle")) << "the password was echoed: " << seen;

    const auto [failed, said] = session({"a", "b", "c", "d"});
    EXPECT_EQ(failed, 3) << said;
    std::size_t prompts = 0;
    for (auto at = said.find("Hasło bazy danych: "); at != std::string::npos; at = said.find("Hasło bazy danych: ", at + 1))
        ++prompts;
    EXPECT_EQ(prompts, 3u) << said;
    EXPECT_TRUE(opensWith(box.db(), "tajne-123"));
}
