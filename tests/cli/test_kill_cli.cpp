// The command line killed with SIGKILL part-way through an action: afterwards the database
// passes integrity_check and the action is either wholly done or not done at all (the herd
// import, the territorial-unit update), and a printed document is either the old file or the
// whole new one. Each action is killed after a range of delays, so that the kill lands before,
// inside and after its work; whatever the moment, the same two states are the only ones allowed.

#include "cli_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace zentrix;
using namespace zentrix::clitest;
namespace fs = std::filesystem;

namespace {

// Starts zentrix-cli in `cwd`, waits `delay`, kills it with SIGKILL (if it still runs) and
// reaps it. Returns true when it was killed before it ended by itself.
bool runAndKill(const fs::path& cwd, const std::vector<std::string>& args, std::chrono::microseconds delay)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(cwd.c_str()) != 0)
            ::_exit(126);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        execCli(args);
    }
    std::this_thread::sleep_for(delay);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFSIGNALED(status);
}

// The delays: from at once to well past the end of the action.
std::vector<std::chrono::microseconds> delays()
{
    std::vector<std::chrono::microseconds> out;
    for (long us = 0; us < 4'000'000; us = us == 0 ? 2000 : us * 3 / 2)
        out.emplace_back(us);
    return out;
}

std::string integrity(const Sandbox& box)
{
    return box.open().scalar<std::string>("PRAGMA integrity_check").value_or("?");
}

// Every row of a query as one text.
std::string rows(const Sandbox& box, const std::string& sql)
{
    auto db = box.open();
    auto st = db.prepare(sql);
    std::string out;
    while (st.step()) {
        for (int c = 0; c < st.columnCount(); ++c)
            out += st.getOptText(c).value_or("∅") + '|';
        out += '\n';
    }
    return out;
}

fs::path tercFile()
{
    return fs::path(ZENTRIX_REPORTS_SOURCE).parent_path() / "data" / "teryt" / "TERC.csv";
}

// Runs the action that `prepare` sets up (it returns the command line) once to its end, then
// kills it after each delay on a fresh sandbox: every time the file must be sound and `state`
// must read as before the action or as after it, nothing in between.
template <typename Prepare>
void expectAllOrNothing(Prepare prepare, const std::string& state, const std::string& action)
{
    std::string before, after;
    {
        Sandbox box;
        const std::vector<std::string> args = prepare(box);
        before = rows(box, state);
        const clitest::Run done = runCli(box.dir, args);
        ASSERT_EQ(done.status, 0) << done.err;
        after = rows(box, state);
        ASSERT_NE(before, after) << "the " << action << " changed nothing";
    }
    int killed = 0;
    for (const auto delay : delays()) {
        Sandbox box;
        const std::vector<std::string> args = prepare(box);
        killed += runAndKill(box.dir, args, delay) ? 1 : 0;
        ASSERT_EQ(integrity(box), "ok") << delay.count() << " µs";
        const std::string now = rows(box, state);
        EXPECT_TRUE(now == before || now == after)
            << "a part of the " << action << " stayed after a kill at " << delay.count() << " µs";
    }
    EXPECT_GT(killed, 0) << "no run was killed before it ended";
}

} // namespace

TEST(KilledCli, TheHerdImportIsAllOrNothing)
{
    // A register file of 3,000 cattle, so that the import takes a while.
    std::string file = "num_dz;nm_pr;num_ident;gatunek;data_p;data_w;pl;rasa;data_r\n";
    for (int i = 0; i < 3000; ++i)
        file += "1;123456789;PL" + std::to_string(i) + ";bydło;2023-0" + std::to_string(1 + i % 9) + "-1" +
                std::to_string(i % 10) + ";;" + (i % 2 ? "XX" : "XY") + ";" + (i % 3 ? "HO" : "LM") + ";2022-0" +
                std::to_string(1 + i % 9) + "-0" + std::to_string(1 + i % 9) + "\n";
    auto prepare = [&](const Sandbox& box) {
        const auto client = box.addClient(11);
        // The farm's earlier herd: one row that the import replaces.
        box.open().exec("INSERT INTO t_obrot_stada (id_info, id_year, id_type_animal, stan_na_pocz) VALUES (?1, 11, 3, 7)",
                        client);
        std::ofstream(box.dir / "zwierzeta.csv", std::ios::binary) << file;
        return std::vector<std::string>{"--db", box.db().string(), "import-herd", std::to_string(client),
                                        (box.dir / "zwierzeta.csv").string(), "--yes"};
    };
    const std::string herd = "SELECT id_type_animal, stan_na_pocz, pr_z_ur, pr_z_zakup, pr_razem, roz_sprzed, "
                             "roz_przek, roz_razem, stan_na_kon FROM t_obrot_stada ORDER BY id_info, id_type_animal";
    expectAllOrNothing(prepare, herd, "import");
}

TEST(KilledCli, TheTerritorialUnitUpdateIsAllOrNothing)
{
    const std::string units = "SELECT 'W', id, name_woj, code_woj, out_of_use FROM t_Woj UNION ALL "
                              "SELECT 'P', id, name, code_pow, out_of_use FROM t_Pow UNION ALL "
                              "SELECT 'G', id, Name, code_gmina2, out_of_use FROM t_Gmina UNION ALL "
                              "SELECT 'S', 0, stan_na, 0, 0 FROM t_terc_stan ORDER BY 1, 2";
    // Units the 2025 list renames back: the update has something to change.
    auto prepare = [](const Sandbox& box) {
        box.open().exec("UPDATE t_Pow SET name = 'stara nazwa' WHERE code_woj = 2 AND code_pow = 6");
        return std::vector<std::string>{"--db", box.db().string(), "teryt-update", tercFile().string(), "--yes"};
    };
    expectAllOrNothing(prepare, units, "update");
}

TEST(KilledCli, APrintedDocumentIsTheOldFileOrTheWholeNewOne)
{
    auto prepare = [](const Sandbox& box) {
        fs::copy(ZENTRIX_REPORTS_SOURCE, box.dir / "reports", fs::copy_options::recursive);
        box.open().execScript(readText(ZENTRIX_REPORT_FARM));
    };
    const std::vector<std::string> print{"print", "501", "--only", "plan"};
    const std::string name = "061234567 Gospodarstwo Rolne Żółkiewski (2024) Plan nawożenia.pdf";
    auto leftovers = [](const fs::path& folder) {
        int n = 0;
        for (const auto& e : fs::directory_iterator(folder))
            n += e.path().extension() == ".tmp" ? 1 : 0;
        return n;
    };
    bool leftoverRemoved = false;
    int killed = 0;
    for (const auto delay : delays()) {
        Sandbox box;
        prepare(box);
        // The good PDF of an earlier print, then a farm whose plan prints differently.
        ASSERT_EQ(box.cli(print).status, 0);
        const fs::path pdf = box.dir / "export" / name;
        const std::string old = readText(pdf);
        box.open().exec("UPDATE t_info SET name_firm = 'Gospodarstwo Rolne Żółkiewski' || ' ' WHERE id = 501");
        std::vector<std::string> args{"--db", box.db().string()};
        args.insert(args.end(), print.begin(), print.end());
        killed += runAndKill(box.dir, args, delay) ? 1 : 0;
        ASSERT_TRUE(fs::exists(pdf)) << delay.count() << " µs";
        const std::string now = readText(pdf);
        if (now != old) {
            // The new file is whole: it ends with the PDF trailer and the reader takes it.
            ASSERT_GT(now.size(), 1000u);
            EXPECT_NE(now.rfind("%%EOF"), std::string::npos) << delay.count() << " µs";
            EXPECT_GE(now.size() - now.rfind("%%EOF"), 5u);
            EXPECT_LE(now.size() - now.rfind("%%EOF"), 7u);
            EXPECT_EQ(std::system(("pdfinfo '" + pdf.string() + "' >/dev/null 2>&1").c_str()), 0);
        }
        EXPECT_EQ(integrity(box), "ok");

        // A temporary file the killed print left behind is removed by a later print into the
        // folder once it has lain there unwritten for a while (checked once, on the first kill
        // that leaves one; its time is set back instead of waiting).
        if (!leftoverRemoved && leftovers(pdf.parent_path()) > 0) {
            for (const auto& e : fs::directory_iterator(pdf.parent_path()))
                if (e.path().extension() == ".tmp")
                    fs::last_write_time(e.path(), fs::file_time_type::clock::now() - std::chrono::hours(1));
            ASSERT_EQ(box.cli(print).status, 0);
            EXPECT_EQ(leftovers(pdf.parent_path()), 0) << delay.count() << " µs";
            leftoverRemoved = true;
        }
    }
    EXPECT_GT(killed, 0) << "no run was killed before it ended";
}

namespace {

// The schema (without the pages the tables happen to lie on) and every row of every table, each
// table's rows sorted: two files that read alike here hold the same.
std::string wholeContent(const fs::path& file)
{
    auto db = store::Database::open(file, kKey);
    std::string out;
    std::vector<std::string> tables;
    {
        auto st = db.prepare("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name");
        while (st.step()) {
            for (int c = 0; c < 4; ++c)
                out += st.getOptText(c).value_or("∅") + '|';
            out += '\n';
            if (st.getText(0) == "table")
                tables.push_back(st.getText(1));
        }
    }
    for (const auto& table : tables) {
        // Names from the file's own schema, quoted.
        auto st = db.prepare("SELECT * FROM \"" + table + "\"");
        std::vector<std::string> rowsOf;
        while (st.step()) {
            std::string row;
            for (int c = 0; c < st.columnCount(); ++c)
                row += st.getOptText(c).value_or("∅") + '|';
            rowsOf.push_back(std::move(row));
        }
        std::sort(rowsOf.begin(), rowsOf.end());
        out += "== " + table + " (" + std::to_string(rowsOf.size()) + ")\n";
        for (const auto& r : rowsOf)
            out += r + '\n';
    }
    return out;
}

std::string storedVersion(const fs::path& file)
{
    return store::Database::open(file, kKey).scalar<std::string>("select prog_ver from t_options").value_or("");
}

} // namespace

TEST(KilledCli, AnUpgradeKilledAtAnyMomentEndsAsACleanOne)
{
    // Databases of two old versions, as the program made them then; each is upgraded once to its
    // end, then again and again killed after a range of delays and upgraded anew: the file must
    // be sound after the kill and end with the schema and every row of the clean upgrade.
    for (const std::string from : {"1.5.1", "1.6.4"}) {
        SCOPED_TRACE(from);
        Sandbox made;
        const fs::path old = made.dir / "old.db";
        ASSERT_EQ(runCli(made.dir, {"create-db", old.string(), "--up-to", from}).status, 0);

        std::string clean;
        std::chrono::microseconds took{};
        {
            Sandbox box;
            fs::copy_file(old, box.db(), fs::copy_options::overwrite_existing);
            const auto start = std::chrono::steady_clock::now();
            const clitest::Run r = box.cli({"upgrade"});
            took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
            ASSERT_EQ(r.status, 0) << r.err;
            clean = wholeContent(box.db());
        }
        ASSERT_NE(clean, wholeContent(old)) << "the upgrade changed nothing";

        // From at once to past the end of a whole run, evenly.
        std::vector<std::chrono::microseconds> spread{std::chrono::microseconds(0)};
        for (int i = 1; i <= 15; ++i)
            spread.push_back(took * i / 12);
        // On a loaded machine the steps' moments move: until one kill has landed between two steps,
        // finer delays over a whole run are added (the results of every kill are checked alike).
        for (int i = 1; i <= 47; ++i)
            spread.push_back(took * i / 48);
        const std::size_t evenly = 16;
        int killed = 0;
        int midLadder = 0;
        for (std::size_t k = 0; k < spread.size(); ++k) {
            if (k >= evenly && midLadder > 0)
                break;
            const auto delay = spread[k];
            SCOPED_TRACE(std::to_string(delay.count()) + " µs");
            Sandbox box;
            fs::copy_file(old, box.db(), fs::copy_options::overwrite_existing);
            killed += runAndKill(box.dir, {"--db", box.db().string(), "upgrade"}, delay) ? 1 : 0;
            ASSERT_EQ(integrity(box), "ok");
            const std::string at = storedVersion(box.db());
            midLadder += at != from && at != "1.8.11" ? 1 : 0;

            const clitest::Run again = box.cli({"upgrade"});
            ASSERT_EQ(again.status, 0) << "killed at " << at << ": " << again.err;
            EXPECT_EQ(again.out, "1.8.11\n");
            EXPECT_EQ(wholeContent(box.db()), clean) << "killed at " << at;
        }
        EXPECT_GT(killed, 0) << "no run was killed before it ended";
        EXPECT_GT(midLadder, 0) << "no kill landed between two steps of the ladder (a whole run took "
                                << took.count() << " µs)";
    }
}
