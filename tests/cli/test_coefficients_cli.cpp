// The shipped coefficients and the coefficient set end to end: the real command-line program on
// copies of the shipped database.

#include "cli_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

using namespace zentrix;
using namespace zentrix::clitest;

namespace {

// "name\tvalue" or "name=value" lines of a *-show command.
std::map<std::string, std::string> fields(const std::string& out)
{
    std::map<std::string, std::string> m;
    for (const auto& l : lines(out)) {
        const auto sep = l.find_first_of("\t=");
        if (sep != std::string::npos)
            m[l.substr(0, sep)] = l.substr(sep + 1);
    }
    return m;
}

void write(const std::filesystem::path& p, const std::string& text)
{
    std::ofstream out(p, std::ios::binary);
    out << text;
}

std::string exported(const Sandbox& box, const std::string& name)
{
    const auto r = box.cli({"reference-export", (box.dir / name).string()});
    EXPECT_EQ(r.status, 0) << r.err;
    return readText(box.dir / name);
}

} // namespace

TEST(CoefficientsCli, TheShippedDatabaseYieldsManureNitrogenAndTheAllowedDose)
{
    Sandbox box;
    const auto client = std::to_string(box.addClient(10));

    struct Herd {
        const char* type;
        const char* heads;
        std::map<std::string, std::string> expected;
    };
    const Herd herds[] = {
        // 200 fattening pigs on deep litter: 2 t and 4.2 kg N/t per head.
        {"19", "gl_ob_col_sr=200", {{"gl_ob_prod_og", "400"}, {"gl_ob_og_v_naw", "1680"}, {"gl_ob_sr_zaw", "4,2"}}},
        // 50 dairy cows on shallow litter: manure 14.8 t at 3.3 kg N/t, liquid manure 7.6 m3 at 3.2.
        {"3", "pl_ob_col_sr=50",
         {{"pl_ob_prod_og", "740"}, {"pl_ob_og_v_naw", "2442"}, {"pl_ob_g_prod_og", "380"}, {"pl_ob_g_og_v_naw", "1216"}}},
    };
    for (const auto& h : herds) {
        SCOPED_TRACE(h.type);
        const auto added = box.cli({"herd-add", client, h.type, "stan_na_pocz=" + std::string(h.heads).substr(std::string(h.heads).find('=') + 1),
                                    "Il_mies_grup=12", h.heads});
        ASSERT_EQ(added.status, 0) << added.err;
        const auto shown = fields(box.cli({"herd-show", lines(added.out).at(0)}).out);
        for (const auto& [column, value] : h.expected)
            EXPECT_EQ(shown.at(column), value) << column;
    }

    // Winter wheat, 6 t/ha, on light soil: requirement 6 × 27 = 162, spring mineral N 59 × 0.9.
    const auto parcel = box.cli({"parcel-add", client, "rol_dz=1", "nom_dz=12/1", "pow_h_real=2", "pow_h=2",
                                 "id_uprawa=1", "plon_t=6", "id_type_plant=1", "id_kat_gleby=2", "id_z_pH=3",
                                 "id_z_P2O5=3", "id_z_K2O=3", "id_z_Mg=3"});
    ASSERT_EQ(parcel.status, 0) << parcel.err;
    const auto shown = fields(box.cli({"parcel-show", lines(parcel.out).at(0)}).out);
    EXPECT_EQ(shown.at("Field_1"), "53,1");
    EXPECT_EQ(shown.at("Field_3"), "180");
    EXPECT_EQ(shown.at("Field_6"), "108,9") << "Dawka azotu możliwa do zastosowania";
}

TEST(CoefficientsCli, TwoDatabasesExchangeASetAndABrokenFileChangesNothing)
{
    Sandbox centre;
    ASSERT_EQ(centre.cli({"reference-set", "t_culture", "1", "max_daw_n_m=185,5"}).status, 0);
    const auto file = centre.dir / "zestaw.csv";
    const auto exportedSet = centre.cli({"reference-export", file.string(), "--name", "Centrum", "--vintage", "2025"});
    ASSERT_EQ(exportedSet.status, 0) << exportedSet.err;

    Sandbox adviser;
    const std::string before = exported(adviser, "before.csv");
    const auto preview = adviser.cli({"reference-import", file.string()});
    ASSERT_EQ(preview.status, 0) << preview.err;
    EXPECT_NE(preview.out.find("Katalog upraw → \"Pszenica ozima\" → Maksymalna dawka azotu: 200 → 185,5"),
              std::string::npos)
        << preview.out;
    EXPECT_NE(preview.out.find("Zmienionych wartości: 1"), std::string::npos);
    EXPECT_NE(preview.out.find("Nic nie zapisano"), std::string::npos);
    EXPECT_EQ(exported(adviser, "still.csv"), before) << "without --yes nothing is stored";

    // A broken line refuses the whole file (the good change in it too), naming the line.
    const std::string good = readText(file);
    struct Broken {
        const char* name;
        std::string text;
        const char* messagePart;
    };
    const Broken broken[] = {
        {"text for a number", good + "t_culture,2,Pszenica jara,max_daw_n_m,sto,\r\n", "nie jest liczbą"},
        {"unknown table", good + "t_obcy,2,x,max_daw_n_m,1,\r\n", "nieznana tabela \"t_obcy\""},
        {"unknown row", good + "t_culture,4242,x,max_daw_n_m,1,\r\n", "nie ma wiersza 4242"},
        {"unknown column", good + "t_culture,2,x,kolor,1,\r\n", "nie ma współczynnika \"kolor\""},
        {"broken line", good + "t_culture,2,x\r\n", "oczekiwano 6 pól"},
    };
    const int badLine = static_cast<int>(lines(good).size()) + 1;
    for (const auto& b : broken) {
        SCOPED_TRACE(b.name);
        write(adviser.dir / "broken.csv", b.text);
        const auto r = adviser.cli({"reference-import", (adviser.dir / "broken.csv").string(), "--yes"});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("wiersz " + std::to_string(badLine) + ":"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(b.messagePart), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("Nic nie zostało zmienione."), std::string::npos);
        EXPECT_EQ(exported(adviser, "after.csv"), before);
    }

    const auto imported = adviser.cli({"reference-import", file.string(), "--yes"});
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_NE(imported.out.find("recalc-all"), std::string::npos) << "the recalculation is offered";
    const auto table = adviser.cli({"reference", "t_culture"});
    EXPECT_NE(table.out.find("1\tPszenica ozima\t27\tbrak danych\t185,5\t"), std::string::npos) << table.out;
    // Both databases now carry the same values under the centre's name.
    const auto a = lines(exported(centre, "a.csv"));
    const auto b = lines(exported(adviser, "b.csv"));
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(b.at(1), "zestaw,,Centrum,,,");
    for (std::size_t i = 3; i < a.size(); ++i)
        EXPECT_EQ(a[i].substr(0, a[i].rfind(',')), b[i].substr(0, b[i].rfind(','))) << i;
}

TEST(CoefficientsCli, RecalcAllBringsEveryClientToTheStoredCoefficients)
{
    Sandbox box;
    std::vector<std::string> herdRows;
    std::vector<std::string> parcels;
    for (int i = 0; i < 2; ++i) {
        const auto client = std::to_string(box.addClient(10));
        const auto herd = box.cli({"herd-add", client, "19", "stan_na_pocz=100", "Il_mies_grup=12", "gl_ob_col_sr=100"});
        ASSERT_EQ(herd.status, 0) << herd.err;
        herdRows.push_back(lines(herd.out).at(0));
        const auto parcel = box.cli({"parcel-add", client, "rol_dz=1", "nom_dz=1", "pow_h_real=1", "pow_h=1",
                                     "id_uprawa=1", "plon_t=6", "id_type_plant=1", "id_kat_gleby=2", "id_z_pH=3",
                                     "id_z_P2O5=3", "id_z_K2O=3", "id_z_Mg=3"});
        ASSERT_EQ(parcel.status, 0) << parcel.err;
        parcels.push_back(lines(parcel.out).at(0));
    }
    {
        auto db = box.open();
        db.execScript("UPDATE t_type_animal SET gl_ob_zaw = 5 WHERE id = 19; UPDATE t_type_plant SET res = 0.5 WHERE id = 1;");
    }
    const auto r = box.cli({"recalc-all"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("Przeliczanie klientów: 1 z 2"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Przeliczanie klientów: 2 z 2"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("Przeliczono klientów: 2 z 2, wierszy obrotu stada: 2, działek: 2"), std::string::npos) << r.out;
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(fields(box.cli({"herd-show", herdRows[i]}).out).at("gl_ob_og_v_naw"), "1000");
        EXPECT_EQ(fields(box.cli({"parcel-show", parcels[i]}).out).at("Field_1"), "29,5");
    }
}
