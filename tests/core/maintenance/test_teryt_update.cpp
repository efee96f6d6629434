#include "maintenance/teryt_update.h"
#include "util/text_encoding.h"

#include "../store/test_support.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace zentrix;
using namespace zentrix::maintenance;
using zentrix::testing::TempDir;

namespace {

const char* kHeader = "WOJ;POW;GMI;RODZ;NAZWA;NAZWA_DOD;STAN_NA\r\n";

std::filesystem::path tercFile(const char* name)
{
    return std::filesystem::path(ZENTRIX_TEST_DATA) / ".." / ".." / ".." / "data" / "teryt" / name;
}

struct TerytDb {
    TempDir dir;
    store::Database db = zentrix::testing::openShippedCopy(dir);
    std::filesystem::path file = dir / "TERC.csv";

    void write(const std::string& lines)
    {
        std::ofstream(file, std::ios::binary) << kHeader << lines;
    }
    std::int64_t count(const std::string& table)
    {
        return db.scalar<std::int64_t>("SELECT count(*) FROM " + table).value_or(-1);
    }
    MergeResult stageAndMerge(const std::filesystem::path& f)
    {
        stageTercFile(db, f);
        return mergeTerc(db);
    }
};

std::vector<std::string> logWithout(const std::vector<std::string>& log, std::string_view prefix)
{
    std::vector<std::string> out;
    for (const auto& l : log)
        if (l.rfind(prefix, 0) == 0)
            out.push_back(l);
    return out;
}

const std::string kRule(46, '-');

} // namespace

TEST(TerytNames, KindWordsOfNewCommunes)
{
    struct Case { int rodz; const char* name; };
    const Case cases[] = {{1, "Ząbki miejska"}, {2, "Ząbki wiejska"}, {3, "Ząbki "}, {4, "Ząbki miasto"},
                          {5, "Ząbki obszar wiejski"}, {8, "Ząbki"}, {9, "Ząbki"}, {0, "Ząbki"}};
    for (const auto& c : cases)
        EXPECT_EQ(communeName("Ząbki", c.rodz), c.name) << c.rodz;
}

TEST(TerytNames, AStoredCommuneIsRenamedOnlyWhenItsNameChanged)
{
    struct Case { const char* stored; const char* nazwa; std::optional<std::string> renamed; };
    const Case cases[] = {
        {"Słupsk wiejska", "Redzikowo", "Redzikowo wiejska"},
        {"Sitkówka-Nowiny obszar wiejski", "Nowiny", "Nowiny obszar wiejski"},
        {"Kowal ", "Kowale", "Kowale "},            // urban-rural: the name ended in the space
        {"Słupsk", "Redzikowo", "Redzikowo"},       // stored without a kind word
        {"Nowogrodziec ", "Nowogrodziec", std::nullopt},
        {"Stargard miasto", "Stargard", std::nullopt},   // kind words earlier versions stored
        {"Siechnice wiejski", "Siechnice", std::nullopt},
        {"Bartniczka", "Bartniczka", std::nullopt},
        {"Nowe Miasto", "Nowe Miasto", std::nullopt},     // "Miasto" is part of the name
        {"Nowe Miasto wiejska", "Nowe miasto", std::nullopt},
        {"ŁĘCZNA MIEJSKA", "łęczna", std::nullopt} ,     // letter case ignored, not the kind word's
    };
    for (const auto& c : cases)
        EXPECT_EQ(renamedCommune(c.stored, c.nazwa), c.renamed) << c.stored << " / " << c.nazwa;
}

TEST(TerytMerge, AFileWithoutChangesLogsEveryLevelInOrder)
{
    TerytDb t;
    // Units of the shipped tables, in other letter case (national letters too).
    t.write("02;;;;dolnośląskie;województwo;2025-01-01\r\n"
            "10;;;;łódzkie;województwo;2025-01-01\r\n"
            "02;01;;;BOLESŁAWIECKI;powiat;2025-01-01\r\n"
            "02;01;01;1;Bolesławiec;gmina miejska;2025-01-01\r\n"
            "02;01;04;3;Nowogrodziec;gmina miejsko-wiejska;2025-01-01\r\n");
    EXPECT_EQ(stageTercFile(t.db, t.file), 5);
    EXPECT_EQ(t.count("t_load_csv"), 5);
    const auto woj = t.count("t_Woj"), pow = t.count("t_Pow"), gmi = t.count("t_Gmina");
    const auto r = mergeTerc(t.db);
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(r.changes, 0);
    const std::vector<std::string> expected = {
        "Sprawdzanie aktualności katalogu „Województwa”", "Liczba Województw: 2", "Kontrola zgodności...",
        "W spisie Województw nie zaszły żadne zmiany!", kRule,
        "Sprawdzanie aktualności katalogu „Powiaty”", "Liczba Powiatów: 1", "Kontrola zgodności...",
        "W spisie Powiatów nie zaszły żadne zmiany!", kRule,
        "Sprawdzanie aktualności katalogu „Gminy”", "Liczba Gmin: 2", "Kontrola zgodności...",
        "W spisie Gmin nie zaszły żadne zmiany!", kRule,
    };
    EXPECT_EQ(r.log, expected);
    EXPECT_EQ(t.count("t_Woj"), woj);
    EXPECT_EQ(t.count("t_Pow"), pow);
    EXPECT_EQ(t.count("t_Gmina"), gmi);
    EXPECT_EQ(t.db.scalar<std::string>("SELECT name_woj FROM t_Woj WHERE code_woj = 10"), "ŁÓDZKIE");
}

TEST(TerytMerge, NewUnitsAndRenamesAreStoredAndLogged)
{
    TerytDb t;
    t.write("02;;;;DOLNY ŚLĄSK;województwo;2025-01-01\r\n"
            "02;99;;;nowy;powiat;2025-01-01\r\n"
            "14;99;05;4;Ząbki;miasto;2025-01-01\r\n"
            "14;99;05;3;Ząbki;gmina miejsko-wiejska;2025-01-01\r\n"
            "14;65;02;8;Bemowo;dzielnica;2025-01-01\r\n"
            "02;01;02;2;Bolesławice;gmina wiejska;2025-01-01\r\n");
    const auto r = t.stageAndMerge(t.file);
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(r.changes, 6);
    EXPECT_EQ(logWithout(r.log, "Zastąpienie"),
              (std::vector<std::string>{"Zastąpienie województwa \"DOLNOŚLĄSKIE\" przez \"DOLNY ŚLĄSK\"",
                                        "Zastąpienie gmina \"Bolesławiec wiejska\" przez \"Bolesławice wiejska\""}));
    EXPECT_EQ(logWithout(r.log, "Dodano"),
              (std::vector<std::string>{"Dodano powiat \"nowy\"", "Dodano gminę \"Ząbki miasto\"",
                                        "Dodano gminę \"Ząbki \"", "Dodano gminę \"Bemowo\""}));
    EXPECT_EQ(t.db.scalar<std::int64_t>("SELECT count(*) FROM t_Pow WHERE code_woj = 2 AND code_pow = 99 AND "
                                        "name = 'nowy'"),
              1);
    auto st = t.db.prepare("SELECT Name, code_gmina2, date_beg, date_end FROM t_Gmina WHERE code_woj = 14 AND "
                           "code_pow = 99 AND code_gmina = 5 AND code_gmina2 = 4");
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.getText(0), "Ząbki miasto");
    EXPECT_EQ(st.getInt(1), 4);
    EXPECT_EQ(st.getText(2), "01.03");
    EXPECT_EQ(st.getText(3), "25.10");
    // Levels with changes have no closing "no changes" line.
    EXPECT_EQ(logWithout(r.log, "W spisie").size(), 0u);
}

TEST(TerytMerge, AFailurePartWayLeavesTheTablesAsTheyWere)
{
    TerytDb t;
    t.write("40;;;;NOWE;województwo;2025-01-01\r\n"
            "40;01;;;nowy;powiat;2025-01-01\r\n"
            "40;01;01;2;Nowa;gmina wiejska;2025-01-01\r\n");
    stageTercFile(t.db, t.file);
    const auto woj = t.count("t_Woj"), pow = t.count("t_Pow");
    t.db.execScript("ALTER TABLE t_Gmina RENAME TO t_Gmina_away;");
    const auto r = mergeTerc(t.db);
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(t.count("t_Woj"), woj);
    EXPECT_EQ(t.count("t_Pow"), pow);
    ASSERT_GE(r.log.size(), 2u);
    EXPECT_EQ(r.log.back(), "Żadna zmiana nie została zapisana; dane TERYT pozostały bez zmian.");
    EXPECT_NE(r.log[r.log.size() - 2].find("t_Gmina"), std::string::npos) << r.log[r.log.size() - 2];
}

TEST(TerytStaging, BadLinesAreNamedAndNothingIsStaged)
{
    TerytDb t;
    t.write("02;;;;DOLNOŚLĄSKIE;województwo;2025-01-01\r\n");
    stageTercFile(t.db, t.file);
    t.write("02;;;;DOLNOŚLĄSKIE;województwo;2025-01-01\r\n"
            "02;01;;\r\n"
            "x2;01;;;bolesławiecki;powiat;2025-01-01\r\n"
            "02;01;01;1;Bolesławiec;gmina miejska;2025-01-01");
    try {
        stageTercFile(t.db, t.file);
        ADD_FAILURE() << "a file with bad lines was staged";
    } catch (const TercFileError& e) {
        ASSERT_EQ(e.problems().size(), 2u);
        EXPECT_EQ(e.problems()[0].text, "wiersz 3: za mało pól (4, potrzeba 6)");
        EXPECT_EQ(e.problems()[1].text, "wiersz 4: WOJ \"x2\" nie jest kodem");
    }
    EXPECT_EQ(t.count("t_load_csv"), 1);
}

// The published lists: merging the 2025 edition into tables built from the 2020 edition adds the
// new units and renames the changed ones, nothing else; a second merge changes nothing.
TEST(TerytMerge, TheRealEditions2020To2025)
{
    TerytDb t;
    t.db.execScript("DELETE FROM t_Woj; DELETE FROM t_Pow; DELETE FROM t_Gmina;");
    const auto first = t.stageAndMerge(tercFile("TERC_older.csv"));
    ASSERT_FALSE(first.failed);
    EXPECT_EQ(t.count("t_Woj"), 16);
    EXPECT_EQ(t.count("t_Pow"), 380);
    EXPECT_EQ(t.count("t_Gmina"), 3798);

    const auto r = t.stageAndMerge(tercFile("TERC.csv"));
    ASSERT_FALSE(r.failed);
    EXPECT_EQ(t.count("t_Woj"), 16);
    EXPECT_EQ(t.count("t_Pow"), 380);
    EXPECT_EQ(t.count("t_Gmina"), 3798 + 230);
    EXPECT_EQ(logWithout(r.log, "Zastąpienie"),
              (std::vector<std::string>{"Zastąpienie powiatu \"jeleniogórski\" przez \"karkonoski\"",
                                        "Zastąpienie gmina \"Słupsk wiejska\" przez \"Redzikowo wiejska\"",
                                        "Zastąpienie gmina \"Sitkówka-Nowiny wiejska\" przez \"Nowiny wiejska\""}));
    EXPECT_EQ(logWithout(r.log, "Dodano").size(), 230u);
    EXPECT_EQ(logWithout(r.log, "Dodano województwo").size(), 0u);
    EXPECT_EQ(logWithout(r.log, "Dodano powiat").size(), 0u);
    EXPECT_EQ(logWithout(r.log, "W spisie"), (std::vector<std::string>{"W spisie Województw nie zaszły żadne zmiany!"}));
    EXPECT_EQ(r.changes, 233);
    EXPECT_EQ(t.db.scalar<std::int64_t>("SELECT count(*) FROM t_Gmina WHERE Name = 'Szczawa wiejska' AND "
                                        "code_woj = 12 AND code_pow = 7 AND code_gmina = 13 AND code_gmina2 = 2"),
              1);

    const auto again = t.stageAndMerge(tercFile("TERC.csv"));
    EXPECT_EQ(again.changes, 0);
    EXPECT_EQ(logWithout(again.log, "W spisie"),
              (std::vector<std::string>{"W spisie Województw nie zaszły żadne zmiany!",
                                        "W spisie Powiatów nie zaszły żadne zmiany!",
                                        "W spisie Gmin nie zaszły żadne zmiany!"}));
}

// The shipped tables (the 2020 edition with the program's own later corrections) take the 2025
// edition without renaming what the corrections already named.
TEST(TerytMerge, TheShippedTablesTakeThe2025Edition)
{
    TerytDb t;
    const auto r = t.stageAndMerge(tercFile("TERC.csv"));
    ASSERT_FALSE(r.failed);
    EXPECT_EQ(logWithout(r.log, "Zastąpienie województwa").size(), 0u);
    EXPECT_EQ(logWithout(r.log, "Zastąpienie powiatu").size(), 0u) << "KARKONOSKI is karkonoski";
    for (const auto& l : logWithout(r.log, "Zastąpienie gmina"))
        EXPECT_EQ(l.find("Stargard"), std::string::npos) << l;
}

// A list re-saved by a spreadsheet: Windows-1250 without a mark, LF line ends, empty rows of
// delimiters at the end.
TEST(TerytMerge, AWindows1250FileGivesTheSameNames)
{
    TerytDb t;
    std::ofstream(t.file, std::ios::binary)
        << util::toWindows1250("WOJ;POW;GMI;RODZ;NAZWA;NAZWA_DOD;STAN_NA\n14;99;05;4;Ząbki;miasto;2025-01-01\n"
                               ";;;;;;\n;;;;;;\n");
    const auto r = t.stageAndMerge(t.file);
    EXPECT_EQ(logWithout(r.log, "Dodano"), (std::vector<std::string>{"Dodano gminę \"Ząbki miasto\""}));
    EXPECT_EQ(t.db.scalar<std::int64_t>("SELECT count(*) FROM t_Gmina WHERE Name = 'Ząbki miasto'"), 1);
}
