/*
 * Tests the two-step import of the TERC list of administrative units. stageTercFile reads a
 * semicolon-separated file into t_load_csv and returns the number of rows staged; on bad lines it
 * throws TercFileError, which lists every problem with its line number. mergeTerc then compares
 * the staged rows with t_Woj, t_Pow and t_Gmina and returns a MergeResult holding log lines,
 * change and skip counts and the complete and failed flags. Staging must come first, and each
 * TerytDb works on its own copy of the shipped database. The name helpers and the date guard
 * (appliedTercDate, stagedTercDate, TercOlderError) are tested alongside.
 */
#include "maintenance/teryt_update.h"
#include "util/text_encoding.h"

#include "../store/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

using namespace zentrix;
using namespace zentrix::maintenance;
using zentrix::testing::TempDir;

namespace {

// Written at the top of every test file with CRLF ends; the column names are the ones the staging
// errors quote (WOJ, POW, GMI, RODZ, STAN_NA).
const char* kHeader = "WOJ;POW;GMI;RODZ;NAZWA;NAZWA_DOD;STAN_NA\r\n";

// Resolves a file in data/teryt three levels above ZENTRIX_TEST_DATA. The tests read
// TERC_older.csv as the 2020 edition and TERC.csv as the 2025 edition.
std::filesystem::path tercFile(const char* name)
{
    return std::filesystem::path(ZENTRIX_TEST_DATA) / ".." / ".." / ".." / "data" / "teryt" / name;
}

// Members are initialised in declaration order. db is opened inside dir and file is named inside
// dir, so dir must stay the first field.
struct TerytDb {
    TempDir dir;
    store::Database db = zentrix::testing::openShippedCopy(dir);
    std::filesystem::path file = dir / "TERC.csv";

    void write(const std::string& lines)
    {
        // Binary mode keeps the CRLF line ends byte for byte. Each call truncates the file, so a
        // second write replaces the first one.
        std::ofstream(file, std::ios::binary) << kHeader << lines;
    }
    std::int64_t count(const std::string& table)
    {
        // An empty result becomes -1, a count no table can have, so a failed query shows up as a
        // mismatch rather than a throw.
        return db.scalar<std::int64_t>("SELECT count(*) FROM " + table).value_or(-1);
    }
    // Staging throws on a bad file, so in that case mergeTerc is never reached. allowOlder lets a
    // list dated before the applied one through.
    MergeResult stageAndMerge(const std::filesystem::path& f, bool allowOlder = false)
    {
        stageTercFile(db, f);
        return mergeTerc(db, {}, MergeOptions{allowOlder});
    }
};

// Despite its name, this keeps only the lines that start with prefix: rfind at position 0 matches
// only at the start. The lines keep their log order.
std::vector<std::string> logWithout(const std::vector<std::string>& log, std::string_view prefix)
{
    std::vector<std::string> out;
    for (const auto& l : log)
        if (l.rfind(prefix, 0) == 0)
            out.push_back(l);
    return out;
}

// The 46-dash line the merge log places after each level's section.
const std::string kRule(46, '-');

} // namespace

// RODZ chooses the stored suffix. Kinds 1, 2, 4 and 5 append a kind word, kind 3 appends a single
// space, and 8, 9 and 0 leave NAZWA unchanged.
TEST(TerytNames, KindWordsOfNewCommunes)
{
    struct Case { int rodz; const char* name; };
    const Case cases[] = {{1, "Ząbki miejska"}, {2, "Ząbki wiejska"}, {3, "Ząbki "}, {4, "Ząbki miasto"},
                          {5, "Ząbki obszar wiejski"}, {8, "Ząbki"}, {9, "Ząbki"}, {0, "Ząbki"}};
    for (const auto& c : cases)
        EXPECT_EQ(communeName("Ząbki", c.rodz), c.name) << c.rodz;
}

// The stored kind suffix, including a trailing space, is carried over onto the new NAZWA. The
// result is nullopt when the name part matches ignoring letter case. For example, "Słupsk wiejska"
// with "Redzikowo" gives "Redzikowo wiejska", while "Stargard miasto" with "Stargard" gives
// nothing.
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

// Five units already in the shipped tables, so the merge changes nothing. Each level logs its
// heading, count, check line, no-change line and rule. kPartialListText closes the log because
// these five lines are not a full list.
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
    // Counts taken before the merge, to prove afterwards that no row was added or removed.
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
        "W spisie Gmin nie zaszły żadne zmiany!", kRule, kPartialListText,
    };
    EXPECT_EQ(r.log, expected);
    EXPECT_EQ(t.count("t_Woj"), woj);
    EXPECT_EQ(t.count("t_Pow"), pow);
    EXPECT_EQ(t.count("t_Gmina"), gmi);
    // A match that differs only in letter case leaves the stored upper-case name untouched.
    EXPECT_EQ(t.db.scalar<std::string>("SELECT name_woj FROM t_Woj WHERE code_woj = 10"), "ŁÓDZKIE");
}

TEST(TerytMerge, NewUnitsAndRenamesAreStoredAndLogged)
{
    TerytDb t;
    // Code 14/99/05 appears twice, as kind 4 and kind 3, and each kind becomes its own commune
    // row. 02/01/02 kind 2 matches the shipped "Bolesławiec wiejska" and renames it. That makes
    // five changes: two renames and three additions.
    t.write("02;;;;DOLNY ŚLĄSK;województwo;2025-01-01\r\n"
            "02;99;;;nowy;powiat;2025-01-01\r\n"
            "14;99;05;4;Ząbki;miasto;2025-01-01\r\n"
            "14;99;05;3;Ząbki;gmina miejsko-wiejska;2025-01-01\r\n"
            "14;65;02;8;Bemowo;dzielnica;2025-01-01\r\n"
            "02;01;02;2;Bolesławice;gmina wiejska;2025-01-01\r\n");
    const auto r = t.stageAndMerge(t.file);
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(r.changes, 5);
    EXPECT_EQ(logWithout(r.log, "Zastąpienie"),
              (std::vector<std::string>{"Zastąpienie województwa \"DOLNOŚLĄSKIE\" przez \"DOLNY ŚLĄSK\"",
                                        "Zastąpienie gmina \"Bolesławiec wiejska\" przez \"Bolesławice wiejska\""}));
    EXPECT_EQ(logWithout(r.log, "Dodano"),
              (std::vector<std::string>{"Dodano powiat \"nowy\"", "Dodano gminę \"Ząbki miasto\"",
                                        "Dodano gminę \"Ząbki \""}));
    // A district of Warsaw is not a commune: skipped and counted.
    EXPECT_EQ(r.skipped, 1);
    EXPECT_EQ(logWithout(r.log, "Pominięte"),
              (std::vector<std::string>{"Pominięte jednostki rodzaju 8 i 9 (dzielnice, delegatury), które nie są gminami: 1"}));
    // The kind 8 line was neither added nor counted as a change.
    EXPECT_EQ(t.db.scalar<std::int64_t>("SELECT count(*) FROM t_Gmina WHERE Name LIKE 'Bemowo%'"), 0);
    EXPECT_EQ(t.db.scalar<std::int64_t>("SELECT count(*) FROM t_Pow WHERE code_woj = 2 AND code_pow = 99 AND "
                                        "name = 'nowy'"),
              1);
    // code_gmina2 holds RODZ, so the kind 4 row is picked out from its kind 3 twin.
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
    // All three levels get a new unit, so the voivodeship and county inserts happen before the
    // commune step.
    t.write("40;;;;NOWE;województwo;2025-01-01\r\n"
            "40;01;;;nowy;powiat;2025-01-01\r\n"
            "40;01;01;2;Nowa;gmina wiejska;2025-01-01\r\n");
    stageTercFile(t.db, t.file);
    const auto woj = t.count("t_Woj"), pow = t.count("t_Pow");
    // With t_Gmina gone, the commune step fails. mergeTerc reports this through failed rather than
    // by throwing.
    t.db.execScript("ALTER TABLE t_Gmina RENAME TO t_Gmina_away;");
    const auto r = mergeTerc(t.db);
    EXPECT_TRUE(r.failed);
    // Unchanged voivodeship and county counts show that the earlier levels' inserts were undone
    // along with the failed step.
    EXPECT_EQ(t.count("t_Woj"), woj);
    EXPECT_EQ(t.count("t_Pow"), pow);
    ASSERT_GE(r.log.size(), 2u);
    EXPECT_EQ(r.log.back(), "Żadna zmiana nie została zapisana; dane TERYT pozostały bez zmian.");
    // The second-last log line carries the error, which names the missing table.
    EXPECT_NE(r.log[r.log.size() - 2].find("t_Gmina"), std::string::npos) << r.log[r.log.size() - 2];
}

TEST(TerytStaging, BadLinesAreNamedAndNothingIsStaged)
{
    TerytDb t;
    t.write("02;;;;DOLNOŚLĄSKIE;województwo;2025-01-01\r\n");
    // The first staging leaves one row in t_load_csv, which the failed staging below must not
    // disturb.
    stageTercFile(t.db, t.file);
    t.write("02;;;;DOLNOŚLĄSKIE;województwo;2025-01-01\r\n"
            "02;01;;\r\n"
            "x2;01;;;bolesławiecki;powiat;2025-01-01\r\n"
            "02;01;01;1;Bolesławiec;gmina miejska;2025-01-01");
    try {
        stageTercFile(t.db, t.file);
        ADD_FAILURE() << "a file with bad lines was staged";
    } catch (const TercFileError& e) {
        // Both problems are reported together, not only the first one.
        ASSERT_EQ(e.problems().size(), 2u);
        EXPECT_EQ(e.problems()[0].text, "wiersz 3: za mało pól (4, potrzeba 6)");
        EXPECT_EQ(e.problems()[1].text, "wiersz 4: WOJ \"x2\" nie jest kodem dwucyfrowym");
    }
    // The row from the earlier successful staging is still there.
    EXPECT_EQ(t.count("t_load_csv"), 1);
}

// The published lists: merging the 2025 edition into tables built from the 2020 edition adds the
// new units and renames the changed ones, nothing else; a second merge changes nothing.
TEST(TerytMerge, TheRealEditions2020To2025)
{
    TerytDb t;
    // Emptying the tables makes the 2020 list build them from scratch. That list is older than the
    // recorded date, so it needs allowOlder.
    t.db.execScript("DELETE FROM t_Woj; DELETE FROM t_Pow; DELETE FROM t_Gmina;");
    const auto first = t.stageAndMerge(tercFile("TERC_older.csv"), true);
    ASSERT_FALSE(first.failed);
    EXPECT_TRUE(first.complete);
    EXPECT_EQ(first.skipped, 37); // 18 districts of Warsaw, 19 delegatury
    EXPECT_EQ(t.count("t_Woj"), 16);
    EXPECT_EQ(t.count("t_Pow"), 380);
    // The 2020 list holds 3798 commune-level lines, 37 of which are kind 8 or 9 and are skipped.
    EXPECT_EQ(t.count("t_Gmina"), 3798 - 37);
    EXPECT_EQ(appliedTercDate(t.db), "2020-01-01");

    const auto r = t.stageAndMerge(tercFile("TERC.csv"));
    ASSERT_FALSE(r.failed);
    EXPECT_TRUE(r.complete);
    EXPECT_EQ(t.count("t_Woj"), 16);
    EXPECT_EQ(t.count("t_Pow"), 380);
    // The 2025 list adds 230 communes and deletes none.
    EXPECT_EQ(t.count("t_Gmina"), 3798 - 37 + 230);
    EXPECT_EQ(appliedTercDate(t.db), "2025-01-01");
    // The 76 rural communes that became urban-rural keep their old row, out of use.
    EXPECT_EQ(logWithout(r.log, "Wycofano z użycia gminę").size(), 76u);
    EXPECT_EQ(t.db.scalar<std::int64_t>("SELECT count(*) FROM t_Gmina WHERE out_of_use = 1"), 76);
    // Every retired row is a kind 2 (rural) row.
    EXPECT_EQ(t.db.scalar<std::int64_t>("SELECT count(*) FROM t_Gmina WHERE out_of_use = 1 AND code_gmina2 <> 2"), 0);
    EXPECT_EQ(logWithout(r.log, "Zastąpienie"),
              (std::vector<std::string>{"Zastąpienie powiatu \"jeleniogórski\" przez \"karkonoski\"",
                                        "Zastąpienie gmina \"Słupsk wiejska\" przez \"Redzikowo wiejska\"",
                                        "Zastąpienie gmina \"Sitkówka-Nowiny wiejska\" przez \"Nowiny wiejska\""}));
    EXPECT_EQ(logWithout(r.log, "Dodano").size(), 230u);
    EXPECT_EQ(logWithout(r.log, "Dodano województwo").size(), 0u);
    EXPECT_EQ(logWithout(r.log, "Dodano powiat").size(), 0u);
    EXPECT_EQ(logWithout(r.log, "W spisie"), (std::vector<std::string>{"W spisie Województw nie zaszły żadne zmiany!"}));
    // The changes add up to 309: three renames, 230 additions and 76 retirements.
    EXPECT_EQ(r.changes, 3 + 230 + 76);
    EXPECT_EQ(t.db.scalar<std::int64_t>("SELECT count(*) FROM t_Gmina WHERE Name = 'Szczawa wiejska' AND "
                                        "code_woj = 12 AND code_pow = 7 AND code_gmina = 13 AND code_gmina2 = 2"),
              1);

    // Re-staging the same list produces a no-change line at each of the three levels.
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
    // The shipped names differ from the 2025 ones only in letter case, so no voivodeship or county
    // is renamed.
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
    // toWindows1250 encodes the text and adds no byte order mark. The rows made only of delimiters
    // must be ignored rather than reported as bad lines.
    std::ofstream(t.file, std::ios::binary)
        << util::toWindows1250("WOJ;POW;GMI;RODZ;NAZWA;NAZWA_DOD;STAN_NA\n14;99;05;4;Ząbki;miasto;2025-01-01\n"
                               ";;;;;;\n;;;;;;\n");
    const auto r = t.stageAndMerge(t.file);
    EXPECT_EQ(logWithout(r.log, "Dodano"), (std::vector<std::string>{"Dodano gminę \"Ząbki miasto\""}));
    // The name read from Windows-1250 is stored as the same text the query uses.
    EXPECT_EQ(t.db.scalar<std::int64_t>("SELECT count(*) FROM t_Gmina WHERE Name = 'Ząbki miasto'"), 1);
}

// Codes are 2/2/2/1 digits in the shape of their level; anything else refuses the file before
// anything changes (a code that overflowed a number once read back as empty and turned a county
// line into a voivodeship line, renaming the voivodeship).
TEST(TerytStaging, CodesOfAnyOtherShapeRefuseTheFile)
{
    struct Case {
        const char* line;
        const char* problem;
    };
    const Case cases[] = {
        {"02;99999999999999999999;;;bolesławiecki;powiat;2025-01-01",
         "wiersz 3: POW \"99999999999999999999\" nie jest kodem dwucyfrowym"},
        {"2;;;;DOLNOŚLĄSKIE;województwo;2025-01-01", "wiersz 3: WOJ \"2\" nie jest kodem dwucyfrowym"},
        {"002;;;;DOLNOŚLĄSKIE;województwo;2025-01-01", "wiersz 3: WOJ \"002\" nie jest kodem dwucyfrowym"},
        {"02;01;4294967297;1;Bolesławiec;gmina miejska;2025-01-01",
         "wiersz 3: GMI \"4294967297\" nie jest kodem dwucyfrowym"},
        {"02;01;01;11;Bolesławiec;gmina miejska;2025-01-01",
         "wiersz 3: RODZ \"11\" nie jest rodzajem jednostki (1–5, 8, 9)"},
        {"02;01;01;7;Bolesławiec;gmina miejska;2025-01-01",
         "wiersz 3: RODZ \"7\" nie jest rodzajem jednostki (1–5, 8, 9)"},
        {"02; 1;;;bolesławiecki;powiat;2025-01-01", "wiersz 3: POW \" 1\" nie jest kodem dwucyfrowym"},
        {"02;;01;1;Bolesławiec;gmina miejska;2025-01-01", "wiersz 3: gmina bez kodu powiatu (POW)"},
        {"02;01;01;;Bolesławiec;gmina miejska;2025-01-01", "wiersz 3: gmina bez rodzaju (RODZ)"},
        {"02;01;;1;bolesławiecki;powiat;2025-01-01", "wiersz 3: rodzaj (RODZ) podany bez kodu gminy (GMI)"},
        {"02;01;;;bolesławiecki;powiat;01.01.2025", "wiersz 3: STAN_NA \"01.01.2025\" nie jest datą rrrr-mm-dd"},
    };
    for (const auto& c : cases) {
        // A fresh database for each case, so the empty staging table and the voivodeship name are
        // checked against an untouched copy.
        TerytDb t;
        const auto before = t.db.scalar<std::string>("SELECT name_woj FROM t_Woj WHERE code_woj = 2");
        t.write(std::string("02;;;;DOLNOŚLĄSKIE;województwo;2025-01-01\r\n") + c.line + "\r\n");
        try {
            stageTercFile(t.db, t.file);
            ADD_FAILURE() << c.line << " was staged";
        } catch (const TercFileError& e) {
            ASSERT_EQ(e.problems().size(), 1u) << c.line;
            EXPECT_EQ(e.problems()[0].text, c.problem);
            // One problem per case, and its line number is the bad line's own.
            EXPECT_EQ(e.problems()[0].line, 3);
        }
        EXPECT_EQ(t.count("t_load_csv"), 0) << c.line;
        EXPECT_EQ(t.db.scalar<std::string>("SELECT name_woj FROM t_Woj WHERE code_woj = 2"), before);
    }
}

// The date of the list last applied guards against older lists bringing back old names.
TEST(TerytMerge, AnOlderListIsRefusedUnlessAllowed)
{
    TerytDb t;
    // The shipped tables carry kShippedTercDate as their applied date.
    EXPECT_EQ(appliedTercDate(t.db), std::string(kShippedTercDate));
    const auto karkonoski = [&] { return t.db.scalar<std::string>("SELECT name FROM t_Pow WHERE code_woj = 2 AND code_pow = 6"); };
    ASSERT_EQ(karkonoski(), "KARKONOSKI");

    // Staging an older list succeeds. The date check happens only in mergeTerc, which throws
    // TercOlderError before any change is made.
    stageTercFile(t.db, tercFile("TERC_older.csv"));
    EXPECT_EQ(stagedTercDate(t.db), "2020-01-01");
    try {
        mergeTerc(t.db);
        ADD_FAILURE() << "the 2020 list was merged over the 2025 units";
    } catch (const TercOlderError& e) {
        EXPECT_EQ(e.fileDate(), "2020-01-01");
        EXPECT_EQ(e.appliedDate(), "2025-01-01");
        EXPECT_EQ(std::string(e.what()), "Plik TERC jest starszy (stan na 2020-01-01) niż dane już wczytane (stan na "
                                         "2025-01-01). Jego wczytanie przywróciłoby dawne nazwy jednostek.");
    }
    EXPECT_EQ(karkonoski(), "KARKONOSKI");
    EXPECT_EQ(appliedTercDate(t.db), "2025-01-01");

    // Asked for, it is applied and its date becomes the one recorded.
    const auto r = mergeTerc(t.db, {}, MergeOptions{true});
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(karkonoski(), "jeleniogórski");
    EXPECT_EQ(appliedTercDate(t.db), "2020-01-01");

    // A list of the same date or newer needs nothing; one without STAN_NA keeps the date.
    EXPECT_FALSE(t.stageAndMerge(tercFile("TERC.csv")).failed);
    EXPECT_EQ(karkonoski(), "karkonoski");
    // An empty STAN_NA field is accepted. The applied date stays the one recorded by the previous
    // merge.
    t.write("02;;;;DOLNOŚLĄSKIE;województwo;\r\n");
    EXPECT_FALSE(t.stageAndMerge(t.file).failed);
    EXPECT_EQ(appliedTercDate(t.db), "2025-01-01");
}

// A full list retires the units it no longer holds (they stay for the clients that have them)
// and brings back those it holds again; a partial list retires nothing.
TEST(TerytMerge, UnitsAFullListNoLongerHoldsGoOutOfUse)
{
    TerytDb t;
    t.db.execScript("DELETE FROM t_Woj; DELETE FROM t_Pow; DELETE FROM t_Gmina;");
    ASSERT_FALSE(t.stageAndMerge(tercFile("TERC_older.csv"), true).failed);
    // out_of_use of the one commune the 2025 list drops.
    const auto miekinia = [&] {
        return t.db.scalar<std::int64_t>("SELECT out_of_use FROM t_Gmina WHERE Name = 'Miękinia wiejska'");
    };
    ASSERT_EQ(miekinia(), 0);

    // A partial list (one voivodeship) lacks most units: none goes out of use.
    t.write("02;;;;DOLNOŚLĄSKIE;województwo;2025-01-01\r\n02;01;;;bolesławiecki;powiat;2025-01-01\r\n"
            "02;01;01;1;Bolesławiec;gmina miejska;2025-01-01\r\n");
    auto partial = t.stageAndMerge(t.file);
    EXPECT_FALSE(partial.complete);
    // The partial-list note is the last log line when nothing is retired.
    EXPECT_EQ(partial.log.back(), kPartialListText);
    EXPECT_EQ(t.db.scalar<std::int64_t>("SELECT count(*) FROM t_Gmina WHERE out_of_use = 1"), 0);

    // The address variant lacks the urban-rural (kind 3) lines: not a full list either.
    {
        // Codes are two digits, so only a RODZ of 3 can match ";3;", and the loop keeps every
        // other line.
        std::ifstream in(tercFile("TERC.csv"), std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        std::istringstream lines(all.str());
        std::string line, kept;
        while (std::getline(lines, line))
            if (line.find(";3;") == std::string::npos)
                kept += line + "\n";
        std::ofstream(t.file, std::ios::binary) << kept;
    }
    EXPECT_FALSE(t.stageAndMerge(t.file).complete);
    EXPECT_EQ(t.db.scalar<std::int64_t>("SELECT count(*) FROM t_Gmina WHERE out_of_use = 1"), 0);

    const auto full = t.stageAndMerge(tercFile("TERC.csv"));
    EXPECT_TRUE(full.complete);
    // Only a complete list sets out_of_use on units it lacks.
    EXPECT_EQ(miekinia(), 1);
    EXPECT_TRUE(std::count(full.log.begin(), full.log.end(), "Wycofano z użycia gminę \"Miękinia wiejska\""));

    // The older full list holds it again.
    const auto back = t.stageAndMerge(tercFile("TERC_older.csv"), true);
    EXPECT_EQ(miekinia(), 0);
    EXPECT_TRUE(std::count(back.log.begin(), back.log.end(), "Przywrócono do użycia gminę \"Miękinia wiejska\""));
}
