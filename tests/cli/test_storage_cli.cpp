// The storage sizing and its coefficient tables on the command line: tanks from the herd's own
// production where no coefficient per livestock unit is given, "brak danych" with the missing
// reference values named, answers and coefficients checked by the core setters.

#include "cli_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zentrix;
using namespace zentrix::clitest;

namespace {

bool has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

class StorageCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        client_ = std::to_string(box_.addClient(10));
        // Boars (type 15, 0,4 DJP) on shallow litter (20) and litter-free (86.77), with the yearly
        // production the herd turnover gives them from the shipped figures per head (1,9 m3 of
        // liquid manure, 4,6 m3 of slurry); the shipped data have no tank coefficients for pigs.
        auto db = box_.open();
        db.exec("INSERT INTO t_obrot_stada (id_info, id_year, id_type_animal, pl_ob_col_sr, bz_col_sr, "
                "pl_ob_g_prod_og, bz_prod_og) VALUES (?1, 10, 15, 20, 86.77, 38, 399.142)",
                static_cast<std::int64_t>(std::stoll(client_)));
    }

    clitest::Run run(std::vector<std::string> args) const { return box_.cli(std::move(args)); }

    Sandbox box_;
    std::string client_;
};

} // namespace

TEST_F(StorageCli, APigFarmsTanksHoldItsOwnProductionUntilTheirCoefficientsAreFilledIn)
{
    // The shipped data have no tank coefficients per livestock unit for pigs: the tanks hold the
    // herd's own yearly production (20 × 1,9 m3 of liquid manure, 86,77 × 4,6 m3 of slurry), the
    // storage period six months of it, and the output says so.
    auto r = run({"storage", client_});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* line : {"X1_11=38,00\t", "X1_12=399,14\t", "X_17=19,00\t", "X_18=199,57\t",
                             "\nZbiorniki na gnojówkę i gnojowicę: dla zwierząt, dla których dane referencyjne nie "
                             "podają pojemności na 1 DJP"})
        EXPECT_TRUE(has(r.out, line)) << line << "\n" << r.out;
    EXPECT_FALSE(has(r.out, "brak danych")) << r.out;
    r = run({"storage-show", client_});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has(r.out, "X1_12=399,14\t")) << r.out;
    EXPECT_TRUE(has(r.out, "Zbiorniki na gnojówkę i gnojowicę: ")) << r.out;
    EXPECT_TRUE(has(r.out, "Wyniki aktualne: tak")) << r.out;

    // A type without its slurry production per head: the herd turnover has none to give, and the
    // slurry tank says "brak danych" naming the missing coefficient.
    {
        auto db = box_.open();
        db.exec("UPDATE t_type_animal SET bz_gpo_sz = NULL WHERE id = 15");
        db.exec("UPDATE t_obrot_stada SET bz_prod_og = NULL");
    }
    r = run({"storage", client_});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* line : {"X1_12=brak danych\t", "X1_15=brak danych\t", "X_18=brak danych\t", "X1_11=38,00\t",
                             "[t_type_animal, wiersz 15, kolumna bz_gpo_sz]\n"})
        EXPECT_TRUE(has(r.out, line)) << line << "\n" << r.out;
    {
        auto db = box_.open();
        EXPECT_FALSE(db.scalar<double>("SELECT X1_12 FROM t_plita_obornika WHERE id_info = ?1",
                                       static_cast<std::int64_t>(std::stoll(client_)))
                         .has_value())
            << "stored as NULL";
    }

    // Filling the coefficients per livestock unit in sizes the tanks by them, without the note.
    r = run({"storage-coef-set", "t_container_volume_coef", "2", "coef_ZnGce=1,5", "coef_ZnGke=0.2"});
    ASSERT_EQ(r.status, 0) << r.err;
    r = run({"storage-show", client_});
    EXPECT_TRUE(has(r.out, "Wyniki aktualne: nie")) << r.out;
    r = run({"storage", client_});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(has(r.out, "brak danych")) << r.out;
    EXPECT_FALSE(has(r.out, "Brak danych:")) << r.out;
    EXPECT_FALSE(has(r.out, "Zbiorniki na")) << r.out;
    EXPECT_TRUE(has(r.out, "X1_12=52,06\t")) << r.out; // 1,5 × 86,77 head × 0,4 DJP
}

TEST_F(StorageCli, TypedAnswersAreRefusedByTheCoreSetterNamingTheField)
{
    struct Case {
        const char* answer;
        const char* message;
    };
    const Case cases[] = {
        {"W=-", "Nieprawidłowa wartość pola \"Wysokość składowania obornika na płycie\": \"-\" nie jest liczbą. [W]\n"},
        {"U1=150", "Wartość \"150\" pola \"Zbycie obornika na podstawie umów\" jest poza zakresem (od 0 do 100). [U1]\n"},
        {"chk_4=2", "Nieprawidłowa wartość pola \"Wypas\": \"2\". Dozwolone wartości: 0 lub 1. [chk_4]\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        const auto r = run({"storage", client_, "--answers", c.answer});
        EXPECT_EQ(r.status, 64);
        EXPECT_EQ(r.err, c.message);
        EXPECT_TRUE(r.out.empty());
    }
    auto db = box_.open();
    EXPECT_EQ(db.scalar<std::int64_t>("SELECT count(*) FROM t_plita_obornika").value_or(-1), 0) << "nothing stored";

    const auto r = run({"storage", client_, "--answers", "W=2,5", "chk_4=1", "G2=12,5"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has(r.out, "W=2,5\t")) << r.out;
    EXPECT_TRUE(has(r.out, "chk_4=1\t")) << r.out;
    EXPECT_TRUE(has(r.out, "G2=12,5\t")) << r.out;
}

TEST_F(StorageCli, CoefficientTablesAreListedAndChangedThroughTheCoreSetter)
{
    auto r = run({"storage-coefs"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has(r.out, "Współczynniki wymiarów płyt i zbiorników (t_container_volume_coef)\n")) << r.out;
    EXPECT_TRUE(has(r.out, "id=2\tgrupy=Świnie\tcoef_po=14\tcoef_ZnGke=brak danych\tcoef_ZnGce=brak danych")) << r.out;
    EXPECT_TRUE(has(r.out, "Równoważniki nawozowe azotu (t_nitr_fert_by_time)\n")) << r.out;
    EXPECT_TRUE(has(r.out, "id=3\tname_ist_nitr=Świnie\t")) << r.out;
    EXPECT_TRUE(has(r.out, "term_autumn_Fr_s=brak danych")) << r.out;

    struct Refusal {
        std::vector<std::string> args;
        const char* message;
    };
    const Refusal refusals[] = {
        {{"t_container_volume_coef", "2", "coef_ZnGce=abc"},
         "Nieprawidłowa wartość pola \"Pojemność zbiornika na gnojowicę na 1 DJP\": \"abc\" nie jest liczbą. [coef_ZnGce]\n"},
        {{"t_nitr_fert_by_time", "3", "term_spring_Ob=1,5"},
         "Wartość \"1,5\" pola \"Wiosna - obornik\" jest poza zakresem (od 0 do 1). [term_spring_Ob]\n"},
        {{"t_container_volume_coef", "2", "nazwa=1"}, "Nieznane pole \"nazwa\" tabeli t_container_volume_coef. [nazwa]\n"},
        {{"t_container_volume_coef", "77", "A=1"}, "Nie ma wiersza 77 w tabeli \"Współczynniki wymiarów płyt i zbiorników\". [A]\n"},
        {{"t_type_animal", "2", "A=1"}, "Nieznana tabela \"t_type_animal\" (t_container_volume_coef, t_nitr_fert_by_time).\n"},
        // All or nothing: the first, good value is not kept either.
        {{"t_container_volume_coef", "2", "coef_ZnGke=3", "coef_ZnGce=-1"},
         "Wartość \"-1\" pola \"Pojemność zbiornika na gnojowicę na 1 DJP\" jest poza zakresem (najmniejsza "
         "dopuszczalna wartość: 0). [coef_ZnGce]\n"},
    };
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.args.back());
        std::vector<std::string> args{"storage-coef-set"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        r = run(args);
        EXPECT_EQ(r.status, 64);
        EXPECT_EQ(r.err, c.message);
    }
    {
        auto db = box_.open();
        EXPECT_FALSE(db.scalar<double>("SELECT coef_ZnGke FROM t_container_volume_coef WHERE id = 2").has_value());
        EXPECT_FALSE(db.scalar<double>("SELECT coef_ZnGce FROM t_container_volume_coef WHERE id = 2").has_value());
    }

    r = run({"storage-coef-set", "t_nitr_fert_by_time", "3", "term_autumn_Fr_s=0,45"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has(r.out, "term_autumn_Fr_s=0,45")) << r.out;
    r = run({"storage-coef-set", "t_nitr_fert_by_time", "3", "term_autumn_Fr_s="});
    ASSERT_EQ(r.status, 0) << r.err;
    auto db = box_.open();
    EXPECT_FALSE(db.scalar<double>("SELECT term_autumn_Fr_s FROM t_nitr_fert_by_time WHERE id = 3").has_value())
        << "an empty value clears it";
}
