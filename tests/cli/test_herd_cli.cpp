// The herd commands end to end: the real command-line program on a copy of the shipped database,
// checked through the stored rows.

#include "cli_support.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace zentrix;
using namespace zentrix::clitest;

namespace {

class HerdCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Type 3 gets coefficients of its own here (the shipped ones may be empty).
        auto db = open();
        db.exec("UPDATE t_type_animal SET coef_DJP = 0.8, time_p = 12, gl_ob_prod_sz = 1.115, gl_ob_zaw = 4.1, "
                "war_kon = 0.9, G_c = 1, w_og = 1 WHERE id = 3");
    }

    store::Database open() const { return box_.open(); }
    std::int64_t addClient(std::int64_t yearId) const { return box_.addClient(yearId, 0); }
    clitest::Run run(std::vector<std::string> args) const { return box_.cli(std::move(args)); }

    std::optional<double> stored(std::int64_t rowId, const std::string& column) const
    {
        auto db = open();
        return db.scalar<double>("SELECT " + column + " FROM t_obrot_stada WHERE id = ?1", rowId);
    }

    std::string typeName() const
    {
        auto db = open();
        return db.scalar<std::string>("SELECT name FROM t_type_animal WHERE id = 3").value_or("");
    }

    std::int64_t rowCount() const
    {
        auto db = open();
        return db.scalar<std::int64_t>("SELECT count(*) FROM t_obrot_stada").value_or(-1);
    }

    Sandbox box_;
};

} // namespace

TEST_F(HerdCli, AddAppliesTheTypeThenEachFieldInTheOrderGiven)
{
    const auto client = addClient(10);
    const auto r = run({"herd-add", std::to_string(client), "3", "stan_na_pocz=10", "pr_z_ur=2", "Il_mies_grup=6",
                        "gl_ob_col_sr=2,5"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto id = std::stoll(r.out);
    EXPECT_EQ(stored(id, "id_info"), std::optional(static_cast<double>(client)));
    EXPECT_EQ(stored(id, "id_year"), std::optional(10.0));
    EXPECT_EQ(stored(id, "id_type_animal"), std::optional(3.0));
    // Months 6 typed after the type's 12: end 12, throughput 0 + (12 − 10) / 2 = 1, average 6 × 1 / 12,
    // units 0.5 × 0.8.
    EXPECT_EQ(stored(id, "pr_razem"), std::optional(2.0));
    EXPECT_EQ(stored(id, "stan_na_kon"), std::optional(12.0));
    EXPECT_EQ(stored(id, "przelotow"), std::optional(1.0));
    EXPECT_EQ(stored(id, "stan_sr"), std::optional(0.5));
    EXPECT_EQ(stored(id, "col_DJP"), std::optional(0.4));
    // 2.5 × 1.115 = 2.7875 → 2.79; 2.79 × 4.1 = 11.439 → 11.44.
    EXPECT_EQ(stored(id, "gl_ob_col_sr"), std::optional(2.5));
    EXPECT_EQ(stored(id, "gl_ob_prod_og"), std::optional(2.79));
    EXPECT_EQ(stored(id, "gl_ob_og_v_naw"), std::optional(11.44));
}

TEST_F(HerdCli, EditRunsTheSameRulesAsTheWindow)
{
    const auto client = addClient(10);
    const auto added = run({"herd-add", std::to_string(client), "3", "stan_na_pocz=10", "pr_z_ur=2",
                            "gl_ob_col_sr=2.5", "Il_mies_grup=6"});
    ASSERT_EQ(added.status, 0) << added.err;
    const auto id = std::stoll(added.out);

    const auto r = run({"herd-edit", std::to_string(id), "roz_sprzed=1", "w_og=1"});
    ASSERT_EQ(r.status, 0) << r.err;
    // End 11, throughput 1 + (11 − 10) / 2 = 1.5, average 0.75, units 0.6; nitrogen with 4.1 × 0.9 = 3.69.
    EXPECT_EQ(stored(id, "roz_razem"), std::optional(1.0));
    EXPECT_EQ(stored(id, "stan_na_kon"), std::optional(11.0));
    EXPECT_EQ(stored(id, "stan_sr"), std::optional(0.75));
    EXPECT_EQ(stored(id, "col_DJP"), std::optional(0.6));
    EXPECT_EQ(stored(id, "gl_ob_og_v_naw"), std::optional(10.3));
    EXPECT_EQ(stored(id, "gl_ob_sr_zaw"), std::optional(3.69));
    EXPECT_EQ(stored(id, "id_info"), std::optional(static_cast<double>(client)));
}

TEST_F(HerdCli, RefusedInputStoresNothing)
{
    const auto client = addClient(10);
    struct Case { std::vector<std::string> fields; const char* message; };
    const Case cases[] = {
        {{"stan_na_pocz=10", "kolor=5"}, "Nieznane pole \"kolor\""},
        {{"stan_na_pocz=dziesięć"}, "nie jest liczbą"},
        {{"stan_na_pocz=2,5"}, "nie jest liczbą całkowitą"},
        {{"stan_sr=5"}, "jest obliczane"},
        {{"gl_ob_col_sr=100000000"}, "poza zakresem"},
        {{"stan_na_pocz=-5"}, "Wartość pola \"Stan na początku roku (w sztukach)\" (stan_na_pocz) nie może być ujemna"},
        {{"roz_pad=-1"}, "(roz_pad) nie może być ujemna"},
        {{"Il_mies_grup=-3"}, "(Il_mies_grup) nie może być ujemna"},
        {{"gl_ob_col_sr=-0,5"}, "(gl_ob_col_sr) nie może być ujemna"},
        {{"stan_na_pocz"}, "POLE=WARTOŚĆ"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"herd-add", std::to_string(client), "3"};
        args.insert(args.end(), c.fields.begin(), c.fields.end());
        const auto r = run(args);
        EXPECT_NE(r.status, 0) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
    EXPECT_EQ(rowCount(), 0);

    const auto unknownType = run({"herd-add", std::to_string(client), "999999"});
    EXPECT_NE(unknownType.status, 0);
    EXPECT_EQ(rowCount(), 0);

    const auto added = run({"herd-add", std::to_string(client), "3", "stan_na_pocz=4"});
    ASSERT_EQ(added.status, 0) << added.err;
    const auto id = std::stoll(added.out);
    const auto r = run({"herd-edit", std::to_string(id), "stan_na_pocz=7", "pr_z_ur=x"});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("pr_z_ur"), std::string::npos) << r.err;
    EXPECT_EQ(stored(id, "stan_na_pocz"), std::optional(4.0)) << "the first, good assignment is not stored either";
}

TEST_F(HerdCli, CopyFromThePreviousYearAsksAndRefusesAsTheWindowDoes)
{
    const auto client = addClient(9); // 2023
    ASSERT_EQ(run({"herd-add", std::to_string(client), "3", "stan_na_pocz=10", "pr_z_ur=2"}).status, 0);
    ASSERT_EQ(run({"herd-add", std::to_string(client), "3", "stan_na_pocz=5"}).status, 0);
    {
        auto db = open();
        db.exec("UPDATE t_info SET id_year = 10 WHERE id = ?1", client); // now 2024
    }

    const auto unanswered = run({"herd-copy-prev", std::to_string(client)});
    EXPECT_EQ(unanswered.status, 1);
    EXPECT_NE(unanswered.err.find("Załadować dane z poprzedniego roku??"), std::string::npos) << unanswered.err;
    EXPECT_EQ(rowCount(), 2);

    const auto copied = run({"herd-copy-prev", std::to_string(client), "--yes"});
    ASSERT_EQ(copied.status, 0) << copied.err;
    EXPECT_EQ(copied.out, "2\n");
    {
        auto db = open();
        auto st = db.prepare("SELECT stan_na_pocz FROM t_obrot_stada WHERE id_info = ?1 AND id_year = 10 ORDER BY id");
        st.bind(1, client);
        std::vector<std::int64_t> starts;
        while (st.step())
            starts.push_back(st.getInt64(0));
        EXPECT_EQ(starts, (std::vector<std::int64_t>{12, 5}));
    }

    const auto again = run({"herd-copy-prev", std::to_string(client), "--yes"});
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("Ładowanie nie jest możliwe. W bieżącym roku sprawozdawczym są już wpisy."),
              std::string::npos)
        << again.err;
    EXPECT_EQ(rowCount(), 4);
}

TEST_F(HerdCli, DeleteNeedsItsAnswer)
{
    const auto client = addClient(10);
    const auto added = run({"herd-add", std::to_string(client), "3"});
    ASSERT_EQ(added.status, 0) << added.err;
    const auto id = std::stoll(added.out);

    const auto unanswered = run({"herd-delete", std::to_string(id)});
    EXPECT_EQ(unanswered.status, 1);
    EXPECT_NE(unanswered.err.find("Czy na pewno chcesz usunąć informacje?"), std::string::npos);
    EXPECT_EQ(rowCount(), 1);

    EXPECT_EQ(run({"herd-delete", std::to_string(id), "--yes"}).status, 0);
    EXPECT_EQ(rowCount(), 0);
    EXPECT_NE(run({"herd-delete", std::to_string(id), "--yes"}).status, 0) << "no such row any more";
}

// A type without litterless coefficients: the row shows "brak danych" where its figures wait;
// herd-recalc fills them once the coefficients are there and reports what still waits.
TEST_F(HerdCli, RecalcComputesWhatTheFilledCoefficientsAllowAndReportsWhatStillWaits)
{
    const auto client = addClient(10);
    {
        auto db = open();
        db.exec("UPDATE t_type_animal SET bz_gpo_sz = NULL, bz_gpo_zaw = NULL, Bz_c = 1 WHERE id = 3");
    }
    const auto added = run({"herd-add", std::to_string(client), "3", "stan_na_pocz=21", "bz_col_sr=21"});
    ASSERT_EQ(added.status, 0) << added.err;
    const auto id = std::stoll(added.out);
    EXPECT_EQ(stored(id, "bz_prod_og"), std::nullopt);

    const auto shown = run({"herd-show", std::to_string(id)});
    ASSERT_EQ(shown.status, 0) << shown.err;
    EXPECT_NE(shown.out.find("bz_prod_og\tbrak danych\n"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("bz_og_v_naw\tbrak danych\n"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("col_DJP\t16,8\n"), std::string::npos) << "21 head × 0.8: " << shown.out;

    auto recalc = run({"herd-recalc", std::to_string(client)});
    ASSERT_EQ(recalc.status, 0) << recalc.err;
    EXPECT_EQ(recalc.out, "Przeliczono wiersze obrotu stada: 1, zmienione: 0\n"
                          "Wiersze bez potrzebnych współczynników: 1\n"
                          "wiersz " + std::to_string(id) + " (" + typeName() + "): brak danych: "
                          "Bezściółkowo – Gnojowica/pomiot/odchody – Produkcja od sztuki (m3/rok lub t/rok) (bz_gpo_sz), "
                          "Bezściółkowo – Gnojowica/pomiot/odchody – Zawartość (kgN/m3 lub kgN/t) (bz_gpo_zaw)\n");

    {
        auto db = open();
        db.exec("UPDATE t_type_animal SET bz_gpo_sz = 20.5, bz_gpo_zaw = 4.3 WHERE id = 3");
    }
    recalc = run({"herd-recalc", std::to_string(client)});
    ASSERT_EQ(recalc.status, 0) << recalc.err;
    EXPECT_EQ(recalc.out, "Przeliczono wiersze obrotu stada: 1, zmienione: 1\n"
                          "Wiersze bez potrzebnych współczynników: 0\n");
    // 21 × 20.5 = 430.5; 430.5 × 4.3 = 1851.15.
    EXPECT_EQ(stored(id, "bz_prod_og"), std::optional(430.5));
    EXPECT_EQ(stored(id, "bz_og_v_naw"), std::optional(1851.15));
    EXPECT_EQ(stored(id, "bz_sr_zaw"), std::optional(4.3));

    const auto noClient = run({"herd-recalc", "999999"});
    EXPECT_NE(noClient.status, 0);
    EXPECT_NE(noClient.err.find("Nie ma klienta o numerze 999999"), std::string::npos) << noClient.err;
}
