// Figures to trust, end to end on a copy of the shipped database: a herd row without a reference
// figure never turns into 0 kg of nitrogen, `recalc-all` brings every farm-year to what a fresh
// entry would give (and a second run changes nothing), one failing client does not stop the rest,
// and each farm-year says whether its figures are current.

#include "cli_support.h"
#include "pdf_reading.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

using namespace zentrix;
using namespace zentrix::clitest;

namespace {

std::int64_t idOf(const std::string& text)
{
    return static_cast<std::int64_t>(std::stoll(text));
}

std::string firstLine(const std::string& out)
{
    const auto l = lines(out);
    return l.empty() ? std::string() : l.front();
}

// Every figure the farm-year holds, as text, without the row numbers that differ between two
// clients entered alike: the herd, the natural and mineral fertilizers, the parcels, their doses
// and the storage sizing.
std::string figures(store::Database& db, std::int64_t client)
{
    const std::vector<std::pair<std::string, std::string>> tables = {
        {"t_obrot_stada", "id_info = ?1"},
        {"t_list_natural", "id_info = ?1"},
        {"t_list_mineral_nitr_fert", "id_info = ?1"},
        {"t_plan_nawozovy", "id_info = ?1"},
        {"t_plan_nawozovy_natural_detail",
         "id_plan_nawozovy IN (SELECT id FROM t_plan_nawozovy WHERE id_info = ?1)"},
        {"t_plita_obornika", "id_info = ?1"},
    };
    std::string out;
    for (const auto& [table, where] : tables) {
        std::vector<std::string> columns;
        {
            // Table names from the list above.
            auto info = db.prepare("PRAGMA table_info(" + table + ")");
            while (info.step()) {
                const auto name = info.getText(1);
                if (info.getInt64(5) != 0 || name == "id_info" || name == "id_plan_nawozovy" || name == "id_1" ||
                    name == "id_contract")
                    continue;
                columns.push_back(name);
            }
        }
        std::string select, order;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            select += (i ? " || '|' || " : "") + std::string("coalesce(quote(\"") + columns[i] + "\"), '')";
            order += (i ? ", " : "") + std::to_string(i + 1);
        }
        auto st = db.prepare("SELECT " + select + " FROM " + table + " WHERE " + where + " ORDER BY 1");
        st.bindAll(client);
        out += "== " + table + "\n";
        while (st.step())
            out += st.getText(0) + "\n";
    }
    return out;
}

class FiguresCli : public ::testing::Test {
protected:
    clitest::Run run(std::vector<std::string> args) const { return box_.cli(std::move(args)); }

    // A dairy farm: 50 cows on deep litter, a parcel of winter wheat with 20 t/ha of their manure
    // in autumn, the storage answered. Returns the client's number.
    std::string enterDairyFarm() const
    {
        const auto client = std::to_string(box_.addClient(10));
        EXPECT_EQ(run({"herd-add", client, "3", "stan_na_pocz=50", "Il_mies_grup=12", "gl_ob_col_sr=50"}).status, 0);
        const auto parcel = run({"parcel-add", client, "rol_dz=1", "nom_dz=1", "pow_h_real=10", "pow_h=10",
                                 "id_uprawa=1", "plon_t=6", "id_type_plant=1", "id_kat_gleby=2", "id_z_pH=3",
                                 "id_z_P2O5=3", "id_z_K2O=3", "id_z_Mg=3"});
        EXPECT_EQ(parcel.status, 0) << parcel.err;
        const auto generated = run({"generate", client, "--yes"});
        EXPECT_EQ(generated.status, 0) << generated.err;
        const auto applied =
            run({"application-add", "natural", firstLine(parcel.out), "11001", "20", "30.09.2023", "1", "--yes"});
        EXPECT_EQ(applied.status, 0) << applied.err;
        const auto storage = run({"storage", client, "--answers", "U1=50"});
        EXPECT_EQ(storage.status, 0) << storage.err;
        return client;
    }

    std::string stateOf(const std::string& client) const
    {
        const auto r = run({"status", client});
        EXPECT_EQ(r.status, 0) << r.err;
        const auto l = lines(r.out);
        return l.size() > 1 ? l[1].substr(l[1].rfind('\t') + 1) : std::string();
    }

    Sandbox box_;
};

} // namespace

TEST_F(FiguresCli, AHerdRowWithoutFiguresMakesItsManureAndTheFarmNitrogenBrakDanych)
{
    const auto client = std::to_string(box_.addClient(10));
    {
        // Piglets whose deep-litter manure has no published figure; sows with one (5 t, 3,9 kg N/t).
        auto db = box_.open();
        db.exec("UPDATE t_type_animal SET gl_ob_prod_sz = NULL, gl_ob_zaw = NULL WHERE id = 17");
    }
    ASSERT_EQ(run({"herd-add", client, "16", "stan_na_pocz=20", "Il_mies_grup=12", "gl_ob_col_sr=20"}).status, 0);
    ASSERT_EQ(run({"herd-add", client, "17", "stan_na_pocz=100", "Il_mies_grup=12", "gl_ob_col_sr=100"}).status, 0);
    const auto added = run({"parcel-add", client, "rol_dz=1", "nom_dz=1", "pow_h_real=5", "pow_h=5", "id_uprawa=1",
                            "plon_t=6", "id_type_plant=1", "id_kat_gleby=2", "id_z_pH=3", "id_z_P2O5=3", "id_z_K2O=3",
                            "id_z_Mg=3"});
    ASSERT_EQ(added.status, 0) << added.err;
    const auto parcel = firstLine(added.out);

    const auto gen = run({"generate", client});
    EXPECT_EQ(gen.status, 1) << "what could be stored is stored, and the command says it is incomplete";
    EXPECT_NE(gen.err.find("Prosięta (wiersz"), std::string::npos) << gen.err;
    EXPECT_NE(gen.err.find("brak danych"), std::string::npos) << gen.err;
    EXPECT_EQ(gen.err.find("Lochy (wiersz"), std::string::npos) << "the sows have their figures: " << gen.err;

    std::int64_t pigManure = 0;
    {
        auto db = box_.open();
        auto st = db.prepare("SELECT id, col_natural, col_Azot FROM t_list_natural WHERE id_info = ?1 AND name LIKE "
                             "'Obornik z obory głębokiej (Świnie)'");
        st.bindAll(idOf(client));
        ASSERT_TRUE(st.step()) << "the pig manure entry is listed";
        pigManure = st.getInt64(0);
        EXPECT_FALSE(st.getOptDouble(1).has_value()) << "its amount is not the sows' 100 t";
        EXPECT_FALSE(st.getOptDouble(2).has_value()) << "its nitrogen is not the sows' 390 kg";
    }
    const auto list = run({"natural-list", client});
    ASSERT_EQ(list.status, 0) << list.err;
    EXPECT_NE(list.out.find("Razem\t"), std::string::npos) << list.out;
    EXPECT_NE(list.out.substr(list.out.find("Razem\t")).find("brak danych"), std::string::npos) << list.out;

    // Spread on the parcel, the farm's N per hectare and its 170 check cannot be told.
    const auto applied = run({"application-add", "natural", parcel, std::to_string(pigManure), "10", "30.09.2023", "1",
                              "--yes"});
    ASSERT_EQ(applied.status, 0) << applied.err;
    const auto plan = run({"parcels", client});
    ASSERT_EQ(plan.status, 0) << plan.err;
    EXPECT_NE(plan.out.find("Średnia dawka N z nawozów naturalnych w gospodarstwie: brak danych (limit 170) – brak "
                            "zawartości azotu: Obornik z obory głębokiej (Świnie)"),
              std::string::npos)
        << plan.out;
}

TEST_F(FiguresCli, RecalcAllGivesWhatAFreshEntryGivesAndASecondRunChangesNothing)
{
    const auto first = enterDairyFarm();
    // Each command recalculated its own part; the farm-year as a whole has not been computed.
    EXPECT_EQ(stateOf(first).rfind("nieaktualne", 0), 0u) << stateOf(first);
    ASSERT_EQ(run({"recalc", first}).status, 0);
    EXPECT_EQ(stateOf(first), "aktualne");

    {
        // A new set: more nitrogen in cattle manure, a higher nitrogen equivalent.
        auto db = box_.open();
        db.execScript("UPDATE t_type_animal SET gl_ob_zaw = 5 WHERE id = 3;"
                      "UPDATE t_nitr_fert_by_time SET term_autumn_Ob = 0.6;");
    }
    const auto stale = stateOf(first);
    EXPECT_EQ(stale.rfind("nieaktualne od ", 0), 0u) << stale;
    EXPECT_NE(stale.find("zmieniono:"), std::string::npos) << stale;

    const auto r = run({"recalc-all"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(stateOf(first), "aktualne");
    std::string once;
    {
        auto db = box_.open();
        once = figures(db, idOf(first));
    }

    ASSERT_EQ(run({"recalc-all"}).status, 0);
    {
        auto db = box_.open();
        EXPECT_EQ(figures(db, idOf(first)), once) << "a second run changes no figure";
    }

    // The same farm entered afresh under the new coefficients.
    const auto fresh = enterDairyFarm();
    auto db = box_.open();
    EXPECT_EQ(figures(db, idOf(fresh)), once);
    EXPECT_NE(once.find("'Obornik z obory głębokiej (Bydło mleczne)'"), std::string::npos) << once;
}

TEST_F(FiguresCli, AFailingClientIsNamedAndTheOthersAreRecalculated)
{
    const auto good = enterDairyFarm();
    const auto broken = enterDairyFarm();
    {
        auto db = box_.open();
        db.exec("UPDATE t_type_animal SET gl_ob_zaw = 5 WHERE id = 3");
        // A file damaged for one client: its herd row cannot be written.
        db.execScript("CREATE TRIGGER damaged BEFORE UPDATE ON t_obrot_stada WHEN NEW.id_info = " + broken +
                      " BEGIN SELECT RAISE(ABORT, 'uszkodzony wiersz obrotu stada'); END;");
    }
    std::string before;
    {
        auto db = box_.open();
        before = figures(db, idOf(broken));
    }
    const auto r = run({"recalc-all"});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("Przeliczono klientów: 1 z 2"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Nie przeliczono: klient " + broken + " (TEST), rok 2024: uszkodzony wiersz obrotu stada"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(stateOf(good), "aktualne");
    EXPECT_EQ(stateOf(broken).rfind("nieaktualne", 0), 0u) << "left out of date";
    auto db = box_.open();
    EXPECT_EQ(figures(db, idOf(broken)), before) << "nothing of the failed client's unit is kept";
}

TEST_F(FiguresCli, EveryChangeTheFiguresDependOnMarksTheFarmYearInTheSameUnit)
{
    const auto client = enterDairyFarm();
    const auto id = idOf(client);
    // (what is changed, the change)
    const std::vector<std::pair<std::string, std::string>> changes = {
        {"herd row", "UPDATE t_obrot_stada SET gl_ob_col_sr = 40 WHERE id_info = " + client},
        {"parcel", "UPDATE t_plan_nawozovy SET plon_t = 7 WHERE id_info = " + client},
        {"dose", "UPDATE t_plan_nawozovy_natural_detail SET col_naw_natur_tn = 15"},
        {"coefficient", "UPDATE t_type_animal SET coef_DJP = coef_DJP + 0.01 WHERE id = 3"},
        {"crop catalogue", "UPDATE t_culture SET max_daw_n_m = max_daw_n_m + 1 WHERE id = 1"},
        {"mixing flag", "UPDATE t_info SET Ob_mix = 1 - coalesce(Ob_mix, 0) WHERE id = " + client},
    };
    for (const auto& [what, sql] : changes) {
        ASSERT_EQ(run({"recalc", client}).status, 0) << what;
        ASSERT_EQ(stateOf(client), "aktualne") << what;
        {
            auto db = box_.open();
            store::Savepoint unit(db);
            db.execScript(sql);
            unit.commit();
        }
        EXPECT_EQ(stateOf(client).rfind("nieaktualne od ", 0), 0u) << what;
    }
    // A change rolled back leaves no mark.
    ASSERT_EQ(run({"recalc", client}).status, 0);
    {
        auto db = box_.open();
        store::Savepoint unit(db);
        db.exec("UPDATE t_obrot_stada SET gl_ob_col_sr = 30 WHERE id_info = ?1", id);
    }
    EXPECT_EQ(stateOf(client), "aktualne");
}

TEST_F(FiguresCli, ThePrintedPlanSaysWhenItWasComputedAndCarriesTheMarkWhenOutOfDate)
{
    std::filesystem::copy(ZENTRIX_REPORTS_SOURCE, box_.dir / "reports", std::filesystem::copy_options::recursive);
    const auto client = enterDairyFarm();
    ASSERT_EQ(run({"recalc", client}).status, 0);
    const auto pdf = box_.dir / "plan.pdf";
    ASSERT_EQ(run({"report", "plan", client, "--pdf", pdf.string(), "--yes"}).status, 0);
    auto text = zentrix::testpdf::pdfText(pdf);
    EXPECT_NE(text.find("Obliczono "), std::string::npos) << text;
    EXPECT_NE(text.find("według zestawu"), std::string::npos) << text;
    EXPECT_EQ(text.find("NIEAKTUALNE"), std::string::npos);

    {
        auto db = box_.open();
        db.exec("UPDATE t_plan_nawozovy SET plon_t = 7 WHERE id_info = ?1", idOf(client));
    }
    ASSERT_EQ(run({"report", "plan", client, "--pdf", pdf.string(), "--yes"}).status, 0);
    text = zentrix::testpdf::pdfText(pdf);
    EXPECT_NE(text.find("NIEAKTUALNE: dane zmieniono po obliczeniu"), std::string::npos) << text;
}

TEST_F(FiguresCli, AValueNoFarmCanHaveIsRefusedWithItsRange)
{
    const auto client = enterDairyFarm();
    std::string parcel;
    {
        auto db = box_.open();
        parcel = std::to_string(*db.scalar<std::int64_t>("SELECT id FROM t_plan_nawozovy WHERE id_info = ?1",
                                                         idOf(client)));
    }
    struct Case {
        std::vector<std::string> args;
        std::string message; // empty: accepted
    };
    const std::vector<Case> cases = {
        {{"herd-add", client, "3", "Il_mies_grup=13"}, "od 0 do 12"},
        {{"herd-add", client, "3", "Il_mies_grup=12"}, ""},
        {{"parcel-edit", parcel, "pow_h_real=10001"}, "musi mieścić się w zakresie od 0 do 10000"},
        {{"parcel-edit", parcel, "plon_t=251"}, "\"Planowany plon rośliny (t/ha)\" musi mieścić się w zakresie od 0 do 250"},
        {{"application-add", "natural", parcel, "11001", "9223372036854775808", "30.09.2023", "1", "--yes"},
         "musi mieścić się w zakresie od 0 do 1000"},
        {{"mineral-add", client, "Name=Saletra", "N=101"}, "musi mieścić się w zakresie od 0 do 100"},
        {{"mineral-add", client, "Name=Saletra", "N=100"}, ""},
        {{"contract-add", client, "--number", "9", "--date", "31.12.1989", "--buyer", "X", "--line", "11001=1"},
         "data musi przypadać między rokiem 1990 a "},
        {{"contract-add", client, "--number", "9", "--date", "01.01.2999", "--buyer", "X", "--line", "11001=1"},
         "data musi przypadać między rokiem 1990 a "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front() + " " + c.args.back());
        const auto r = run(c.args);
        if (c.message.empty()) {
            EXPECT_EQ(r.status, 0) << r.err;
        } else {
            EXPECT_NE(r.status, 0);
            EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        }
    }
    const auto plan = run({"parcel-show", parcel});
    EXPECT_NE(plan.out.find("\nplon_t=6\n"), std::string::npos) << "nothing refused was stored: " << plan.out;
    EXPECT_NE(plan.out.find("\npow_h_real=10\n"), std::string::npos) << plan.out;
}
