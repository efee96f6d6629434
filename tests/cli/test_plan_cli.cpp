// The plan and register commands end to end: the real command-line program on a copy of the
// shipped database, with complete reference values written into the copy.

#include "cli_support.h"
#include "plan/test_plan_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zentrix;
using namespace zentrix::clitest;

namespace {

class PlanCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        client_ = box_.addClient(10);
        auto db = box_.open();
        zentrix::testing::writeCompleteReference(db);
    }

    clitest::Run run(std::vector<std::string> args) const { return box_.cli(std::move(args)); }
    std::string client() const { return std::to_string(client_); }

    // parcel-add with the twelve required values and `extra`.
    clitest::Run addParcel(std::vector<std::string> extra = {}) const
    {
        std::vector<std::string> args = {"parcel-add", client(),       "rol_dz=1",       "nom_dz=12/1",
                                         "pow_h_real=2",  "pow_h=2",      "id_uprawa=900",  "plon_t=6,0",
                                         "id_type_plant=1", "id_kat_gleby=2", "id_z_pH=1",    "id_z_P2O5=1",
                                         "id_z_K2O=1",    "id_z_Mg=1"};
        args.insert(args.end(), extra.begin(), extra.end());
        return run(args);
    }

    std::int64_t count(const std::string& table) const
    {
        return *box_.open().scalar<std::int64_t>("SELECT count(*) FROM " + table);
    }

    Sandbox box_;
    std::int64_t client_ = 0;
};

std::string trimmed(std::string s)
{
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
        s.pop_back();
    return s;
}

} // namespace

TEST_F(PlanCli, ParcelAddStoresRecalculatesAndPrintsOnlyTheId)
{
    const auto added = addParcel();
    ASSERT_EQ(added.status, 0) << added.err;
    EXPECT_TRUE(added.err.empty()) << added.err;
    const auto id = trimmed(added.out);
    EXPECT_EQ(std::to_string(std::stoll(id)), id);

    const auto shown = run({"parcel-show", id});
    ASSERT_EQ(shown.status, 0) << shown.err;
    for (const char* line : {"rol_dz=1\n", "pow_h=2\n", "plon_t=6\n", "Field_2=150\n", "Field_3=180\n", "Field_6=100\n",
                             "Daw_nn_N_all=0\n", "uprawa_file=\n"})
        EXPECT_NE(shown.out.find(line), std::string::npos) << line << shown.out;

    const auto edited = run({"parcel-edit", id, "plon_t=5"});
    ASSERT_EQ(edited.status, 0) << edited.err;
    EXPECT_NE(run({"parcel-show", id}).out.find("Field_2=125\n"), std::string::npos);
    // What was counted as 0 of the farm's own data is listed; the parcel has no previous crop.
    EXPECT_NE(shown.out.find("uwaga=Nie podano rodzaju przedplonu: azot z przedplonu liczono jako 0.\n"),
              std::string::npos)
        << shown.out;
    ASSERT_EQ(run({"parcel-edit", id, "id_rod_przed=1"}).status, 0);
    EXPECT_EQ(run({"parcel-show", id}).out.find("uwaga=Nie podano rodzaju przedplonu"), std::string::npos);
}

TEST_F(PlanCli, AFigureThatCanNoLongerBeComputedIsShownAsBrakDanych)
{
    const auto id = trimmed(addParcel().out);
    ASSERT_NE(run({"parcel-show", id}).out.find("Field_6=100\n"), std::string::npos);
    box_.open().exec("UPDATE t_culture SET max_daw_n_m = NULL WHERE id = 900");
    const auto recalculated = run({"recalc-parcel", id});
    ASSERT_EQ(recalculated.status, 0) << recalculated.err;
    // The adviser's words, the database's names in brackets.
    EXPECT_NE(recalculated.err.find("Maksymalna dawka azotu [t_culture, id 900, max_daw_n_m]"), std::string::npos)
        << recalculated.err;
    const auto shown = run({"parcel-show", id}).out;
    for (const char* line : {"Field_2=brak danych\n", "Field_6=brak danych\n", "Field_8=brak danych\n"})
        EXPECT_NE(shown.find(line), std::string::npos) << line << shown;
    EXPECT_NE(shown.find("P2O5_t=60\n"), std::string::npos) << shown; // needs no maximum dose
}

TEST_F(PlanCli, AYieldAboveTheCropsLargestAsksAndARequirementAboveTheMaximumIsFlagged)
{
    box_.open().exec("UPDATE t_culture SET max_plon = 10 WHERE id = 900");
    // 70 t/ha typed for 7,0: refused without --yes, nothing stored.
    const auto asked = addParcel({"plon_t=70"});
    EXPECT_EQ(asked.status, 1);
    EXPECT_NE(asked.err.find("Planowany plon 70,00 t/ha przekracza największy plon rośliny \"Testowa\" (10,00 t/ha). "
                             "Czy na pewno?"),
              std::string::npos)
        << asked.err;
    EXPECT_EQ(count("t_plan_nawozovy"), 0);

    const auto added = addParcel({"plon_t=70", "--yes"});
    ASSERT_EQ(added.status, 0) << added.err;
    // R = 70 × 25 = 1750 against the maximum 200 − 20 = 180.
    const auto shown = run({"parcel-show", trimmed(added.out)}).out;
    EXPECT_NE(shown.find("ostrzeżenie=Zapotrzebowanie na azot 1\u00A0750,00 kg N/ha przekracza dawkę maksymalną 180,00 kg "
                         "N/ha (972,22 %): sprawdź planowany plon.\n"),
              std::string::npos)
        << shown;
    // A yield within the largest is not asked about and not flagged.
    const auto normal = addParcel({"plon_t=7"});
    ASSERT_EQ(normal.status, 0) << normal.err;
    EXPECT_EQ(run({"parcel-show", trimmed(normal.out)}).out.find("ostrzeżenie="), std::string::npos);

    // The shipped wheat has no largest yield: the grain crops' bound of sense is asked about, by
    // parcel-edit too; the stored yield stays.
    const auto wheat = run({"parcel-edit", trimmed(normal.out), "id_uprawa=1", "plon_t=70"});
    EXPECT_EQ(wheat.status, 1);
    EXPECT_NE(wheat.err.find("Planowany plon 70,00 t/ha rośliny \"Pszenica ozima\" przekracza 20,00 t/ha"),
              std::string::npos)
        << wheat.err;
    EXPECT_NE(wheat.err.find("Bez potwierdzenia (--yes) niczego nie zmieniono."), std::string::npos) << wheat.err;
    EXPECT_NE(run({"parcel-show", trimmed(normal.out)}).out.find("\nplon_t=7\n"), std::string::npos);
    ASSERT_EQ(run({"parcel-edit", trimmed(normal.out), "id_uprawa=1", "plon_t=70", "--yes"}).status, 0);
    // Confirmed once, it is not asked about again for another change.
    const auto renamed = run({"parcel-edit", trimmed(normal.out), "nom_dz=12/7"});
    EXPECT_EQ(renamed.status, 0) << renamed.err;
}

TEST_F(PlanCli, ParcelRefusalsChangeNothing)
{
    struct Case {
        std::vector<std::string> extra;
        const char* message;
    };
    const Case cases[] = {
        {{"pow_h=2,01"}, "Powierzchnia, na której zastosowano nawóz nie może być większa powierzchnia samej działki!!!"},
        {{"id_z_Mg="}, "Nie wypełniono pól: \"Informacje o glebie|Zawartość Mg\"."},
        {{"plon_t=dużo"}, "Nieprawidłowa wartość pola \"Planowany plon rośliny (t/ha)\""},
        {{"Field_2=1"}, "jest obliczane przez program"},
    };
    for (const auto& c : cases) {
        const auto r = addParcel(c.extra);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty());
    }
    EXPECT_EQ(count("t_plan_nawozovy"), 0);
}

TEST_F(PlanCli, AMissingReferenceValueIsReportedAndTheParcelStaysStored)
{
    box_.open().execScript("UPDATE t_culture SET CaO_coef = NULL WHERE id = 900;");
    const auto r = addParcel();
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(trimmed(r.out).empty());
    EXPECT_NE(r.err.find("\"CaO (t/ha)\" [CaO_t] – brak wartości: Katalog upraw → Uprawa \""), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("→ Współczynnik uprawy - wapń (CaO) [t_culture, id 900, CaO_coef]"), std::string::npos)
        << r.err;
    EXPECT_EQ(count("t_plan_nawozovy"), 1);
}

TEST_F(PlanCli, ApplicationsRecalculateTheParcelTheBalanceAndTheFarmFigure)
{
    const auto parcel = trimmed(addParcel().out);
    {
        auto db = box_.open();
        zentrix::testing::addNaturalFertilizer(db, {client_, 10}, 14001, 500, 3.5, 4, 0.5, 0.6);
    }
    const auto mineral = run({"mineral-add", client(), "Name=Saletra testowa", "N=34", "col=1000"});
    ASSERT_EQ(mineral.status, 0) << mineral.err;

    // Natural autumn ends on 30 November of 2023.
    auto refused = run({"application-add", "natural", parcel, "14001", "30", "01.12.2023", "1"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("Wybrana data nie mieści się w okresie od 01.07.2023 do 30.11.2023 stosowania nawozów "
                               "naturalnych"),
              std::string::npos)
        << refused.err;
    const auto natural = run({"application-add", "natural", parcel, "14001", "30", "30.11.2023", "1", "--fact"});
    ASSERT_EQ(natural.status, 0) << natural.err;
    // 61.2 + 52.5 kg N taken up of the 100 allowed: asked, refused without --yes, nothing stored.
    const auto asked = run({"application-add", "mineral", parcel, trimmed(mineral.out), "200", "01.03.2024", "2"});
    EXPECT_EQ(asked.status, 1);
    EXPECT_NE(asked.err.find("Działka 1: pokrycie zapotrzebowania na azot wyniesie 113,70 % (więcej niż 100 %).\n"
                             "Zapisać?"),
              std::string::npos)
        << asked.err;
    EXPECT_EQ(count("t_plan_nawozovy_mineral_detail"), 0);
    const auto applied =
        run({"application-add", "mineral", parcel, trimmed(mineral.out), "200", "01.03.2024", "2", "--yes"});
    ASSERT_EQ(applied.status, 0) << applied.err;

    const auto shown = run({"parcel-show", parcel}).out;
    for (const char* line : {"Daw_nn_N_pl=105\n", "N_nn_p_rosl=52,5\n", "Daw_nm_N_all=68\n", "N_nm_rosl=61,2\n"})
        EXPECT_NE(shown.find(line), std::string::npos) << line << shown;

    const auto list = run({"applications", parcel});
    EXPECT_NE(list.out.find("30.11.2023\tJesień\t14001\tnawóz\t30,00\n"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("01.03.2024\tWiosna\t"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("\t200,00\t400,0"), std::string::npos) << list.out;

    const auto minerals = run({"mineral-list", client()});
    EXPECT_NE(minerals.out.find("Saletra testowa\t34,00\t"), std::string::npos) << minerals.out;
    EXPECT_NE(minerals.out.find("\t1\u00a0000,00\t400,00\t40,00\t600,00\n"), std::string::npos) << minerals.out;

    // 30 m3/ha × 3.5 kg N × 2 ha over 2 ha.
    const auto plan = run({"parcels", client()});
    ASSERT_EQ(plan.status, 0) << plan.err;
    const auto rows = lines(plan.out);
    ASSERT_GE(rows.size(), 4u);
    EXPECT_EQ(rows.front().rfind("id\tOzn. działki rolnej\tNum. dz. ewidencyjnych\tPow. działki rolnej (ha)", 0), 0u);
    EXPECT_EQ(rows.back(), "Średnia dawka N z nawozów naturalnych w gospodarstwie: 105,00 kg N/ha (limit 170)");

    // Deleting needs --yes; in use, the mineral fertilizer cannot go.
    const auto natId = trimmed(natural.out);
    EXPECT_EQ(run({"application-delete", "natural", natId}).status, 1);
    EXPECT_EQ(count("t_plan_nawozovy_natural_detail"), 1);
    const auto inUse = run({"mineral-delete", client(), trimmed(mineral.out), "--yes"});
    EXPECT_EQ(inUse.status, 1);
    EXPECT_NE(inUse.err.find("Usuwanie jest zabronione"), std::string::npos);
    ASSERT_EQ(run({"application-delete", "natural", natId, "--yes"}).status, 0);
    EXPECT_NE(run({"parcel-show", parcel}).out.find("Daw_nn_N_pl=0\n"), std::string::npos);

    // Deleting the parcel leaves no application behind; the register recalculation then has no parcel.
    ASSERT_EQ(run({"parcel-delete", parcel, "--yes"}).status, 0);
    EXPECT_EQ(count("t_plan_nawozovy_mineral_detail"), 0);
    EXPECT_EQ(trimmed(run({"recalc-register", client()}).out), "0");
}

TEST_F(PlanCli, MineralFertilizersFromTheCatalogue)
{
    std::string name;
    double n = 0;
    {
        auto db = box_.open();
        auto st = db.prepare("SELECT Name, N FROM t_list_mineral_sprav WHERE N > 0 ORDER BY id LIMIT 1");
        ASSERT_TRUE(st.step());
        name = st.getText(0);
        n = st.getDouble(1);
    }
    const auto copied = run({"mineral-add", client(), "Name=" + name, "col=500"});
    ASSERT_EQ(copied.status, 0) << copied.err;
    auto db = box_.open();
    EXPECT_DOUBLE_EQ(*db.scalar<double>("SELECT N FROM t_list_mineral_nitr_fert WHERE id = ?1",
                                        static_cast<std::int64_t>(std::stoll(trimmed(copied.out)))),
                     n);
    const auto catalogue = count("t_list_mineral_sprav");
    ASSERT_EQ(run({"mineral-add", client(), "Name=Nowość", "N=10"}).status, 0);
    EXPECT_EQ(count("t_list_mineral_sprav"), catalogue);
    ASSERT_EQ(run({"mineral-add", client(), "Name=Nowość 2", "N=10", "--add-to-catalogue"}).status, 0);
    EXPECT_EQ(count("t_list_mineral_sprav"), catalogue + 1);
}

TEST_F(PlanCli, NaturalAddPrintsANineIdentifier)
{
    std::int64_t catalogueId = 0;
    {
        auto db = box_.open();
        catalogueId = *db.scalar<std::int64_t>("SELECT min(id) FROM t_list_natural_sprav");
    }
    const auto r = run({"natural-add", client(), "--catalogue", std::to_string(catalogueId), "col_natural=50",
                        "col_Azot_tn=5"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto id = trimmed(r.out);
    EXPECT_EQ(id.front(), '9');
    EXPECT_LE(std::stoll(id), 959999);
    const auto list = run({"natural-list", client()});
    EXPECT_NE(list.out.find(id + "\t"), std::string::npos) << list.out;
}

TEST_F(PlanCli, NaturalAddNamesOnlyTheRequiredFieldsStillEmpty)
{
    // The catalogue's manure carries no nitrogen content: the amount given, the content missing.
    const auto given = run({"natural-add", client(), "--catalogue", "11001", "col_natural=100"});
    EXPECT_NE(given.status, 0);
    EXPECT_NE(given.err.find("Nie wypełniono pól wymaganych: \"Zawartość kgN/t\"."), std::string::npos) << given.err;
    EXPECT_EQ(given.err.find("Ilość t"), std::string::npos) << given.err;
    // An amount of 0 is not an amount.
    const auto zero = run({"natural-add", client(), "--catalogue", "11001", "col_natural=0", "col_Azot_tn=5"});
    EXPECT_NE(zero.status, 0);
    EXPECT_NE(zero.err.find("Nie wypełniono pól wymaganych: \"Ilość t\"."), std::string::npos) << zero.err;
    EXPECT_EQ(count("t_list_natural"), 0);
    const auto whole = run({"natural-add", client(), "--catalogue", "11001", "col_natural=100", "col_Azot_tn=5"});
    EXPECT_EQ(whole.status, 0) << whole.err;
}

TEST_F(PlanCli, CopySowingAndDeleteAll)
{
    {
        auto db = box_.open();
        zentrix::testing::addFullParcel(db, {client_, 9}, "7");
    }
    EXPECT_EQ(run({"parcel-copy-prev", client()}).status, 1); // needs --yes
    EXPECT_EQ(trimmed(run({"parcel-copy-prev", client(), "--yes"}).out), "1");
    const auto refused = run({"parcel-copy-prev", client(), "--yes"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("Ładowanie nie jest możliwe."), std::string::npos);
    EXPECT_EQ(run({"sowing", client()}).out, "Testowa - 2 (ha)\n");
    EXPECT_EQ(trimmed(run({"parcel-delete-all", client(), "--yes"}).out), "1");
    EXPECT_EQ(count("t_plan_nawozovy"), 1); // the previous year's parcel
}

TEST_F(PlanCli, GenerateWithYesRecalculatesTheRegisterItOffers)
{
    std::string parcel;
    {
        auto db = box_.open();
        // Group 1: 100 t of manure with 500 kg N (5 kg N/t) from the herd.
        db.exec("UPDATE t_type_animal SET coef_DJP = 1.0 WHERE id = 3");
        db.exec("INSERT INTO t_obrot_stada (id_info, id_year, id_type_animal, gl_ob_col_sr, gl_ob_prod_og, "
                "gl_ob_og_v_naw) VALUES (?1, 10, 3, 10, 100, 500)",
                client_);
        parcel = std::to_string(zentrix::testing::addFullParcel(db, {client_, 10}));
        zentrix::testing::addNaturalDose(db, std::stoll(parcel), 11001, 10, 2);
    }
    const auto without = run({"generate", client()});
    ASSERT_EQ(without.status, 0) << without.err;
    EXPECT_NE(without.err.find("Czy chcesz przeliczyć Rejestr nawożenia teraz?"), std::string::npos) << without.err;
    EXPECT_NE(run({"parcel-show", parcel}).out.find("Daw_nn_N_all=brak danych\n"), std::string::npos);

    const auto with = run({"generate", client(), "--yes"});
    ASSERT_EQ(with.status, 0) << with.err;
    // 10 t/ha × 5 kg N/t.
    EXPECT_NE(run({"parcel-show", parcel}).out.find("Daw_nn_N_all=50\n"), std::string::npos);
}
