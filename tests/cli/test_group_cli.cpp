// Group changes end to end: parcels-set, group-add, group-change and group-delete of the real
// command-line program on a copy of the shipped database with complete reference values.

#include "cli_support.h"
#include "plan/test_plan_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zentrix;
using namespace zentrix::clitest;

namespace {

// SetUp gives each test complete reference values, two full parcels A and B, and one mineral
// fertilizer with 1000 in stock. The tests then drive the program on that database and read the
// results back through fresh connections.
class GroupCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        client_ = box_.addClient(10);
        auto db = box_.open();
        zentrix::testing::writeCompleteReference(db);
        const app::FarmYear fy{client_, 10};
        a_ = zentrix::testing::addFullParcel(db, fy, "A");
        b_ = zentrix::testing::addFullParcel(db, fy, "B");
        // Parcel A gets 2.35 ha while B keeps 2 ha, so per-parcel totals differ: 30 kg/ha becomes
        // 70.5 on A.
        db.exec("UPDATE t_plan_nawozovy SET pow_h = 2.35 WHERE id = ?1", a_);
        mineral_ = zentrix::testing::addMineralFertilizer(db, fy, 34, 0, 0, 1000);
    }

    // Each helper opens a new connection, so it reads what the program has committed.
    clitest::Run run(std::vector<std::string> args) const { return box_.cli(std::move(args)); }
    std::string client() const { return std::to_string(client_); }
    std::string parcels() const { return std::to_string(a_) + "," + std::to_string(b_); }
    // The table name is pasted into the SQL, so only fixed names from the tests are passed here.
    std::int64_t count(const std::string& table) const
    {
        return *box_.open().scalar<std::int64_t>("SELECT count(*) FROM " + table);
    }

    Sandbox box_;
    std::int64_t client_ = 0, a_ = 0, b_ = 0, mineral_ = 0;
};

} // namespace

TEST_F(GroupCli, ParcelsSetChangesCropOrSoilAndCountsIncompleteParcels)
{
    // "4,5" uses a decimal comma and is read as 4.5, so the two parcels sum to 9. The crop is set
    // by `id_uprawa` and `id_type_plant` together.
    auto r = run({"parcels-set", client(), "--parcels", parcels(), "plon_t=4,5", "id_uprawa=900", "id_type_plant=1"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Zmieniono działek: 2\nPominięto działek niekompletnych: 0\n");
    EXPECT_EQ(*box_.open().scalar<double>("SELECT sum(plon_t) FROM t_plan_nawozovy"), 9);

    // With no plant type, B counts as incomplete. The soil change still reaches both parcels, and
    // B is reported in the skipped line as well.
    box_.open().exec("UPDATE t_plan_nawozovy SET id_type_plant = 0 WHERE id = ?1", b_);
    r = run({"parcels-set", client(), "--parcels", parcels(), "id_z_Mg=1", "id_kat_gleby=55"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Zmieniono działek: 2\nPominięto działek niekompletnych: 1\n");
    EXPECT_EQ(*box_.open().scalar<std::int64_t>("SELECT count(*) FROM t_plan_nawozovy WHERE id_kat_gleby = 55"), 2);

    // Refusals: a yield that is not a number, crop and soil mixed, a column that is not grouped.
    struct Case {
        std::vector<std::string> fields;
        int status;
        const char* message;
    };
    // A bad value gives status 1 with the group error message. Mixing crop and soil fields, or
    // naming a column that is not changed by group, gives status 64.
    const Case cases[] = {
        {{"plon_t=x", "id_uprawa=900", "id_type_plant=1"}, 1,
         "Błąd modyfikacji danych grupy. Spróbuj ponownie\nNieprawidłowa wartość pola \"Plon w t/ha\": \"x\""},
        {{"plon_t=3", "id_uprawa=900", "id_type_plant=1", "id_z_pH=1"}, 64, "nie jedno i drugie"},
        {{"pow_h=3"}, 64, "nie jest zmieniane grupowo"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"parcels-set", client(), "--parcels", parcels()};
        args.insert(args.end(), c.fields.begin(), c.fields.end());
        r = run(args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    // The sum is still 9, so none of the refused calls wrote a yield.
    EXPECT_EQ(*box_.open().scalar<double>("SELECT sum(plon_t) FROM t_plan_nawozovy"), 9);
}

TEST_F(GroupCli, AddChangeAndDeleteRowsOfManyParcels)
{
    // Without a crop, B is the incomplete parcel that `--full` skips below.
    box_.open().exec("UPDATE t_plan_nawozovy SET id_uprawa = 0 WHERE id = ?1", b_);
    const std::string fert = std::to_string(mineral_);
    auto r = run({"group-add", "mineral", client(), "--parcels", parcels(), fert, "abc", "10.03.2024", "2"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Błąd modyfikacji danych grupy. Spróbuj ponownie\n"), std::string::npos) << r.err;
    // The non-numeric dose "abc" is refused before any row is written.
    EXPECT_EQ(count("t_plan_nawozovy_mineral_detail"), 0);

    r = run({"group-add", "mineral", client(), "--parcels", parcels(), fert, "30", "10.03.2024", "2", "--full"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Dodano wpisów: 1\nPominięto działek niekompletnych: 1\n");
    auto db = box_.open();
    // 30 kg/ha on A's 2.35 ha is 70.5. `chk_full_data` is 1 because of `--full`.
    EXPECT_EQ(*db.scalar<std::string>("SELECT col_naw_mineral_tn_ga || '/' || col_naw_mineral_tn_pow || '/' || "
                                      "data_add_mineral || '/' || chk_full_data FROM t_plan_nawozovy_mineral_detail"),
              "30.0/70.5/10.03.2024/1");
    const auto row = std::to_string(*db.scalar<std::int64_t>("SELECT id FROM t_plan_nawozovy_mineral_detail"));

    // "2,5" is read as 2.5, and 2.5 × 2.35 = 5.875 is stored as 5.88. `--fact` sets
    // `chk_fact_data`, so the two flags read "11".
    r = run({"group-change", "mineral", client(), "--rows", row, "--dose", "2,5", "--term", "1", "--date",
             "01.10.2023", "--fact"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Zmieniono wpisów: 1\nPominięto działek niekompletnych: 0\n");
    EXPECT_EQ(*box_.open().scalar<std::string>("SELECT col_naw_mineral_tn_ga || '/' || col_naw_mineral_tn_pow || '/' || "
                                               "data_add_mineral || '/' || chk_fact_data || chk_full_data FROM "
                                               "t_plan_nawozovy_mineral_detail"),
              "2.5/5.88/01.10.2023/11");
    // Outside the autumn window of the year 2024.
    r = run({"group-change", "mineral", client(), "--rows", row, "--term", "1", "--date", "01.12.2023"});
    // The term 1 date 01.12.2023 falls after the window the message names, so the row keeps its
    // 01.10.2023 date.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Wybrana data nie mieści się w okresie od 01.07.2023 do"), std::string::npos) << r.err;

    r = run({"group-delete", "mineral", client(), "--rows", row});
    // Without `--yes`, delete prints its confirmation question on stderr, exits with 1 and keeps
    // the row.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Czy na pewno chcesz usunąć wybrane wpisy z rejestru nawozów mineralnych?"), std::string::npos);
    EXPECT_EQ(count("t_plan_nawozovy_mineral_detail"), 1);
    r = run({"group-delete", "mineral", client(), "--rows", row, "--yes"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Usunięto wpisów: 1\nPominięto działek niekompletnych: 0\n");
    EXPECT_EQ(count("t_plan_nawozovy_mineral_detail"), 0);
    // The stock balance is back at 1000 once the only row has been deleted.
    EXPECT_EQ(*box_.open().scalar<double>("SELECT saldo FROM t_list_mineral_nitr_fert WHERE id = ?1", mineral_), 1000);
}

TEST_F(GroupCli, BeyondTheStockOrFullCoverageAsksBeforeAddingOrChanging)
{
    const std::string fert = std::to_string(mineral_);
    // 300 kg/ha on 2.35 + 2 ha = 1305 kg of the 1000 in stock.
    auto r = run({"group-add", "mineral", client(), "--parcels", parcels(), fert, "300", "10.03.2024", "2"});
    // 300 × (2.35 + 2) = 1305 kg against 1000 in stock gives −305, printed with a decimal comma.
    // Without `--yes` nothing is stored.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Saldo nawozu \"Mineralny\" spadnie do -305,00 kg.\nZapisać?"), std::string::npos) << r.err;
    EXPECT_EQ(count("t_plan_nawozovy_mineral_detail"), 0);
    r = run({"group-add", "mineral", client(), "--parcels", parcels(), fert, "300", "10.03.2024", "2", "--yes"});
    ASSERT_EQ(r.status, 0) << r.err;
    // With `--yes`, each of the two parcels gets its own row.
    EXPECT_EQ(count("t_plan_nawozovy_mineral_detail"), 2);

    // 400 kg/ha: 136 kg N × 0.9 taken up of the 100 allowed on each parcel.
    const auto row = std::to_string(*box_.open().scalar<std::int64_t>(
        "SELECT id FROM t_plan_nawozovy_mineral_detail WHERE id_plan_nawozovy = ?1", a_));
    r = run({"group-change", "mineral", client(), "--rows", row, "--dose", "400"});
    EXPECT_EQ(r.status, 1);
    // 136 kg N × 0.9 = 122.4 against the 100 allowed, which is printed as 122,40 %.
    EXPECT_NE(r.err.find("Działka A: pokrycie zapotrzebowania na azot wyniesie 122,40 % (więcej niż 100 %)."),
              std::string::npos)
        << r.err;
    // The refused change leaves the dose at 300.
    EXPECT_EQ(*box_.open().scalar<double>("SELECT col_naw_mineral_tn_ga FROM t_plan_nawozovy_mineral_detail "
                                          "WHERE id = ?1",
                                          static_cast<std::int64_t>(std::stoll(row))),
              300);
    r = run({"group-change", "mineral", client(), "--rows", row, "--dose", "400", "--yes"});
    ASSERT_EQ(r.status, 0) << r.err;
}
