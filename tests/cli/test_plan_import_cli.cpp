// The plan's import commands end to end: import-parcels and import-practice on a copy of the
// shipped database.

#include "cli_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

using namespace zentrix;
using namespace zentrix::clitest;

namespace {

// Passed to addClient in SetUp and bound as id_year for the fertilizer inserted in the
// import-practice tests, so that fertilizer belongs to the same year as the client.
constexpr std::int64_t kYear2024 = 10;

// Four cadastral parcels of three agricultural parcels, LF line ends.
const char* kParcels = "Oznaczenie,Lp,Powierzchnia,Uprawa,Kol4,Kol5,Kol6,Kol7,Kol8,Kol9,Identyfikator,Miejscowosc,Obreb\n"
                       "A,1,\"1,25\",Pszenica ozima,,,,,,,141201_2.0005.123/4,Ząbki,0005\n"
                       "A,2,\"1,25\",Pszenica ozima,,,,,,,141201_2.0005.124,Ząbki,0005\n"
                       "B,1,0.5,Żyto,,,,,,,141201_2.0005.200/1,Ząbki,0005\n"
                       "C,1,3,Kukurydza,,,,,,,141201_2.0006.7,Ząbki,0006\n";

// Rows 2, 3, 5, 6 are liquid (kind 1), row 4 solid (kind 2); X is no parcel.
const char* kPractice = "Lp;Kol1;Kol2;Oznaczenie;Kol4;Kol5;Kol6;Kol7;Kol8;Kol9;Data;Kol11;Rodzaj;Data2;Uprawa\r\n"
                        "1;;;A;;;;;;;15.09.2023;;1;;Pszenica ozima\r\n"
                        "2;;;B;;;;;;;10.03.2024;;1;;Żyto\r\n"
                        "3;;;A;;;;;;;;;2;2023-10-05;Pszenica ozima\r\n"
                        "4;;;X;;;;;;;20.04.2024;;1;;Kukurydza\r\n"
                        "5;;;C;;;;;;;01.07.2023;;1;;Kukurydza\r\n";

// Each test gets a fresh Sandbox holding one client. The client's id, kept as text, is the second
// argument of every import command.
class PlanImportCli : public ::testing::Test {
protected:
    // addClient returns an integer id. It is stored as a string because the command-line arguments
    // are strings, and the tests turn it back with std::stoll wherever SQL needs it bound.
    void SetUp() override { client_ = std::to_string(box_.addClient(kYear2024)); }

    // Opens a new connection on each call, so the count reflects what the separate CLI process
    // left in the database. When the scalar yields no value the result is -1, which a count never
    // equals.
    std::int64_t count(const std::string& sql) const
    {
        auto db = box_.open();
        return db.scalar<std::int64_t>(sql).value_or(-1);
    }
    // Binary mode writes the text byte for byte, keeping the CR LF ends of kPractice and the LF
    // ends of kParcels. The temporary stream closes at the end of the statement, so the file is
    // complete before the path is returned.
    std::filesystem::path write(const std::string& name, const std::string& text) const
    {
        const auto p = box_.dir / name;
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
    // Lines are compared whole and exactly, so a line with any extra text does not count as a
    // match.
    bool has(const std::vector<std::string>& lines, const std::string& line) const
    {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    Sandbox box_;
    std::string client_;
};

} // namespace

// Runs three imports in a row. The first creates the parcels, the second (no --yes) is refused,
// and the third (with --yes) deletes them and creates them again. Ids are compared across the runs
// to tell whether rows were replaced.
TEST_F(PlanImportCli, ImportParcelsCreatesThemAndReplacesOnlyWithYes)
{
    // The 123456789 at the start of the file name is echoed as the farm's identification number. A
    // file with another number is refused in the bad-lines test.
    const auto file = write("123456789_dzialki.csv", kParcels);
    const auto r = box_.cli({"import-parcels", client_, file.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    // Only "Pszenica ozima" is matched to a crop (id 1). Żyto and Kukurydza are reported as
    // unrecognised, which is why the last line counts 2 parcels without a crop.
    EXPECT_EQ(lines(r.out),
              (std::vector<std::string>{
                  "Numer identyfikacyjny gospodarstwa: 123456789",
                  "Uprawa z pliku \"Pszenica ozima\" (działek: 1): Pszenica ozima (1)",
                  "Uprawa z pliku \"Żyto\" (działek: 1): nie rozpoznano; wybierz uprawę z listy opcją --crop \"Żyto=ID\"",
                  "Uprawa z pliku \"Kukurydza\" (działek: 1): nie rozpoznano; wybierz uprawę z listy opcją --crop "
                  "\"Kukurydza=ID\"",
                  "Utworzono działek rolnych: 3", "Działek bez uprawy: 2"}));
    // The four cadastral rows give three rows here, one per agricultural parcel: A's two lines
    // share a parcel.
    EXPECT_EQ(count("SELECT count(*) FROM t_plan_nawozovy"), 3);
    // The smallest id is kept so the later runs can show whether the rows were left alone or
    // recreated.
    const auto firstId = count("SELECT min(id) FROM t_plan_nawozovy");
    // The file is read where it is: no working copy beside it, in the working folder or in the
    // program's folder.
    EXPECT_FALSE(std::filesystem::exists(box_.dir / "temp.csv"));
    // Also checks the folder holding the CLI binary, not only the sandbox.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(ZENTRIX_CLI).parent_path() / "temp.csv"));

    const auto refused = box_.cli({"import-parcels", client_, file.string()});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("Baza danych zawiera już dane o obiektach."), std::string::npos) << refused.err;
    // The same smallest id shows the refused run deleted nothing.
    EXPECT_EQ(count("SELECT min(id) FROM t_plan_nawozovy"), firstId);

    const auto replaced = box_.cli({"import-parcels", client_, file.string(), "--yes"});
    ASSERT_EQ(replaced.status, 0) << replaced.err;
    EXPECT_TRUE(has(lines(replaced.out), "Usunięto działek rolnych: 3"));
    EXPECT_TRUE(has(lines(replaced.out), "Utworzono działek rolnych: 3"));
    EXPECT_EQ(count("SELECT count(*) FROM t_plan_nawozovy"), 3);
    // A larger smallest id means the old rows were deleted and new ones inserted, not updated in
    // place.
    EXPECT_GT(count("SELECT min(id) FROM t_plan_nawozovy"), firstId);
}

// The crops the adviser picks for the file's names that match none; a pick of no crop is refused.
TEST_F(PlanImportCli, ImportParcelsTakesTheAdvisersCropPicks)
{
    const auto file = write("123456789_dzialki.csv", kParcels);
    // An unknown crop id refuses the whole import: status 1, and no parcel is stored at all
    // (checked next).
    const auto bad = box_.cli({"import-parcels", client_, file.string(), "--crop", "Żyto=999"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("Uprawy o identyfikatorze 999"), std::string::npos) << bad.err;
    EXPECT_EQ(count("SELECT count(*) FROM t_plan_nawozovy"), 0);
    // A pick without "=ID" is a usage error, status 64, which is distinct from the status 1 of a
    // refused import.
    EXPECT_EQ(box_.cli({"import-parcels", client_, file.string(), "--crop", "Żyto"}).status, 64);

    // Picks are given only for the two unmatched names. "Pszenica ozima" keeps its automatic
    // match.
    const auto r = box_.cli({"import-parcels", client_, file.string(), "--crop", "Żyto=5", "--crop", "Kukurydza=11"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has(lines(r.out), "Uprawa z pliku \"Żyto\" (działek: 1): Żyto mieszańcowe (5)")) << r.out;
    // The test only requires that no line reports zero parcels without a crop once every parcel
    // has one.
    EXPECT_FALSE(has(lines(r.out), "Działek bez uprawy: 0")) << r.out;
    auto db = box_.open();
    // Ordered by rol_dz (A, B, C), the crops read 1 5 11: A's automatic match, then the picks for
    // Żyto on B and Kukurydza on C.
    EXPECT_EQ(db.scalar<std::string>(
                  "SELECT group_concat(id_uprawa, ' ') FROM (SELECT id_uprawa FROM t_plan_nawozovy ORDER BY rol_dz)"),
              std::optional<std::string>("1 5 11"));
}

TEST_F(PlanImportCli, ImportParcelsRefusesBadLinesAndAnotherFarmOnStderr)
{
    const auto bad = write("123456789_zle.csv", std::string(kParcels) + "D,1,2,Owies\n");
    const auto r = box_.cli({"import-parcels", client_, bad.string(), "--yes"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(lines(r.err), (std::vector<std::string>{"Błąd odczytu z pliku!", "wiersz 6: za mało pól (4, potrzeba 13)"}));
    // A single bad line refuses the whole file. No parcel is stored, and the load_csv table is
    // left empty too.
    EXPECT_EQ(count("SELECT count(*) FROM t_plan_nawozovy"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM load_csv"), 0);

    // The same content under a file name beginning 987654321 does not match the client's number,
    // so it is refused.
    const auto other = box_.cli({"import-parcels", client_, write("987654321_d.csv", kParcels).string()});
    EXPECT_EQ(other.status, 1);
    EXPECT_EQ(lines(other.err), (std::vector<std::string>{"Uwaga! Numer identyfikacyjny nie pasuje."}));
}

TEST_F(PlanImportCli, ImportPracticeStoresTheChosenRowsAndCountsTheSkippedOnes)
{
    // import-practice needs parcels in the plan, so they are imported first.
    ASSERT_EQ(box_.cli({"import-parcels", client_, write("123456789_dzialki.csv", kParcels).string()}).status, 0);
    {
        // Fertilizer 1400 is created for this client and year, giving --fert an id to refer to.
        auto db = box_.open();
        db.exec("INSERT INTO t_list_natural (id, id_info, id_year, name, col_natural, col_Azot_tn, J, W, "
                "id_group_ob_przed) VALUES (1400, ?1, ?2, 'Gnojowica', 800, 3, 0.5, 0.6, 4)",
                static_cast<std::int64_t>(std::stoll(client_)), kYear2024);
        // The imported parcels get a crop and a yield: applications are stored only on such parcels.
        db.exec("UPDATE t_plan_nawozovy SET id_uprawa = 1, plon_t = 5 WHERE id_info = ?1",
                static_cast<std::int64_t>(std::stoll(client_)));
    }
    const auto file = write("prak_2024_123456789.csv", kPractice);

    // Without --yes: the rows and the counts, nothing stored.
    const auto preview = box_.cli({"import-practice", client_, file.string(), "--kind", "plynne", "--fert", "1400",
                                   "--dose", "20,5", "--rows", "2,5"});
    // Trace of --rows 2,5. Row 2 (A) gets the dose. Row 5 is parcel X and is skipped as having no
    // parcel. Rows 3 and 6 are liquid but not chosen, so they have no fertilizer or dose. Row 4 is
    // solid. That gives 1 to store, 1 without a parcel and 3 incomplete, which accounts for all
    // five data rows.
    ASSERT_EQ(preview.status, 0) << preview.err;
    const auto out = lines(preview.out);
    // Row 6, dated 01.07.2023, falls on the first day of this period.
    EXPECT_TRUE(has(out, "Okres raportowania: 01.07.2023-30.06.2024")) << preview.out;
    // Columns: file line, parcel, crop, date, kind, and a code.
    EXPECT_TRUE(has(out, "2\tA\tPszenica ozima\t15.09.2023\t1\tE_OBR")) << preview.out;
    EXPECT_TRUE(has(out, "6\tC\tKukurydza\t01.07.2023\t1\tE_OBR")) << preview.out;
    EXPECT_FALSE(has(out, "4\tA\tPszenica ozima\t05.10.2023\t1\tE_OPN")) << preview.out; // solid
    // The counts of what --yes would store: nothing says it was stored.
    EXPECT_TRUE(has(out, "Dawek nawozów do zapisania: 1.")) << preview.out;
    // A preview reports what would be stored but never claims anything was stored.
    EXPECT_EQ(preview.out.find("Zapisano"), std::string::npos) << preview.out;
    EXPECT_TRUE(has(out, "Pominięto wierszy bez działki rolnej w planie: 1 (\"X\").")) << preview.out;
    // Rows 3 and 6 of the liquid kind got nothing, nor did the solid row 4.
    EXPECT_TRUE(has(out, "Pominięto wierszy niekompletnych (bez nawozu, dawki lub daty): 3.")) << preview.out;
    EXPECT_TRUE(has(out, "Bez potwierdzenia (--yes) niczego nie zapisano.")) << preview.out;
    // The detail table is still empty after the preview.
    EXPECT_EQ(count("SELECT count(*) FROM t_plan_nawozovy_natural_detail"), 0);

    // Without --rows every liquid row that has a parcel gets the dose: rows 2, 3 and 6, which
    // makes the 3 stored. Row 5 (X) is still skipped.
    const auto r = box_.cli({"import-practice", client_, file.string(), "--kind", "plynne", "--fert", "1400",
                             "--dose", "20,5", "--yes"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has(lines(r.out), "Zapisano dawek nawozów: 3.")) << r.out;
    EXPECT_EQ(count("SELECT count(*) FROM t_plan_nawozovy_natural_detail"), 3);
    // Every stored dose points at a real plan row and a real fertilizer, never at id 0.
    EXPECT_EQ(count("SELECT count(*) FROM t_plan_nawozovy_natural_detail WHERE id_plan_nawozovy = 0 OR "
                    "id_naw_natural = 0"),
              0);
    // Row 3 lands on parcel B with its own date. The "20,5" given on the command line is stored as
    // 20.5.
    EXPECT_EQ(count("SELECT count(*) FROM t_plan_nawozovy_natural_detail d JOIN t_plan_nawozovy p ON "
                    "p.id = d.id_plan_nawozovy WHERE p.rol_dz = 'B' AND d.id_term = 2 AND d.data_add_natural = "
                    "'10.03.2024' AND d.col_naw_natur_tn = 20.5 AND d.chk_fact_data = 1"),
              1);

    // A fertilizer not offered for the kind is refused by its label, nothing stored.
    const auto wrong = box_.cli({"import-practice", client_, file.string(), "--kind", "stale", "--fert", "1400",
                                 "--dose", "10", "--yes"});
    // Fertilizer 1400 is not offered for the kind "stale". The refusal names the field by its
    // label, and the count stays at the 3 stored earlier.
    EXPECT_EQ(wrong.status, 1);
    EXPECT_NE(wrong.err.find("\"Planowany rodzaj nawozu naturalnego\""), std::string::npos) << wrong.err;
    EXPECT_EQ(count("SELECT count(*) FROM t_plan_nawozovy_natural_detail"), 3);
}

TEST_F(PlanImportCli, ImportPracticeAsksBeforeBringingAParcelAbove170KgN)
{
    // Same setup as the previous test: parcels imported, fertilizer 1400 added, and crop and yield
    // set on every parcel.
    ASSERT_EQ(box_.cli({"import-parcels", client_, write("123456789_dzialki.csv", kParcels).string()}).status, 0);
    {
        auto db = box_.open();
        db.exec("INSERT INTO t_list_natural (id, id_info, id_year, name, col_natural, col_Azot_tn, J, W, "
                "id_group_ob_przed) VALUES (1400, ?1, ?2, 'Gnojowica', 800, 3, 0.5, 0.6, 4)",
                static_cast<std::int64_t>(std::stoll(client_)), kYear2024);
        db.exec("UPDATE t_plan_nawozovy SET id_uprawa = 1, plon_t = 5 WHERE id_info = ?1",
                static_cast<std::int64_t>(std::stoll(client_)));
    }
    const auto file = write("prak_2024_123456789.csv", kPractice);
    // 60 t/ha × 3 kg N/t = 180 kg N/ha on B; A and C stay at 150 with 50 t/ha.
    const std::vector<std::string> b = {"import-practice", client_, file.string(), "--kind", "plynne",
                                        "--fert", "1400", "--dose", "60", "--rows", "3"};
    // Only row 3 (parcel B) is chosen, so only B can pass the limit. Without --yes the question
    // counts as unanswered: status 1 and nothing stored.
    const auto asked = box_.cli(b);
    EXPECT_EQ(asked.status, 1);
    EXPECT_NE(asked.err.find("Działka B: azot z nawozów naturalnych wyniesie 180,00 kg N/ha (więcej niż 170 kg N/ha).\n"
                             "Zapisać?\nBez potwierdzenia (--yes) niczego nie zapisano."),
              std::string::npos)
        << asked.err;
    // The warning names only parcels above the limit. A gets no dose in this run.
    EXPECT_EQ(asked.err.find("Działka A"), std::string::npos) << asked.err;
    EXPECT_EQ(count("SELECT count(*) FROM t_plan_nawozovy_natural_detail"), 0);

    // The same arguments plus --yes store the single dose.
    auto withYes = b;
    withYes.push_back("--yes");
    const auto stored = box_.cli(withYes);
    ASSERT_EQ(stored.status, 0) << stored.err;
    EXPECT_EQ(count("SELECT count(*) FROM t_plan_nawozovy_natural_detail"), 1);
    // The parcel's stored nitrogen total from natural fertilizers reflects the new dose: 60 × 3 =
    // 180.
    EXPECT_EQ(count("SELECT round(Daw_nn_N_all) FROM t_plan_nawozovy WHERE rol_dz = 'B'"), 180);

    // Within the limit nothing is asked: the preview passes.
    const auto within = box_.cli({"import-practice", client_, file.string(), "--kind", "plynne", "--fert", "1400",
                                  "--dose", "50", "--rows", "2,6"});
    EXPECT_EQ(within.status, 0) << within.err;
    EXPECT_EQ(within.err.find("Zapisać?"), std::string::npos) << within.err;
}
