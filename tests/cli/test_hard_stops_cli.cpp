// The command line under hard conditions: two processes writing to one file at once, and a
// process killed (SIGKILL) in the middle of a long change of a large farm. The file must stay sound
// and every action must be all or nothing.

#include "cli_support.h"
#include "plan/test_plan_support.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace zentrix;
using namespace zentrix::clitest;

namespace {

constexpr int kParcels = 3000;

// A farm of kParcels complete parcels with a mineral dose each, written straight into the file.
struct LargeFarm {
    std::int64_t client = 0;
    std::int64_t mineral = 0;
    std::vector<std::int64_t> doseRows;
};

LargeFarm writeLargeFarm(const Sandbox& box)
{
    LargeFarm farm;
    farm.client = box.addClient(10);
    auto db = box.open();
    zentrix::testing::writeCompleteReference(db);
    store::Savepoint unit(db, "farm");
    const app::FarmYear fy{farm.client, 10};
    farm.mineral = zentrix::testing::addMineralFertilizer(db, fy, 34, 10, 5, 1e7);
    zentrix::testing::addNaturalFertilizer(db, fy, 11001, 1e6, 5.0, 3);
    for (int i = 0; i < kParcels; ++i) {
        const auto parcel = zentrix::testing::addFullParcel(db, fy, std::to_string(i + 1));
        zentrix::testing::addNaturalDose(db, parcel, 11001, 10, 1);
        farm.doseRows.push_back(zentrix::testing::addMineralDose(db, parcel, farm.mineral, 50));
    }
    unit.commit();
    return farm;
}

// Everything a plan action may change, as text.
std::string planState(const std::filesystem::path& file)
{
    auto db = store::Database::open(file, kKey);
    std::string out;
    for (const char* table : {"t_plan_nawozovy", "t_plan_nawozovy_natural_detail", "t_plan_nawozovy_mineral_detail",
                              "t_list_natural", "t_list_mineral_nitr_fert"}) {
        auto st = db.prepare(std::string("SELECT * FROM ") + table + " ORDER BY rowid");
        while (st.step()) {
            for (int c = 0; c < st.columnCount(); ++c)
                out += (st.isNull(c) ? std::string("∅") : st.getText(c)) + '|';
            out += '\n';
        }
    }
    return out;
}

std::string integrity(const std::filesystem::path& file)
{
    auto db = store::Database::open(file, kKey);
    std::string out;
    for (auto st = db.prepare("PRAGMA integrity_check"); st.step();)
        out += st.getText(0);
    return out;
}

// True while the file's rollback journal holds a transaction that is not committed (its header
// carries the journal's magic number; a committed journal is kept with a zeroed header).
bool journalIsHot(const std::filesystem::path& file)
{
    static const std::array<unsigned char, 8> magic = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
    std::ifstream in(file.string() + "-journal", std::ios::binary);
    std::array<unsigned char, 8> head{};
    if (!in.read(reinterpret_cast<char*>(head.data()), head.size()))
        return false;
    return head == magic;
}

struct KillOutcome {
    bool killedMidWork = false; // the kill landed while the action's transaction was open
    bool finished = false;      // the program ended on its own before that
};

// Starts zentrix-cli in `dir` with `args` and kills it with SIGKILL as soon as its transaction has
// begun writing to the file.
KillOutcome killDuringWrite(const std::filesystem::path& dir, const std::vector<std::string>& args)
{
    const auto file = dir / "db.db";
    std::filesystem::remove(file.string() + "-journal");
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0)
            _exit(127);
        std::vector<std::string> all = {"--db", "db.db"};
        all.insert(all.end(), args.begin(), args.end());
        std::freopen("/dev/null", "w", stdout);
        execCli(all);
    }
    KillOutcome outcome;
    int status = 0;
    while (true) {
        if (journalIsHot(file)) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            outcome.killedMidWork = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
            outcome.finished = !outcome.killedMidWork;
            return outcome;
        }
        if (waitpid(pid, &status, WNOHANG) == pid) {
            outcome.finished = true;
            return outcome;
        }
        std::this_thread::yield();
    }
}

class HardStops : public ::testing::Test {
protected:
    void SetUp() override { farm_ = writeLargeFarm(box_); }

    // Runs the action to its end on a copy and kills it in the middle on another: the killed copy
    // is sound and holds either the state before the action or the state after it.
    void expectAllOrNothing(const std::vector<std::string>& args)
    {
        Sandbox done;
        std::filesystem::copy_file(box_.db(), done.db(), std::filesystem::copy_options::overwrite_existing);
        const std::string before = planState(box_.db());
        const auto r = done.cli(args);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string after = planState(done.db());
        ASSERT_NE(before, after) << "the action changes the farm";

        // The window between the journal's sync and the commit is short; on a busy machine the
        // program may end before it is seen. Such a run is put back and tried again.
        const auto pristine = box_.dir / "pristine.db";
        std::filesystem::copy_file(box_.db(), pristine);
        KillOutcome outcome;
        for (int attempt = 0; attempt < 8 && !outcome.killedMidWork; ++attempt) {
            std::filesystem::copy_file(pristine, box_.db(), std::filesystem::copy_options::overwrite_existing);
            outcome = killDuringWrite(box_.dir, args);
            if (!outcome.killedMidWork) {
                EXPECT_EQ(planState(box_.db()), after) << "a run that ended by itself did all its work";
            }
        }
        ASSERT_TRUE(outcome.killedMidWork) << "in 8 runs the program always ended before its transaction was seen";
        EXPECT_EQ(integrity(box_.db()), "ok");
        const std::string state = planState(box_.db());
        EXPECT_TRUE(state == before || state == after) << "a part of the action was kept";
        EXPECT_EQ(state, before) << "killed before its commit, the action left nothing";

        // The file works on: the same action now runs to the same end.
        const auto again = box_.cli(args);
        ASSERT_EQ(again.status, 0) << again.err;
        EXPECT_EQ(planState(box_.db()), after);
    }

    Sandbox box_;
    LargeFarm farm_;
};

} // namespace

TEST_F(HardStops, AKilledRegisterRecalculationLeavesTheFarmAsItWas)
{
    expectAllOrNothing({"recalc-register", std::to_string(farm_.client)});
}

TEST_F(HardStops, AKilledGroupChangeLeavesTheFarmAsItWas)
{
    std::string rows;
    for (auto id : farm_.doseRows)
        rows += (rows.empty() ? "" : ",") + std::to_string(id);
    expectAllOrNothing({"group-change", "mineral", std::to_string(farm_.client), "--rows", rows, "--dose", "75"});
}

TEST_F(HardStops, TwoProcessesWritingAtOnceBothFinishAndNoWriteIsLost)
{
    // One process recalculates the large register again and again (a long write each time) while
    // another adds parcels one by one; each command waits for the other's write instead of failing.
    const std::string cli = ZENTRIX_CLI;
    const std::string client = std::to_string(farm_.client);
    std::string script = "cd '" + box_.dir.string() + "' && { (";
    script += "for i in 1 2 3 4 5 6; do '" + cli + "' --db db.db recalc-register " + client +
              " >/dev/null 2>>err1.txt || echo \"$i\" >>fail1.txt; done) & (";
    script += "for i in 1 2 3 4 5 6 7 8 9 10 11 12; do '" + cli + "' --db db.db parcel-add " + client +
              " rol_dz=N$i nom_dz=1/1 pow_h_real=1 pow_h=1 id_uprawa=900 plon_t=5 id_type_plant=1 id_kat_gleby=2 "
              "id_z_pH=1 id_z_P2O5=1 id_z_K2O=1 id_z_Mg=1 >/dev/null 2>>err2.txt || echo \"$i\" >>fail2.txt; done"
              ") & wait; }";
    ASSERT_EQ(std::system(script.c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(box_.dir / "fail1.txt")) << readText(box_.dir / "err1.txt");
    EXPECT_FALSE(std::filesystem::exists(box_.dir / "fail2.txt")) << readText(box_.dir / "err2.txt");
    auto db = box_.open();
    EXPECT_EQ(*db.scalar<std::int64_t>("SELECT count(*) FROM t_plan_nawozovy WHERE id_info = ?1 AND rol_dz LIKE 'N%'",
                                       farm_.client),
              12);
    EXPECT_EQ(integrity(box_.db()), "ok");
}
