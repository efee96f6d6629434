// Contracts end to end: the real command-line program on a copy of the shipped
// database.

#include "cli_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zentrix;
using namespace zentrix::clitest;

namespace {

class ContractCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        client_ = box_.addClient(10);
        auto db = box_.open();
        for (auto [id, name, quantity] : {std::tuple{11001, "Obornik bydlęcy", 20.0}, std::tuple{14001, "Gnojowica", 8.0}})
            db.exec("INSERT INTO t_list_natural (id, id_info, id_year, name, col_natural, col_Azot_tn, saldo) "
                    "VALUES (?2, ?1, 10, ?3, ?4, 5, ?4)",
                    client_, id, name, quantity);
    }

    double saldo(int id) const
    {
        auto db = box_.open();
        return db.scalar<double>("SELECT saldo FROM t_list_natural WHERE id_info = ?1 AND id = ?2", client_, id)
            .value_or(-1);
    }
    std::int64_t lines() const
    {
        auto db = box_.open();
        return db.scalar<std::int64_t>("SELECT count(*) FROM t_contract_detail").value_or(-1);
    }

    Sandbox box_;
    std::int64_t client_ = 0;
};

} // namespace

TEST_F(ContractCli, AContractPassesManureToANeighbourAndTheBalanceFalls)
{
    const auto client = std::to_string(client_);
    const auto add = box_.cli({"contract-add", client, "--number", "1/2024", "--date", "15.03.2024", "--buyer",
                               "Nowak Anna", "--buyer-address", "Wola 5", "--line", "11001=7,5", "14001"});
    ASSERT_EQ(add.status, 0) << add.err;
    const std::string id = add.out.substr(0, add.out.find('\n'));
    EXPECT_DOUBLE_EQ(saldo(11001), 12.5);
    EXPECT_DOUBLE_EQ(saldo(14001), 0);

    const auto list = box_.cli({"contracts", client});
    ASSERT_EQ(list.status, 0) << list.err;
    EXPECT_NE(list.out.find(id + "\t1/2024\t15.03.2024\tNOWAK ANNA\tWola 5\n"), std::string::npos) << list.out;

    const auto show = box_.cli({"contract-show", id});
    ASSERT_EQ(show.status, 0) << show.err;
    EXPECT_NE(show.out.find("\t01.07.2023\t30.06.2024\tObornik bydlęcy\t7,5\t5\n"), std::string::npos) << show.out;
    EXPECT_NE(show.out.find("\tGnojowica\t8\t5\n"), std::string::npos) << show.out;

    // Without --yes the question is answered No.
    const auto no = box_.cli({"contract-delete", id});
    EXPECT_EQ(no.status, 1);
    EXPECT_NE(no.err.find("Czy na pewno chcesz usunąć rekord z tabeli?"), std::string::npos);
    EXPECT_EQ(lines(), 2);
    const auto del = box_.cli({"contract-delete", id, "--yes"});
    ASSERT_EQ(del.status, 0) << del.err;
    EXPECT_EQ(lines(), 0);
    EXPECT_DOUBLE_EQ(saldo(11001), 20);
}

TEST_F(ContractCli, RefusedLinesStoreNothing)
{
    const auto client = std::to_string(client_);
    struct Case {
        std::string line;
        std::string message;
    };
    {
        auto db = box_.open();
        db.exec("UPDATE t_list_natural SET col_natural = 0, saldo = 0 WHERE id = 14001");
    }
    const std::vector<Case> cases = {
        // The first line already takes 1 t of the 20.
        {"11001=25", "przekracza resztki nawozu \"Obornik bydlęcy\" (19)"},
        {"14001", "nie zostało nic do zbycia"},
        {"11001=dużo", "nie jest liczbą"},
        {"99999", "Nie ma nawozu naturalnego o identyfikatorze 99999"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const auto r = box_.cli({"contract-add", client, "--number", "2", "--date", "01.04.2024", "--buyer", "X",
                                 "--line", "11001=1", c.line});
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(lines(), 0);
    }
    const auto badDate = box_.cli({"contract-add", client, "--number", "2", "--date", "2024-04-01", "--buyer", "X",
                                   "--line", "11001"});
    EXPECT_EQ(badDate.status, 64);
    EXPECT_NE(badDate.err.find("\"Data umowy\""), std::string::npos) << badDate.err;
    EXPECT_EQ(lines(), 0);
    EXPECT_DOUBLE_EQ(saldo(11001), 20);
}
