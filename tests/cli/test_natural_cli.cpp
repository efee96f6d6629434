// The natural-fertilizer and storage-sizing commands end to end: the real command-line program on
// a copy of the shipped database.

#include "cli_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zentrix;
using namespace zentrix::clitest;

namespace {

class NaturalCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        client_ = box_.addClient(10);
        auto db = open();
        // Group 1: 10 head on deep litter, 100 t of manure with 500 kg N.
        db.exec("UPDATE t_type_animal SET coef_DJP = 1.0 WHERE id = 3");
        db.exec("UPDATE t_container_volume_coef SET coef_po = 2, coef_ZnGke = 0, coef_ZnGce = 0 WHERE id = 1");
        db.exec("INSERT INTO t_obrot_stada (id_info, id_year, id_type_animal, gl_ob_col_sr, gl_ob_prod_og, "
                "gl_ob_og_v_naw) VALUES (?1, 10, 3, 10, 100, 500)",
                client_);
    }

    store::Database open() const { return box_.open(); }
    clitest::Run run(std::vector<std::string> args) const { return box_.cli(std::move(args)); }

    std::int64_t entries() const
    {
        auto db = open();
        return *db.scalar<std::int64_t>("SELECT count(*) FROM t_list_natural WHERE id_info = ?1", client_);
    }

    Sandbox box_;
    std::int64_t client_ = 0;
};

} // namespace

TEST_F(NaturalCli, GenerateBuildsTheListAndNaturalListShowsItsBalances)
{
    const auto client = std::to_string(client_);
    const auto gen = run({"generate", client});
    ASSERT_EQ(gen.status, 0) << gen.err;
    EXPECT_NE(gen.out.find("11001\tObornik z obory głębokiej (Bydło mleczne)\t0\t100,00\t5,00\t500,00"),
              std::string::npos)
        << gen.out;
    EXPECT_NE(gen.out.find("40001\tWymieszanie nawozu z glebą"), std::string::npos);
    EXPECT_NE(gen.out.find("Razem\t\t\t100,00\t\t500,00"), std::string::npos) << gen.out;
    EXPECT_EQ(entries(), 3);

    ASSERT_EQ(run({"generate", client}).status, 0);
    EXPECT_EQ(entries(), 3) << "regenerating gives the same list";

    {
        auto db = open();
        db.exec("INSERT INTO t_contract (id_info, id_year) VALUES (?1, 10)", client_);
        db.exec("INSERT INTO t_contract_detail (id_contract, id_year, id_naw, col_naw) VALUES (?1, 10, 11001, 40)",
                db.lastInsertRowId());
    }
    ASSERT_EQ(run({"generate", client}).status, 0);
    const auto list = run({"natural-list", client});
    ASSERT_EQ(list.status, 0) << list.err;
    // 40 t of 100 under contracts: 40 % used, 60 t left.
    EXPECT_NE(list.out.find("\t0,00\t40,00\t40,00\t60,00\n"), std::string::npos) << list.out;
}

TEST_F(NaturalCli, NaturalDeleteNeedsYesAndIsRefusedForAnAppliedEntry)
{
    const auto client = std::to_string(client_);
    ASSERT_EQ(run({"generate", client}).status, 0);

    auto r = run({"natural-delete", client, "40002"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Czy na pewno chcesz usunąć informacje?"), std::string::npos) << r.err;
    EXPECT_EQ(entries(), 3);

    r = run({"natural-delete", client, "40002", "--yes"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(entries(), 2);

    {
        auto db = open();
        db.exec("INSERT INTO t_plan_nawozovy (id_info, id_year, pow_h) VALUES (?1, 10, 1)", client_);
        db.exec("INSERT INTO t_plan_nawozovy_natural_detail (id_plan_nawozovy, id_naw_natural, col_naw_natur_tn) "
                "VALUES (?1, 11001, 5)",
                db.lastInsertRowId());
    }
    r = run({"natural-delete", client, "11001", "--yes"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Usuwanie jest zabronione, ponieważ część tego nawozu jest rozprowadzana!"), std::string::npos);
    EXPECT_EQ(entries(), 2);

    EXPECT_NE(run({"natural-delete", client, "123", "--yes"}).status, 0);
    EXPECT_NE(run({"natural-list", "999999"}).status, 0);
}

TEST_F(NaturalCli, StorageComputesOrRefusesTheHeight)
{
    const auto client = std::to_string(client_);
    auto r = run({"storage-show", client});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("W=2\t"), std::string::npos) << "the height proposed when the tab is shown";
    EXPECT_NE(r.out.find("Wyniki aktualne: nie"), std::string::npos);

    r = run({"storage", client, "--answers", "chk_1=1", "U1=50", "G2=12,5"});
    ASSERT_EQ(r.status, 0) << r.err;
    // X1 = 2 × 10 = 20 → 10 m2 at 2 m, 5 m2 with half under contracts, 2.08 for 5 months.
    EXPECT_NE(r.out.find("X1_10=10,00\t"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("X1_13=5,00\t"), std::string::npos);
    EXPECT_NE(r.out.find("X_16=2,08\t"), std::string::npos);
    EXPECT_NE(r.out.find("U2=50\t"), std::string::npos) << "copied from U1";
    EXPECT_NE(r.out.find("G2=12,5\t"), std::string::npos);
    EXPECT_NE(r.out.find("Wyniki aktualne: tak"), std::string::npos);

    r = run({"storage", client, "--answers", "W=0", "U1=100"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Wysokość składowania obornika na płycie nie może wynosić 0. Zasugerowano 2m\n");
    EXPECT_TRUE(r.out.empty());
    r = run({"storage-show", client});
    EXPECT_NE(r.out.find("X1_13=5,00\t"), std::string::npos) << "nothing stored by the refused save";
    EXPECT_NE(r.out.find("U1=50\t"), std::string::npos);
    // Without answers the command still saves and recalculates what is stored.
    r = run({"storage", client});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("X1_13=5,00\t"), std::string::npos);
    EXPECT_NE(r.out.find("Wyniki aktualne: tak"), std::string::npos);

    EXPECT_EQ(run({"storage", client, "--answers", "X9=1"}).status, 64);
    EXPECT_EQ(run({"storage", client, "chk_1=2"}).status, 64);
}
