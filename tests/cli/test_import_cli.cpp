// The import commands end to end: import-herd and teryt-update on a copy of the shipped database.

#include "cli_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

using namespace zentrix;
using namespace zentrix::clitest;

namespace {

constexpr std::int64_t kYear2025 = 11;

class ImportCli : public ::testing::Test {
protected:
    std::int64_t count(const std::string& table) const
    {
        auto db = box_.open();
        return db.scalar<std::int64_t>("SELECT count(*) FROM " + table).value_or(-1);
    }
    std::filesystem::path write(const std::string& name, const std::string& text) const
    {
        const auto p = box_.dir / name;
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
    bool has(const std::vector<std::string>& lines, const std::string& line) const
    {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    Sandbox box_;
};

// Three animals: a dairy heifer over the whole period (classes 10, 7, 6), a beef bull calf bought
// and sold (112), a dairy calf born in the period (10, 7).
std::string herdFile(const std::string& keeper = "123456789")
{
    return "num_dz;nm_pr;num_ident;gatunek;data_p;data_w;pl;rasa;data_r\n"
           "1;" + keeper + ";PL1;bydło;2023-03-23;;XX;HO;2023-03-23\n"
           "1;" + keeper + ";PL2;bydło;2023-07-31;2023-11-08;XY;LM;2023-07-11\n"
           "1;" + keeper + ";PL3;bydło;2023-07-09;;XX;HO;2023-07-06\n";
}

} // namespace

TEST_F(ImportCli, DryRunPrintsTheSummaryAndChangesNothing)
{
    const auto client = box_.addClient(kYear2025);
    const auto file = write("zwierzeta.csv", herdFile());
    const auto r = box_.cli({"import-herd", std::to_string(client), file.string(), "--dry-run"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto out = lines(r.out);
    ASSERT_EQ(out.size(), 8u) << r.out;
    EXPECT_EQ(out[0], "Numer identyfikacyjny gospodarstwa: 123456789");
    EXPECT_EQ(out[1], "Okres raportowania dla obrotu stada od: 2023-07-01 do 2024-06-30");
    EXPECT_EQ(out[2].rfind("Grup zwierząt\tRodzaj zwierząt\tStan na początku roku\t", 0), 0u) << out[2];
    EXPECT_EQ(out[3], "Bydło mleczne\tJałówki od 12 do 18 miesięcy\t0\t1\t0\t1\t0,25\t0,20");
    EXPECT_EQ(out[4], "\tJałówki od 6 do 12 miesięcy\t0\t2\t1\t1\t0,75\t0,23");
    EXPECT_EQ(out[5], "\tCielęta do 6 miesięcy\t1\t1\t2\t0\t0,75\t0,11");
    EXPECT_EQ(out[6], "Bydło mięsne\tCielęta do 6 miesięcy (bydło mięsne)\t0\t1\t1\t0\t0,50\t0,08");
    EXPECT_EQ(out[7], "Razem\t\t1\t5\t4\t2\t\t0,62");
    EXPECT_EQ(count("t_obrot_stada"), 0);
    EXPECT_EQ(count("List_os_3"), 0);
    EXPECT_EQ(count("t_obrot_stada_2"), 0);
}

TEST_F(ImportCli, MovesThenImportsReplacingOnlyTheCattleRowsWithYes)
{
    const auto client = box_.addClient(kYear2025);
    const auto file = write("zwierzeta.csv", herdFile());
    {
        auto db = box_.open();
        // A cattle row of a class the import produces, cows by yield level (which it never produces),
        // and fatteners (19) and ewes (20) typed by hand.
        for (const auto& [type, stock] : {std::pair{3, 7}, std::pair{2, 4}, std::pair{19, 40}, std::pair{20, 12}})
            db.exec("INSERT INTO t_obrot_stada (id_info, id_year, id_type_animal, stan_na_pocz) VALUES (?1, ?2, ?3, ?4)",
                    client, kYear2025, type, stock);
    }
    const auto refused = box_.cli({"import-herd", std::to_string(client), file.string(), "--move", "10"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("Baza danych zawiera już dane o bydle (wierszy obrotu stada: 2):\n"
                               "    Krowy mleczne – niższa wydajność mleczna\n"
                               "    Krowy mleczne\n"),
              std::string::npos)
        << refused.err;
    EXPECT_NE(refused.err.find("wiersze innych zwierząt pozostaną bez zmian"), std::string::npos) << refused.err;
    EXPECT_EQ(count("t_obrot_stada"), 4);

    const auto r = box_.cli({"import-herd", std::to_string(client), file.string(), "--move", "10", "--period",
                             "marca", "--yes"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto out = lines(r.out);
    EXPECT_EQ(out[1], "Okres raportowania dla obrotu stada od: 2023-03-01 do 2024-02-29");
    // With the March start the heifer and the calf end in class 7; the calves moved to beef join
    // the bought bull calf in class 112.
    EXPECT_EQ(out.back(), "Zaimportowano wiersze obrotu stada: 2");
    auto db = box_.open();
    EXPECT_EQ(db.scalar<std::int64_t>("SELECT count(*) FROM t_obrot_stada WHERE id_type_animal = 10"), 0);
    EXPECT_EQ(db.scalar<std::int64_t>("SELECT count(*) FROM t_obrot_stada WHERE id_type_animal = 112"), 1);
    EXPECT_EQ(db.scalar<std::int64_t>("SELECT count(*) FROM t_obrot_stada WHERE id_type_animal IN (2, 3)"), 0);
    // The pigs and the sheep typed by hand are still there, untouched.
    EXPECT_EQ(db.scalar<std::int64_t>("SELECT stan_na_pocz FROM t_obrot_stada WHERE id_type_animal = 19"), 40);
    EXPECT_EQ(db.scalar<std::int64_t>("SELECT stan_na_pocz FROM t_obrot_stada WHERE id_type_animal = 20"), 12);
    EXPECT_EQ(db.scalar<int>("SELECT p_os FROM t_info WHERE id = ?1", client), 1);
}

TEST_F(ImportCli, BadLinesAndAnotherKeeperAreRefusedOnStderr)
{
    const auto client = box_.addClient(kYear2025);
    const auto bad = write("zle.csv", herdFile() + "1;123456789;PL4;bydło\n1;123456789;PL5;bydło;2023-02-30;;XX;HO;2022-01-01\n");
    const auto r = box_.cli({"import-herd", std::to_string(client), bad.string(), "--yes"});
    EXPECT_EQ(r.status, 1);
    const auto err = lines(r.err);
    EXPECT_TRUE(has(err, "Błąd odczytu z pliku!")) << r.err;
    EXPECT_TRUE(has(err, "wiersz 5: za mało pól (4, potrzeba 9)")) << r.err;
    EXPECT_TRUE(has(err, "wiersz 6: data przybycia \"2023-02-30\" nie jest datą (oczekiwano RRRR-MM-DD, DD-MM-RRRR lub DD.MM.RRRR)")) << r.err;
    EXPECT_EQ(count("List_os_3"), 0);

    const auto other = write("inne.csv", herdFile("987654321"));
    const auto o = box_.cli({"import-herd", std::to_string(client), other.string(), "--yes"});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.out.find("987654321"), std::string::npos);
    EXPECT_NE(o.err.find("Importowane dane dotyczą innego gospodarstwa."), std::string::npos) << o.err;
    EXPECT_EQ(count("t_obrot_stada"), 0);
}

TEST_F(ImportCli, TerytUpdatePrintsTheLogAndAsksFirst)
{
    const auto file = write("TERC.csv", "WOJ;POW;GMI;RODZ;NAZWA;NAZWA_DOD;STAN_NA\r\n"
                                        "02;;;;DOLNOŚLĄSKIE;województwo;2025-01-01\r\n"
                                        "02;01;;;bolesławiecki;powiat;2025-01-01\r\n"
                                        "02;01;99;4;Ząbki;miasto;2025-01-01\r\n");
    const auto gminy = count("t_Gmina");
    const auto asked = box_.cli({"teryt-update", file.string()});
    EXPECT_EQ(asked.status, 1);
    EXPECT_NE(asked.err.find("Czy na pewno chcesz zaktualizować informacje o lokalizacji?"), std::string::npos);
    EXPECT_EQ(count("t_Gmina"), gminy);
    EXPECT_EQ(count("t_load_csv"), 3); // the staging keeps the file

    const auto r = box_.cli({"teryt-update", file.string(), "--yes"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto out = lines(r.out);
    // A file read whole says nothing about being sent: the log starts with the first level.
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out[0], "Sprawdzanie aktualności katalogu „Województwa”");
    EXPECT_FALSE(has(out, "Plik przesłany!"));
    EXPECT_TRUE(has(out, "W spisie Województw nie zaszły żadne zmiany!"));
    EXPECT_TRUE(has(out, "W spisie Powiatów nie zaszły żadne zmiany!"));
    EXPECT_TRUE(has(out, "Dodano gminę \"Ząbki miasto\""));
    EXPECT_EQ(count("t_Gmina"), gminy + 1);

    const auto bad = write("zly.csv", "WOJ;POW;GMI;RODZ;NAZWA;NAZWA_DOD\r\n02;01\r\n");
    const auto b = box_.cli({"teryt-update", bad.string(), "--yes"});
    EXPECT_EQ(b.status, 1);
    EXPECT_NE(b.err.find("wiersz 2: za mało pól (2, potrzeba 6)"), std::string::npos) << b.err;
}

TEST_F(ImportCli, AnOlderTercListNeedsOlderEvenWithYes)
{
    const auto older = write("TERC_2020.csv", "WOJ;POW;GMI;RODZ;NAZWA;NAZWA_DOD;STAN_NA\r\n"
                                              "02;;;;DOLNOŚLĄSKIE;województwo;2020-01-01\r\n"
                                              "02;06;;;jeleniogórski;powiat;2020-01-01\r\n");
    auto name = [&] {
        return box_.open().scalar<std::string>("SELECT name FROM t_Pow WHERE code_woj = 2 AND code_pow = 6");
    };
    ASSERT_EQ(name(), "KARKONOSKI");
    const auto refused = box_.cli({"teryt-update", older.string(), "--yes"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("Plik TERC jest starszy (stan na 2020-01-01) niż dane już wczytane (stan na "
                               "2025-01-01)."),
              std::string::npos)
        << refused.err;
    EXPECT_NE(refused.err.find("--older"), std::string::npos) << refused.err;
    EXPECT_EQ(name(), "KARKONOSKI");

    const auto r = box_.cli({"teryt-update", older.string(), "--yes", "--older"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(name(), "jeleniogórski");
    EXPECT_EQ(box_.open().scalar<std::string>("SELECT stan_na FROM t_terc_stan"), "2020-01-01");
}
