// The parcel and practice imports on a copy of the shipped database, from the two fixture files
// of tests/core/data/plan_import and variants of them (line ends, encodings, bad lines).

#include "plan/plan_import.h"
#include "util/text_encoding.h"

#include "test_plan_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <tuple>

using namespace zentrix;
using namespace zentrix::plan;
using namespace zentrix::testing;

namespace {

const std::filesystem::path kData = std::filesystem::path(ZENTRIX_TEST_DATA) / "plan_import";
const char* kParcelFile = "123456789_dzialki.csv";
const char* kPracticeFile = "prak_2024_123456789.csv";

std::string replaceAll(std::string text, const std::string& from, const std::string& to)
{
    for (auto pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
        text.replace(pos, from.size(), to);
    return text;
}

struct PlanImportTest : PlanTest {
    void SetUp() override
    {
        PlanTest::SetUp();
        db.exec("UPDATE t_info SET code_firm = '123456789' WHERE id = ?1", fy.clientId);
    }

    std::filesystem::path write(const std::string& name, const std::string& bytes)
    {
        const auto p = dir / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    std::string fixture(const char* name) { return readFile(kData / name); }

    std::int64_t count(const std::string& sql)
    {
        return db.scalar<std::int64_t>(sql, fy.clientId, fy.yearId).value_or(-1);
    }
    std::int64_t parcelCount() { return count("SELECT count(*) FROM t_plan_nawozovy WHERE id_info = ?1 AND id_year = ?2"); }
    std::int64_t stagedCount() { return db.scalar<std::int64_t>("SELECT count(*) FROM load_csv").value_or(-1); }
    std::int64_t naturalApplications()
    {
        return db.scalar<std::int64_t>("SELECT count(*) FROM t_plan_nawozovy_natural_detail").value_or(-1);
    }
    std::optional<double> naturalColumn(std::int64_t id, const std::string& column)
    {
        return db.scalar<double>("SELECT " + column + " FROM t_list_natural WHERE id = ?1 AND id_info = ?2 AND id_year = ?3",
                                 id, fy.clientId, fy.yearId);
    }
};

} // namespace

// ---- Parcels ---------------------------------------------------------------------------------------

// The same file with every line end, with and without the final break, in Windows-1250 and with a
// byte-order mark: all four cadastral lines are staged and the national letters come out right.
TEST_F(PlanImportTest, EveryLineEndAndEncodingStagesTheWholeFile)
{
    const std::string crlf = fixture(kParcelFile);
    const std::string lf = replaceAll(crlf, "\r\n", "\n");
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"CRLF", crlf},
        {"LF only", lf},
        {"CR only", replaceAll(crlf, "\r\n", "\r")},
        {"LF without the final break", lf.substr(0, lf.size() - 1)},
        {"Windows-1250 without a mark", util::toWindows1250(crlf)},
        {"UTF-8 with a mark", "\xEF\xBB\xBF" + lf},
    };
    for (const auto& c : cases) {
        const auto file = write(kParcelFile, c.bytes);
        const auto staged = stageParcelFile(db, fy, file);
        ASSERT_EQ(staged.lines.size(), 4u) << c.name;
        EXPECT_EQ(staged.farmNumber, "123456789") << c.name;
        EXPECT_EQ(stagedCount(), 4) << c.name;
        const auto lines = stagedParcelLines(db);
        ASSERT_EQ(lines.size(), 4u) << c.name;
        EXPECT_EQ(lines[0].field11, "Ząbki") << c.name;
        EXPECT_EQ(lines[2].crop, "Żyto") << c.name;
        EXPECT_EQ(lines[3].field12, "0006") << c.name;
        EXPECT_EQ(stagedLineText(lines[0]), "A | 1,25 | Pszenica ozima | 141201_2.0005.123/4 | Ząbki | 0005") << c.name;
    }
}

TEST_F(PlanImportTest, OneParcelPerDesignationWithItsCadastralParcelsAndTheDefaults)
{
    stageParcelFile(db, fy, write(kParcelFile, fixture(kParcelFile)));
    const auto result = createParcelsFromStaging(db, fy, false);
    EXPECT_EQ(result.outcome, ParcelImportOutcome::Created);
    EXPECT_EQ(result.created, 3);
    EXPECT_EQ(result.replaced, 0);
    EXPECT_EQ(result.withoutCrop, 2); // "Żyto" and "Kukurydza" each fit two crops of the list

    auto st = db.prepare("SELECT rol_dz, nom_dz, nom_dz_2, pow_h_real, pow_h, uprawa_file, id_kat_gleby, id_z_pH, "
                         "id_z_P2O5, id_z_K2O, id_z_Mg, id_uprawa, plon_t, id_type_plant FROM t_plan_nawozovy "
                         "WHERE id_info = ?1 AND id_year = ?2 ORDER BY id");
    st.bindAll(fy.clientId, fy.yearId);
    const struct {
        const char* rolDz;
        const char* nomDz;
        const char* nomDz2;
        double area;
        const char* crop;
        int cropId;
    } expected[] = {
        {"A", "141201_2.0005.123/4; 141201_2.0005.124", "123/4, 124", 1.25, "Pszenica ozima", 1},
        {"B", "141201_2.0005.200/1", "200/1", 0.5, "Żyto", 0},
        {"C", "141201_2.0006.7", "7", 3.0, "Kukurydza", 0},
    };
    for (const auto& e : expected) {
        ASSERT_TRUE(st.step()) << e.rolDz;
        EXPECT_EQ(st.getText(0), e.rolDz);
        EXPECT_EQ(st.getText(1), e.nomDz);
        EXPECT_EQ(st.getText(2), e.nomDz2);
        EXPECT_EQ(st.getOptDouble(3), e.area) << e.rolDz; // "1,25" is stored as 1.25
        EXPECT_EQ(st.getOptDouble(4), e.area) << e.rolDz;
        EXPECT_EQ(st.getText(5), e.crop);
        EXPECT_EQ(st.getInt(6), 3);
        EXPECT_EQ(st.getInt(7), 4);
        EXPECT_EQ(st.getInt(8), 3);
        EXPECT_EQ(st.getInt(9), 3);
        EXPECT_EQ(st.getInt(10), 3);
        EXPECT_EQ(st.getInt(11), e.cropId) << e.rolDz;
        EXPECT_EQ(st.getOptDouble(12), 0.0);
        EXPECT_EQ(st.getInt(13), 0);
    }
    EXPECT_FALSE(st.step());
}

// The file's crop names against the shipped crop list: the name itself, then letter case and
// Polish letters ignored, then extra words on either side; a name that fits two crops equally or
// none is left for the adviser.
TEST_F(PlanImportTest, TheFilesCropIsMatchedToTheCropList)
{
    const auto crops = parcelChoices(db, fy, ParcelLookup::Culture);
    const struct {
        const char* file;
        std::optional<std::int64_t> crop;
    } cases[] = {
        {"Pszenica ozima", 1},
        {"  Pszenica ozima ", 1},
        {"PSZENICA OZIMA", 1},
        {"pszenica ozima", 1},
        {"Zyto mieszancowe", 5},
        {"ŻYTO MIESZAŃCOWE", 5},
        {"Jeczmien jary browarny", 7},
        {"Rzepak ozimy", 15},                 // the file's extra word
        {"Pszenica ozima na ziarno", 1},
        {"Owies", 9},                         // the name itself before "Owies, zielona masa"
        {"Lucerna", 34},                      // the list's extra words: "Lucerna, zielona masa"
        {"groch", 17},                        // "Groch" since the upgrade ladder's rename
        {"Groch siewny", 17},
        {"Łąka 2 pokosy", 41},
        {"Żyto", std::nullopt},               // populacyjne or mieszańcowe
        {"Kukurydza", std::nullopt},          // na ziarno or na kiszonkę
        {"Jęczmień jary", std::nullopt},      // browarny or pastewny
        {"Łąka", std::nullopt},
        {"Marchew", std::nullopt},
        {"", std::nullopt},
        {"  ", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(matchCrop(c.file, crops), c.crop) << c.file;
}

// The adviser's picks for the names that matched nothing (or instead of a match); a pick that is
// no crop refuses the import with nothing changed.
TEST_F(PlanImportTest, TheAdvisersPicksGiveTheUnmatchedCrops)
{
    stageParcelFile(db, fy, write(kParcelFile, fixture(kParcelFile)));
    const auto staged = stagedCrops(db);
    ASSERT_EQ(staged.size(), 3u);
    EXPECT_EQ(staged[0].fileCrop, "Pszenica ozima");
    EXPECT_EQ(staged[0].parcels, 1);
    EXPECT_EQ(staged[0].crop, std::optional<std::int64_t>(1));
    EXPECT_EQ(staged[1].fileCrop, "Żyto");
    EXPECT_EQ(staged[1].crop, std::nullopt);
    EXPECT_EQ(staged[2].fileCrop, "Kukurydza");
    EXPECT_EQ(staged[2].crop, std::nullopt);

    EXPECT_THROW(createParcelsFromStaging(db, fy, false, {}, {{"Żyto", 999}}), PlanError);
    EXPECT_EQ(parcelCount(), 0);

    const auto result = createParcelsFromStaging(db, fy, false, {}, {{"Żyto", 4}, {"Pszenica ozima", 2}});
    EXPECT_EQ(result.created, 3);
    EXPECT_EQ(result.withoutCrop, 1);
    auto st = db.prepare("SELECT rol_dz, id_uprawa FROM t_plan_nawozovy WHERE id_info = ?1 AND id_year = ?2 ORDER BY id");
    st.bindAll(fy.clientId, fy.yearId);
    std::vector<std::pair<std::string, int>> stored;
    while (st.step())
        stored.emplace_back(st.getText(0), st.getInt(1));
    EXPECT_EQ(stored, (std::vector<std::pair<std::string, int>>{{"A", 2}, {"B", 4}, {"C", 0}}));
}

TEST(PlanImportText, CadastralNumberIsThePartAfterTheLastPoint)
{
    const std::pair<const char*, const char*> cases[] = {
        {"141201_2.0005.123/4", "123/4"},
        {"141201_2.0005.7", "7"},
        {"160902_2.0002.AR_1.259/2", "259/2"}, // with the map sheet
        {"160902_2.0002.AR_12.1", "1"},
        {"0005.123", "0005.123"}, // fewer than two points: the identifier as it is
        {"", ""},
    };
    for (const auto& [id, number] : cases)
        EXPECT_EQ(cadastralNumber(id), number) << id;
}

TEST(PlanImportText, TheFarmNumberStandsInTheFileName)
{
    EXPECT_EQ(parcelFileFarmNumber("pliki/x/123456789_dzialki.csv"), "123456789");
    EXPECT_EQ(parcelFileFarmNumber("12345.csv"), "12345.csv");
    EXPECT_EQ(practiceFileFarmNumber("pliki/x/prak_2024_123456789.csv"), "123456789");
    EXPECT_EQ(practiceFileFarmNumber("prak_żółw_987654321.csv"), "987654321"); // characters, not bytes
    EXPECT_EQ(practiceFileFarmNumber(""), "");
}

// A client without a farm number matches no file, not even one whose name is too short to carry one.
TEST_F(PlanImportTest, AnEmptyFarmNumberMatchesNothing)
{
    db.exec("UPDATE t_info SET code_firm = '' WHERE id = ?1", fy.clientId);
    EXPECT_FALSE(isClientFarmNumber(db, fy, ""));
    PracticeImport practice(db, fy);
    EXPECT_THROW(practice.load(write("prak.csv", fixture(kPracticeFile))), PlanImportError);
}

TEST_F(PlanImportTest, AnotherFarmsFileOrABadLineStagesNothing)
{
    stageParcelFile(db, fy, write(kParcelFile, fixture(kParcelFile)));
    ASSERT_EQ(stagedCount(), 4);

    try {
        stageParcelFile(db, fy, write("987654321_dzialki.csv", fixture(kParcelFile)));
        FAIL() << "another farm's file was read";
    } catch (const PlanImportError& e) {
        EXPECT_EQ(e.kind(), PlanImportError::Kind::FarmNumberMismatch);
        EXPECT_STREQ(e.what(), "Uwaga! Numer identyfikacyjny nie pasuje.");
    }

    // Line 3 is short, line 4 has a negative area, line 5 one that is not a number, line 6 no
    // designation: every one is named and the staging keeps the previous file.
    std::string bad = fixture(kParcelFile);
    bad = replaceAll(bad, "A,2,\"1,25\",Pszenica ozima,,,,,,,141201_2.0005.124,Ząbki,0005", "A,2,\"1,25\",Pszenica");
    bad = replaceAll(bad, "C,1,3,", "C,1,trzy,");
    bad = replaceAll(bad, "B,1,0.5,", "B,1,-0.5,");
    bad += ",1,2,Owies,,,,,,,141201_2.0006.8,Ząbki,0006\r\n";
    try {
        stageParcelFile(db, fy, write(kParcelFile, bad));
        FAIL() << "a file with bad lines was staged";
    } catch (const PlanImportError& e) {
        EXPECT_EQ(e.kind(), PlanImportError::Kind::BadLines);
        ASSERT_EQ(e.problems().size(), 4u) << e.what();
        EXPECT_EQ(e.problems()[0].text, "wiersz 3: za mało pól (4, potrzeba 13)");
        EXPECT_EQ(e.problems()[1].text, "wiersz 4: powierzchnia \"-0.5\" jest ujemna");
        EXPECT_EQ(e.problems()[2].text, "wiersz 5: powierzchnia \"trzy\" nie jest liczbą");
        EXPECT_EQ(e.problems()[3].text, "wiersz 6: brak oznaczenia działki rolnej");
        EXPECT_EQ(std::string(e.what()).rfind("Błąd odczytu z pliku!\nwiersz 3:", 0), 0u) << e.what();
    }
    EXPECT_EQ(stagedCount(), 4);

    try {
        stageParcelFile(db, fy, write(kParcelFile, "Oznaczenie,Lp,Powierzchnia\nA,1,2\n"));
        FAIL() << "a file with a short header was staged";
    } catch (const PlanImportError& e) {
        ASSERT_EQ(e.problems().size(), 1u);
        EXPECT_EQ(e.problems()[0].text, "wiersz 1: za mało pól w nagłówku (3, potrzeba 13)");
    }
    EXPECT_EQ(parcelCount(), 0);
}

TEST_F(PlanImportTest, ReplacingAsksThenDeletesTheParcelsWithTheirApplicationsAndRecalculatesTheBalances)
{
    const auto old = addFullParcel(db, fy, "STARA");
    addNaturalFertilizer(db, fy, 1100, 500, 5, 3);
    addNaturalDose(db, old, 1100, 10, 2);
    const auto mineral = addMineralFertilizer(db, fy, 34);
    addMineralDose(db, old, mineral, 100);
    recalcAllBalances(db, fy);
    ASSERT_EQ(naturalColumn(1100, "col_inv"), 20.0); // 10 t/ha on 2 ha
    // Another farm-year's parcel stays whatever happens.
    const app::FarmYear other = addClient(db, fy.yearId);
    addFullParcel(db, other, "INNA");

    stageParcelFile(db, fy, write(kParcelFile, fixture(kParcelFile)));
    const auto asked = createParcelsFromStaging(db, fy, false);
    EXPECT_EQ(asked.outcome, ParcelImportOutcome::NeedsConfirmation);
    EXPECT_EQ(parcelCount(), 1);
    EXPECT_EQ(naturalApplications(), 1);

    const auto result = createParcelsFromStaging(db, fy, true);
    EXPECT_EQ(result.outcome, ParcelImportOutcome::Created);
    EXPECT_EQ(result.replaced, 1);
    EXPECT_EQ(result.created, 3);
    EXPECT_EQ(result.balances.natural, 1);
    EXPECT_EQ(result.balances.mineral, 1);
    EXPECT_EQ(parcelCount(), 3);
    EXPECT_EQ(naturalApplications(), 0);
    EXPECT_EQ(db.scalar<std::int64_t>("SELECT count(*) FROM t_plan_nawozovy_mineral_detail"), 0);
    EXPECT_EQ(naturalColumn(1100, "col_inv"), 0.0);
    EXPECT_EQ(naturalColumn(1100, "saldo"), 500.0);
    EXPECT_EQ(db.scalar<double>("SELECT col_inv FROM t_list_mineral_nitr_fert WHERE id = ?1", mineral), 0.0);
    EXPECT_EQ(db.scalar<std::int64_t>("SELECT count(*) FROM t_plan_nawozovy WHERE id_info = ?1", other.clientId), 1);
}

// A failure part-way through the replacement leaves the parcels, their applications and the
// balances as they were.
TEST_F(PlanImportTest, TheReplacementIsAllOrNothing)
{
    const auto old = addFullParcel(db, fy, "STARA");
    addNaturalFertilizer(db, fy, 1100, 500, 5, 3);
    addNaturalDose(db, old, 1100, 10, 2);
    recalcAllBalances(db, fy);
    stageParcelFile(db, fy, write(kParcelFile, fixture(kParcelFile)));
    db.exec("CREATE TRIGGER refuse_c BEFORE INSERT ON t_plan_nawozovy WHEN NEW.rol_dz = 'C' "
            "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END");

    EXPECT_THROW(createParcelsFromStaging(db, fy, true), store::DatabaseError);
    EXPECT_EQ(parcelCount(), 1);
    EXPECT_EQ(db.scalar<std::string>("SELECT rol_dz FROM t_plan_nawozovy WHERE id = ?1", old), "STARA");
    EXPECT_EQ(naturalApplications(), 1);
    EXPECT_EQ(naturalColumn(1100, "col_inv"), 20.0);
}

// Quotes and apostrophes in a designation are values, never statement text, in both imports.
TEST_F(PlanImportTest, DesignationsWithQuotesAreStoredAsWritten)
{
    stageParcelFile(db, fy,
                    write(kParcelFile, "a,b,c,d,e,f,g,h,i,j,k,l,m\n"
                                       "\"O'Brien \"\"1\"\"\",1,2,Owies,,,,,,,141201_2.0005.1,Ząbki,0005\n"
                                       "\"x\"\", 0); DROP TABLE t_info; --\",1,1,Owies,,,,,,,141201_2.0005.2,,\n"));
    EXPECT_EQ(createParcelsFromStaging(db, fy, false).created, 2);
    EXPECT_EQ(db.scalar<std::string>("SELECT rol_dz FROM t_plan_nawozovy WHERE id_info = ?1 ORDER BY id", fy.clientId),
              "O'Brien \"1\"");
    EXPECT_EQ(db.scalar<std::string>("SELECT rol_dz FROM t_plan_nawozovy WHERE id_info = ?1 ORDER BY id DESC",
                                     fy.clientId),
              "x\", 0); DROP TABLE t_info; --");
    EXPECT_TRUE(db.tableExists("t_info"));

    // A practice row finds that parcel by the same designation (once it has a crop and a yield).
    db.exec("UPDATE t_plan_nawozovy SET id_uprawa = 1, plon_t = 5 WHERE id_info = ?1", fy.clientId);
    addNaturalFertilizer(db, fy, 1400, 800, 3, 4);
    PracticeImport practice(db, fy);
    practice.load(write(kPracticeFile, "a;b;c;d;e;f;g;h;i;j;k;l;m;n;o\n"
                                       "1;;;\"O'Brien \"\"1\"\"\";;;;;;;15.09.2023;;1;;Owies\n"));
    practice.assign({2}, 1400, "10");
    EXPECT_EQ(practice.store().stored, 1);
    EXPECT_EQ(db.scalar<std::string>("SELECT p.rol_dz FROM t_plan_nawozovy_natural_detail d JOIN t_plan_nawozovy p "
                                     "ON p.id = d.id_plan_nawozovy"),
              "O'Brien \"1\"");
}

// ---- Practice --------------------------------------------------------------------------------------

TEST_F(PlanImportTest, PracticeRowsTakeTheirDateByKindAndTheSeasonByMonth)
{
    PracticeImport practice(db, fy);
    const auto leftOut = practice.load(write(kPracticeFile, fixture(kPracticeFile)));
    const struct {
        int line;
        const char* nDz;
        int pref;
        const char* date;
        int term;
        const char* type;
        const char* cult;
    } expected[] = {
        {2, "A", 1, "15.09.2023", 1, "E_OBR", "Pszenica ozima"},
        {3, "B", 1, "10.03.2024", 2, "E_OBR", "Żyto"},
        {4, "A", 2, "05.10.2023", 1, "E_OPN", "Pszenica ozima"}, // kind 2: field 13, written yyyy-mm-dd
        {5, "X", 1, "20.04.2024", 2, "E_OBR", "Kukurydza"},
        {6, "C", 1, "01.07.2023", 1, "E_OBR", "Kukurydza"}, // July is autumn
        {7, "B", 3, "01.05.2024", 2, "E_OBR", "Żyto"},
    };
    ASSERT_EQ(practice.rows().size(), std::size(expected));
    for (const auto& e : expected) {
        const auto* r = practice.row(e.line);
        ASSERT_NE(r, nullptr) << e.line;
        EXPECT_EQ(r->nDz, e.nDz) << e.line;
        EXPECT_EQ(r->pref, e.pref) << e.line;
        EXPECT_EQ(r->date, e.date) << e.line;
        EXPECT_EQ(r->term, e.term) << e.line;
        EXPECT_EQ(r->typeNaw, e.type) << e.line;
        EXPECT_EQ(r->cult, e.cult) << e.line;
        EXPECT_FALSE(r->complete()) << e.line;
    }
    // Kind 3 is never shown under either kind, and is named when the file is read.
    ASSERT_EQ(leftOut.size(), 1u);
    EXPECT_EQ(leftOut[0].line, 7);
    EXPECT_EQ(practice.kind(), PracticeKind::Liquid);
    std::vector<int> shown;
    for (const auto& r : practice.shownRows())
        shown.push_back(r.id);
    EXPECT_EQ(shown, (std::vector<int>{2, 3, 5, 6}));
    practice.setKind(PracticeKind::Solid);
    ASSERT_EQ(practice.shownRows().size(), 1u);
    EXPECT_EQ(practice.shownRows()[0].id, 4);
}

TEST_F(PlanImportTest, APracticeFileWithBadLinesOrAnotherFarmsNumberIsRefused)
{
    PracticeImport practice(db, fy);
    try {
        practice.load(write("prak_2024_987654321.csv", fixture(kPracticeFile)));
        FAIL();
    } catch (const PlanImportError& e) {
        EXPECT_EQ(e.kind(), PlanImportError::Kind::FarmNumberMismatch);
    }
    std::string bad = fixture(kPracticeFile);
    bad = replaceAll(bad, "15.09.2023", "15.9.23");
    bad = replaceAll(bad, ";3;;Żyto", ";trzy;;Żyto");
    bad = replaceAll(bad, "4;;;X;;;;;;;20.04.2024;;1;;Kukurydza", "4;;;X");
    try {
        practice.load(write(kPracticeFile, bad));
        FAIL();
    } catch (const PlanImportError& e) {
        ASSERT_EQ(e.problems().size(), 3u) << e.what();
        EXPECT_EQ(e.problems()[0].text, "wiersz 2: data \"15.9.23\" nie jest datą (oczekiwano DD.MM.RRRR)");
        EXPECT_EQ(e.problems()[1].text, "wiersz 5: za mało pól (4, potrzeba 15)");
        EXPECT_EQ(e.problems()[2].text, "wiersz 7: rodzaj \"trzy\" nie jest liczbą");
    }
    EXPECT_TRUE(practice.rows().empty());
}

TEST_F(PlanImportTest, AssigningChecksTheFertilizerOfTheKindAndTheDose)
{
    addNaturalFertilizer(db, fy, 1100, 500, 5, 3); // manure
    addNaturalFertilizer(db, fy, 1400, 800, 3, 4); // slurry
    PracticeImport practice(db, fy);
    practice.load(write(kPracticeFile, fixture(kPracticeFile)));

    std::vector<std::int64_t> offered;
    for (const auto& c : practiceFertilizers(db, fy, PracticeKind::Liquid))
        offered.push_back(c.id);
    EXPECT_EQ(offered, (std::vector<std::int64_t>{1400}));

    EXPECT_THROW(practice.assign({2}, 1100, "10"), PlanError); // manure is not offered for liquid rows
    EXPECT_THROW(practice.assign({2}, 1400, "dziesięć"), PlanError);
    EXPECT_THROW(practice.assign({2}, 1400, "-1"), PlanError);
    EXPECT_THROW(practice.assign({2, 4}, 1400, "10"), PlanError); // row 4 is a solid row
    EXPECT_EQ(practice.row(2)->fertilizerId, 0);

    practice.assign({2, 3}, 1400, "12,5");
    EXPECT_EQ(practice.row(2)->fertilizerId, 1400);
    EXPECT_EQ(practice.row(3)->dose, 12.5);
    EXPECT_TRUE(practice.row(2)->complete());
    practice.assign({3}, std::nullopt, "7.5"); // an empty fertilizer keeps the chosen one
    EXPECT_EQ(practice.row(3)->fertilizerId, 1400);
    EXPECT_EQ(practice.row(3)->dose, 7.5);

    EXPECT_EQ(practice.remove({3, 5}), 2);
    EXPECT_EQ(practice.row(3), nullptr);
    EXPECT_EQ(practice.shownRows().size(), 2u);
}

TEST_F(PlanImportTest, StoringSkipsAndCountsUnmatchedAndIncompleteRows)
{
    const auto a = addFullParcel(db, fy, "A");
    const auto b = addFullParcel(db, fy, "B");
    addFullParcel(db, fy, "C");
    addNaturalFertilizer(db, fy, 1400, 800, 3, 4);
    PracticeImport practice(db, fy);
    practice.load(write(kPracticeFile, fixture(kPracticeFile)));
    practice.assign({2, 5}, 1400, "20,456"); // A, and X which is no parcel
    practice.assign({3}, 1400, "");          // B: no dose
    // Row 6 (C) stays without anything; row 4 is solid and was given nothing.
    EXPECT_EQ(practice.unmatchedRowIds(), (std::vector<int>{5}));

    const auto result = practice.store();
    EXPECT_EQ(result.stored, 1);
    ASSERT_EQ(result.unmatched.size(), 1u);
    EXPECT_EQ(result.unmatched[0].nDz, "X");
    EXPECT_EQ(result.incomplete, 3);
    EXPECT_EQ(result.parcels, 1);
    EXPECT_EQ(practiceStoreSummary(result),
              "Zapisano dawek nawozów: 1.\n"
              "Pominięto wierszy bez działki rolnej w planie: 1 (\"X\").\n"
              "Pominięto wierszy niekompletnych (bez nawozu, dawki lub daty): 3.");

    auto st = db.prepare("SELECT id_plan_nawozovy, data_add_natural, id_term, id_naw_natural, col_naw_natur_tn, "
                         "chk_fact_data FROM t_plan_nawozovy_natural_detail");
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.getInt64(0), a);
    EXPECT_EQ(st.getText(1), "15.09.2023");
    EXPECT_EQ(st.getInt(2), 1);
    EXPECT_EQ(st.getInt64(3), 1400);
    EXPECT_EQ(st.getDouble(4), 20.46);
    EXPECT_EQ(st.getInt(5), 1);
    EXPECT_FALSE(st.step());
    // No application with parcel key 0 and none of fertilizer 0.
    EXPECT_EQ(naturalApplications(), 1);
    // The balance of the fertilizer and the parcel's figures follow.
    EXPECT_DOUBLE_EQ(naturalColumn(1400, "col_inv").value_or(0), 40.92); // 20.46 t/ha on 2 ha
    EXPECT_DOUBLE_EQ(parcelValue(db, a, ParcelField::DawNnNPl).value_or(0), 61.38); // 20.46 × 3 kg N/t
    EXPECT_FALSE(parcelValue(db, b, ParcelField::DawNnNPl).has_value());
}

TEST_F(PlanImportTest, RowsOfBothKindsKeepTheirAssignmentsAndAreStoredTogether)
{
    const auto a = addFullParcel(db, fy, "A");
    const auto b = addFullParcel(db, fy, "B");
    addNaturalFertilizer(db, fy, 1100, 500, 5, 3); // manure
    addNaturalFertilizer(db, fy, 1400, 800, 3, 4); // slurry
    PracticeImport practice(db, fy);
    practice.load(write(kPracticeFile, fixture(kPracticeFile)));
    EXPECT_FALSE(practice.hasAssignments());

    // Liquid rows first, then the tab switched to the solid kind and its row given manure.
    practice.assign({2, 3}, 1400, "10");
    EXPECT_TRUE(practice.hasAssignments());
    practice.setKind(PracticeKind::Solid);
    practice.assign({4}, 1100, "25");
    EXPECT_EQ(practice.row(2)->fertilizerId, 1400);
    EXPECT_EQ(practice.row(4)->fertilizerId, 1100);

    const auto result = practice.store();
    EXPECT_EQ(result.stored, 3);
    EXPECT_EQ(result.incomplete, 2); // rows 5 (X) and 6 (C): nothing given
    EXPECT_EQ(result.parcels, 2);
    auto st = db.prepare("SELECT id_plan_nawozovy, id_naw_natural, col_naw_natur_tn FROM "
                         "t_plan_nawozovy_natural_detail ORDER BY id");
    std::vector<std::tuple<std::int64_t, std::int64_t, double>> stored;
    while (st.step())
        stored.emplace_back(st.getInt64(0), st.getInt64(1), st.getDouble(2));
    EXPECT_EQ(stored, (std::vector<std::tuple<std::int64_t, std::int64_t, double>>{
                          {a, 1400, 10.0}, {b, 1400, 10.0}, {a, 1100, 25.0}}));
    // Both fertilizers' balances follow.
    EXPECT_DOUBLE_EQ(naturalColumn(1400, "col_inv").value_or(0), 40);
    EXPECT_DOUBLE_EQ(naturalColumn(1100, "col_inv").value_or(0), 50);
    // What was stored is no longer unstored work; a new assignment is.
    EXPECT_FALSE(practice.hasAssignments());
    practice.assign({4}, 1100, "30");
    EXPECT_TRUE(practice.hasAssignments());
}

TEST_F(PlanImportTest, StoringPracticeIsAllOrNothing)
{
    addFullParcel(db, fy, "A");
    const auto c = addFullParcel(db, fy, "C");
    addNaturalFertilizer(db, fy, 1400, 800, 3, 4);
    PracticeImport practice(db, fy);
    practice.load(write(kPracticeFile, fixture(kPracticeFile)));
    practice.assign({2, 6}, 1400, "10");
    db.exec("CREATE TRIGGER refuse_c BEFORE INSERT ON t_plan_nawozovy_natural_detail WHEN NEW.id_plan_nawozovy = " +
            std::to_string(c) + " BEGIN SELECT RAISE(ABORT, 'refused by the test'); END");
    EXPECT_THROW(practice.store(), store::DatabaseError);
    EXPECT_EQ(naturalApplications(), 0);
    EXPECT_FALSE(naturalColumn(1400, "col_inv").has_value());
}

TEST_F(PlanImportTest, ThePeriodLabelIsTheFarmingYear)
{
    EXPECT_EQ(practicePeriodText(db, fy), "Okres raportowania: 01.07.2023-30.06.2024");
}

// A practice row passes the checks of an application typed in the dialog: dates outside the
// farming year or the window of their term, and parcels without a crop or a yield, are refused
// by line and reason and leave nothing; the good rows are stored.
TEST_F(PlanImportTest, PracticeRowsAnApplicationCouldNotBeAreRefusedByLine)
{
    const auto a = addFullParcel(db, fy, "A");
    const auto bare = addFullParcel(db, fy, "BEZ");
    db.exec("UPDATE t_plan_nawozovy SET id_uprawa = 0 WHERE id = ?1", bare);
    const auto noYield = addFullParcel(db, fy, "BEZPLONU");
    db.exec("UPDATE t_plan_nawozovy SET plon_t = NULL WHERE id = ?1", noYield);
    addNaturalFertilizer(db, fy, 1400, 800, 3, 4);
    PracticeImport practice(db, fy);
    practice.load(write(kPracticeFile, "a;b;c;d;e;f;g;h;i;j;k;l;m;n;o\n"
                                       "1;;;A;;;;;;;15.09.2023;;1;;Owies\n"   // line 2: good
                                       "1;;;A;;;;;;;01.01.1900;;1;;Owies\n"   // line 3
                                       "1;;;A;;;;;;;31.12.9999;;1;;Owies\n"   // line 4
                                       "1;;;A;;;;;;;0001-01-01;;1;;Owies\n"   // line 5
                                       "1;;;A;;;;;;;15.12.2023;;1;;Owies\n"   // line 6: autumn, after 30.11
                                       "1;;;BEZ;;;;;;;15.09.2023;;1;;Owies\n" // line 7: no crop
                                       "1;;;BEZPLONU;;;;;;;15.09.2023;;1;;Owies\n")); // line 8: no yield
    practice.assign({2, 3, 4, 5, 6, 7, 8}, 1400, "10");
    const auto result = practice.store();
    EXPECT_EQ(result.stored, 1);
    EXPECT_EQ(result.storedRows, std::vector<int>{2});
    std::vector<int> lines;
    for (const auto& p : result.refused)
        lines.push_back(p.line);
    EXPECT_EQ(lines, (std::vector<int>{3, 4, 5, 6, 7, 8}));
    ASSERT_EQ(result.refused.size(), 6u);
    EXPECT_EQ(result.refused[0].text, "wiersz 3: " + dateOutsideWindowText("01.03.2024", "30.06.2024", true));
    EXPECT_EQ(result.refused[3].text, "wiersz 6: " + dateOutsideWindowText("01.07.2023", "30.11.2023", true));
    EXPECT_EQ(result.refused[4].text, "wiersz 7: " + std::string(kParcelNotReadyText));
    EXPECT_EQ(result.refused[5].text, "wiersz 8: " + std::string(kParcelNotReadyText));
    EXPECT_NE(practiceStoreSummary(result).find("Odrzucono wierszy: 6:\nwiersz 3: "), std::string::npos)
        << practiceStoreSummary(result);

    EXPECT_EQ(naturalApplications(), 1);
    EXPECT_EQ(db.scalar<std::string>("SELECT data_add_natural FROM t_plan_nawozovy_natural_detail"), "15.09.2023");
    EXPECT_EQ(db.scalar<std::int64_t>("SELECT id_plan_nawozovy FROM t_plan_nawozovy_natural_detail"), a);
    EXPECT_DOUBLE_EQ(naturalColumn(1400, "col_inv").value_or(0), 20.0); // 10 t/ha on 2 ha, the good row only
}
