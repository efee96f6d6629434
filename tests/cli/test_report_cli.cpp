// Printed documents on the command line: every document of the fixture farm as a PDF read back
// with pdftotext, the guard and the empty and register messages, the print window's files.

#include "cli_support.h"
#include "pdf_reading.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

using namespace zentrix;
using namespace zentrix::clitest;
using namespace zentrix::testpdf;
namespace fs = std::filesystem;

namespace {

// The prefix of every exported file name: identification number, farm name, the year in
// parentheses, and a trailing space before the document's name.
const std::string kFarm = "061234567 Gospodarstwo Rolne Żółkiewski (2024) ";

// The fixture farm 501 (year 2024) in a sandbox whose working folder holds the report pairs.
class ReportCli : public ::testing::Test {
protected:
    // Copies the report pairs (a .sql and an .html per report, as the name test shows) into
    // reports/ in the working folder. It then runs the fixture script, which loads farm 501 into
    // the sandbox database.
    void SetUp() override
    {
        fs::copy(ZENTRIX_REPORTS_SOURCE, box_.dir / "reports", fs::copy_options::recursive);
        box_.open().execScript(readText(ZENTRIX_REPORT_FARM));
    }
    // Runs the CLI in the sandbox's working folder.
    clitest::Run run(std::vector<std::string> args) const { return box_.cli(std::move(args)); }
    // Overwrites one file of a pair in the sandbox's copy. The guard test uses it to replace
    // plan.sql with each statement.
    void writeReport(const std::string& file, const std::string& text) const
    {
        std::ofstream(box_.dir / "reports" / file, std::ios::binary) << text;
    }
    // Returns the file names in export/ or in one of its subfolders. The set is empty when the
    // folder does not exist, so "nothing written" holds even before any print has made the folder.
    std::set<std::string> exported(const fs::path& sub = {}) const
    {
        std::set<std::string> names;
        const fs::path dir = box_.dir / "export" / sub;
        if (fs::exists(dir))
            for (const auto& e : fs::directory_iterator(dir))
                names.insert(e.path().filename().string());
        return names;
    }

    Sandbox box_;
};

} // namespace

TEST_F(ReportCli, EachDocumentShowsTheFarmTheYearAndItsFigures)
{
    // pair is the report name given to the command, texts are strings its PDF must contain, and
    // landscape is the expected orientation.
    struct Case {
        const char* pair;
        std::vector<std::string> texts;
        bool landscape;
    };
    const Case cases[] = {
        {"title", {"PLAN NAWOZOWY", "na rok gospodarczy 2024", "DOLNOŚLĄSKIE", "Bolesławiec miejska", "16,75", "16,25", "28,90"}, false},
        {"ObrotStada", {"PRODUKCJA ZWIERZĘCA", "Krowy mleczne", "Jałówki od 18 do 27 miesięcy", "236,50", "111,37", "487,33", "1 669,83", "28,90"}, true},
        {"plan", {"PLAN NAWOŻENIA", "Pszenica ozima", "Jęczmień ozimy", "Bobowate w", "1 250,00", "1 902,75", "1 115,63", "1 722,50", "16,75"}, true},
        {"plan_int", {"PLAN NAWOŻENIA AZOTEM", "Pszenżyto", "172,50", "1 902,75", "1 725,00", "853,40"}, true},
        {"Rejestr", {"REJESTR NAWOŻENIA", "15.03.2024", "kwiecień 2024", "wrzesień 2023", "Saletra amonowa 34%", "72,49", "172,50 kg N/ha – przekroczono 170 kg N/ha", "40,80 kg N/ha", "96,40 %", "bez zastosowanych nawozów"}, true},
        {"Rejestr_F", {"REJESTR NAWOŻENIA FOSFOREM", "75,00 kg P2O5/ha", "29,79", "89,79 kg/ha", "80,00 %"}, true},
        {"Rejestr_P", {"REJESTR NAWOŻENIA POTASEM", "120,00 kg K2O/ha", "222,75 kg/ha", "58,33 %"}, true},
        {"Rejestr_M", {"REJESTR NAWOŻENIA MAGNEZEM", "25,00 kg MgO/ha", "60,00 %"}, true},
        {"Rejestr_W", {"REJESTR WAPNOWANIA", "1,50 t CaO/ha", "99,86 kg/ha", "30,00 %"}, true},
        {"Raport_PZS", {"OBRÓT NAWOZAMI W GOSPODARSTWIE", "Pomiot kurzy zakupiony", "Polifoska 6", "66,50", "1 919,83", "770,00"}, true},
        {"Plita", {"SKŁADOWANIE NAWOZÓW NATURALNYCH", "101,15", "111,30", "brak danych", "40,50", "Zbiornik na gnojowicę: dla zwierząt"}, false},
        {"Umowa", {"Nr 12/2024", "Nr 13/2024", "JAN NOWAK", "ANNA WIŚNIEWSKA", "przelew w ciągu 14 dni", "131,40", "01.10.2023"}, false},
    };
    for (const auto& c : cases) {
        const fs::path pdf = box_.dir / (std::string(c.pair) + ".pdf");
        // --yes answers the question the register raises above 170 kg N/ha, so every document is
        // written.
        const clitest::Run r = run({"report", c.pair, "501", "--pdf", pdf.string(), "--yes"});
        ASSERT_EQ(r.status, 0) << c.pair << ": " << r.err;
        // With --pdf, stdout holds only the path of the written file.
        EXPECT_EQ(lines(r.out), std::vector<std::string>{pdf.string()}) << c.pair;
        // Thousands are grouped by a no-break space, read here as a space.
        std::string text = pdfText(pdf);
        // The UTF-8 no-break space is two bytes and is replaced by a one-byte space. The search
        // resumes at the same position, which now holds the plain space.
        for (std::size_t at = text.find("\xC2\xA0"); at != std::string::npos; at = text.find("\xC2\xA0", at))
            text.replace(at, 2, " ");
        // No figure of four or more digits before the decimal comma escapes the grouping.
        std::smatch ungrouped;
        // For example, "1902,75" would match as an ungrouped figure, while "1 902,75" would not,
        // because the four-digit run must not be preceded by another digit.
        EXPECT_FALSE(std::regex_search(text, ungrouped, std::regex("(^|[^0-9])[0-9]{4,},[0-9]")))
            << c.pair << " prints " << ungrouped.str();
        for (const std::string& t : {std::string("Gospodarstwo Rolne Żółkiewski"), std::string("2024"),
                                     std::string("Strona 1 z ")}) {
            EXPECT_TRUE(has(text, t)) << c.pair << " lacks " << t;
        }
        // The contract is the only document not checked for the farm's identification number.
        if (std::string(c.pair) != "Umowa") {
            EXPECT_TRUE(has(text, "061234567")) << c.pair;
        }
        for (const auto& t : c.texts)
            EXPECT_TRUE(has(text, t)) << c.pair << " lacks " << t << "\n" << text;
        // pdfinfo reports page size in points, and 842 x 595 is A4 in landscape.
        EXPECT_EQ(has(pdfInfo(pdf), "842 x 595"), c.landscape) << c.pair << " orientation";
        // The font must be embedded in the PDF, as pdffonts lists it.
        EXPECT_TRUE(has(capture("pdffonts " + quoted(pdf)), "DejaVuSans")) << c.pair << " embeds its font";
    }
}

TEST_F(ReportCli, WithoutPdfTheFileGoesToExportUnderThePrintName)
{
    // Without --pdf the output path is relative to the working folder.
    const clitest::Run r = run({"report", "Rejestr_F", "501"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lines(r.out), std::vector<std::string>{"export/" + kFarm + "Rejestr fosforu.pdf"});
    // Only that one document is written.
    EXPECT_EQ(exported(), std::set<std::string>{kFarm + "Rejestr fosforu.pdf"});
}

TEST_F(ReportCli, TheRegisterAsksAbove170AndNotAt170)
{
    // The fixture register shows 172,50 kg N/ha. Without --yes the command stops with status 1 and
    // writes no file.
    clitest::Run r = run({"report", "Rejestr", "501"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.err, "Wydruk zawiera błąd. Nadal wydrukować?")) << r.err;
    EXPECT_TRUE(exported().empty());

    // Setting the parcel to exactly 170 makes the register pass without a question, so the limit
    // is strictly "above 170".
    box_.open().exec("UPDATE t_plan_nawozovy SET Daw_nn_N_all = 170 WHERE id = 8001");
    r = run({"report", "Rejestr", "501"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(exported(), std::set<std::string>{kFarm + "Rejestr nawożenia.pdf"});
}

TEST_F(ReportCli, AFigureThatCouldNotBeComputedPrintsBrakDanychWithoutAUnit)
{
    // parcel C: its requirements and its nitrogen figures could not be computed; the stored
    // coverages are the 0 of a new parcel
    box_.open().exec("UPDATE t_plan_nawozovy SET P2O5_t = NULL, K2O_t = NULL, MgO_t = NULL, CaO_t = NULL,"
                     " Daw_nn_N_all = NULL, Daw_nm_N_all = NULL, Field_8 = NULL WHERE id = 8003");
    // pair is the report to print, and known lists figures that must still appear.
    struct Case {
        const char* pair;
        std::vector<std::string> known; // parcels A and B still print their figures with the unit
    };
    const Case cases[] = {
        {"Rejestr_F", {"80,00 %", "96,00 %"}},
        {"Rejestr_P", {"58,33 %", "100,00 %"}},
        {"Rejestr_M", {"60,00 %"}},
        {"Rejestr_W", {"30,00 %"}},
        {"Rejestr", {"172,50 kg N/ha", "40,80 kg N/ha", "96,40 %"}},
    };
    for (const auto& c : cases) {
        const fs::path pdf = box_.dir / (std::string(c.pair) + ".pdf");
        const clitest::Run r = run({"report", c.pair, "501", "--pdf", pdf.string(), "--yes"});
        ASSERT_EQ(r.status, 0) << c.pair << ": " << r.err;
        const std::string text = pdfText(pdf);
        for (const auto& k : c.known)
            EXPECT_TRUE(has(text, k)) << c.pair << " lacks " << k;
        // A figure that could not be computed prints as "brak danych" in the coverage line.
        EXPECT_TRUE(has(text, "Pokrycie zapotrzebowania: brak danych")) << c.pair << "\n" << text;
        // No unit is appended after "brak danych".
        for (const char* wrong : {"brak danych %", "brak danych kg N/ha"})
            EXPECT_FALSE(has(text, wrong)) << c.pair << " prints " << wrong;
    }
}

TEST_F(ReportCli, AnEmptyReportWritesNothing)
{
    // With the herd rows deleted, the herd report has nothing to show. On its own the report fails
    // with status 1 and one stderr line.
    box_.open().exec("DELETE FROM t_obrot_stada WHERE id_info = 501");
    const clitest::Run r = run({"report", "ObrotStada", "501"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(lines(r.err), std::vector<std::string>{"Raport jest pusty"});
    EXPECT_TRUE(exported().empty());
}

TEST_F(ReportCli, TheGuardRefusesOnEveryPath)
{
    struct Case {
        const char* sql;
        bool refusedByReport; // the statement-kind test applies there
        bool refusedByPrint;  // the print window has only the guard
    };
    // The last case is a single SELECT with a named parameter. The report command refuses it, but
    // print writes the plan.
    const Case cases[] = {
        {"SELECT 1 AS a; DROP TABLE t_plan_nawozovy", true, true},
        {"REPLACE INTO t_year (id, year) VALUES (1, 'x')", true, true},
        {"PRAGMA table_info(t_plan_nawozovy)", true, true},
        {"ATTACH DATABASE 'other.db' AS other", true, true},
        {"SELECT 1 AS a; SELECT 2 AS b", true, true},
        {"SELECT year AS data_insert FROM t_year WHERE id = :D", true, false},
    };
    for (const auto& c : cases) {
        // Every case replaces plan.sql, which both the report command and print --only plan read.
        writeReport("plan.sql", c.sql);
        const clitest::Run r = run({"report", "plan", "501"});
        EXPECT_EQ(r.status != 0, c.refusedByReport) << c.sql << ": " << r.err;
        if (c.refusedByReport) {
            EXPECT_EQ(lines(r.err), std::vector<std::string>{"Błąd żądania"}) << c.sql;
        }
        const clitest::Run p = run({"print", "501", "--only", "plan"});
        EXPECT_EQ(p.status != 0, c.refusedByPrint) << c.sql << ": " << p.err;
        if (c.refusedByPrint) {
            EXPECT_TRUE(has(p.err, "Błąd żądania")) << c.sql;
        }
    }
    // After all the cases, none of the statements took effect: the table still exists, t_year row
    // 1 is unchanged, and no other.db was created.
    auto db = box_.open();
    EXPECT_TRUE(db.tableExists("t_plan_nawozovy"));
    EXPECT_EQ(db.scalar<std::string>("SELECT year FROM t_year WHERE id = 1"), "2015");
    EXPECT_FALSE(fs::exists(box_.dir / "other.db"));
}

TEST_F(ReportCli, PrintWritesTheSelectAllSetInExport)
{
    // Without --only, print writes this default set. It writes the register even though it exceeds
    // 170, and it makes one file per contract.
    const clitest::Run r = run({"print", "501"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> expected = {
        "export/" + kFarm + "Strona tytułowa.pdf",
        "export/" + kFarm + "Obrót stada.pdf",
        "export/" + kFarm + "Plan nawożenia.pdf",
        "export/" + kFarm + "Rejestr nawożenia.pdf",
        "export/" + kFarm + "Raport obrotu nawozami w gospodarstwie.pdf",
        "export/" + kFarm + "Umowa Nr12_2024.pdf",
        "export/" + kFarm + "Umowa Nr13_2024.pdf",
    };
    EXPECT_EQ(lines(r.out), expected);
    // No extra files were written beyond the listed ones.
    EXPECT_EQ(exported().size(), expected.size());
    // Each contract's file holds that contract only.
    const std::string twelve = pdfText(box_.dir / "export" / (kFarm + "Umowa Nr12_2024.pdf"));
    EXPECT_TRUE(has(twelve, "JAN NOWAK"));
    EXPECT_FALSE(has(twelve, "ANNA WIŚNIEWSKA"));
}

TEST_F(ReportCli, MergeWritesOnlyPlanNawozowy)
{
    // --merge writes all the chosen documents into a single file under one name.
    const clitest::Run r = run({"print", "501", "--merge", "--only", "title,herd,plan,register,contracts"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string file = kFarm + "Plan Nawozowy.pdf";
    EXPECT_EQ(lines(r.out), std::vector<std::string>{"export/" + file});
    EXPECT_EQ(exported(), std::set<std::string>{file});
    const fs::path pdf = box_.dir / "export" / file;
    const std::string text = pdfText(pdf);
    for (const char* part : {"PLAN NAWOZOWY", "PRODUKCJA ZWIERZĘCA", "PLAN NAWOŻENIA", "REJESTR NAWOŻENIA",
                             "Nr 12/2024", "Nr 13/2024"})
        EXPECT_TRUE(has(text, part)) << part;
    // The merged file's page count is pinned at 6.
    EXPECT_EQ(pageCount(pdf), 6);
    // Portrait title page, landscape plan.
    EXPECT_TRUE(has(capture("pdfinfo -f 1 -l 3 " + quoted(pdf)), "Page    3 size:  842 x 595"));
}

TEST_F(ReportCli, AFarmNameWithASlashStaysInsideExport)
{
    // The slash and the "../" in the farm name must not become path separators in the export name.
    box_.open().exec("UPDATE t_info SET name_firm = 'Spółka A/B ../../x' WHERE id = 501");
    const clitest::Run r = run({"print", "501", "--only", "title"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Each slash becomes an underscore, so "../../x" becomes ".._.._x" and the file stays directly
    // in export/.
    const std::string file = "061234567 Spółka A_B .._.._x (2024) Strona tytułowa.pdf";
    EXPECT_EQ(lines(r.out), std::vector<std::string>{"export/" + file});
    EXPECT_EQ(exported(), std::set<std::string>{file});
    EXPECT_FALSE(fs::exists(box_.dir / "x (2024) Strona tytułowa.pdf"));
}

TEST_F(ReportCli, AnEmptyHerdIsReportedAndThePlanFollows)
{
    // Unlike the lone report, where an empty herd gives status 1, print only notes the empty herd
    // on stderr and still writes the plan with status 0.
    box_.open().exec("DELETE FROM t_obrot_stada WHERE id_info = 501");
    const clitest::Run r = run({"print", "501", "--only", "herd,plan"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lines(r.err), std::vector<std::string>{"Raport \"Obrót stada\" jest pusty."});
    EXPECT_EQ(lines(r.out), std::vector<std::string>{"export/" + kFarm + "Plan nawożenia.pdf"});
}

TEST_F(ReportCli, ALongPlanRepeatsItsTableHeaderOnEveryPage)
{
    auto db = box_.open();
    // Adds parcels P0 to P119 of 1 ha each, so the plan spans several pages.
    for (int i = 0; i < 120; ++i)
        db.exec("INSERT INTO t_plan_nawozovy (id_info, id_year, rol_dz, nom_dz, pow_h_real, pow_h, id_uprawa, plon_t,"
                " Field_1, Field_2, Field_3, Field_6, Field_7, P2O5_t, K2O_t, MgO_t, CaO_t)"
                " VALUES (501, 10, ?1, '1/1', 1.0, 1.0, 1, 5.0, 30, 100, 150, 70, 70, 40, 50, 10, 0)",
                "P" + std::to_string(i));
    const fs::path pdf = box_.dir / "plan.pdf";
    const clitest::Run r = run({"report", "plan", "501", "--pdf", pdf.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const int pages = pageCount(pdf);
    // At least three pages, so at least one page is neither the first nor the last.
    ASSERT_GE(pages, 3);
    for (int p = 1; p <= pages; ++p) {
        const std::string text = pdfText(pdf, p);
        EXPECT_TRUE(has(text, "Strona " + std::to_string(p) + " z " + std::to_string(pages))) << p;
        // Every page but the last must repeat the header. The last page is checked only when it
        // still holds table rows, which P119 shows.
        if (p < pages || has(text, "P119")) {
            EXPECT_TRUE(has(text, "Lp.") && has(text, "Azot (kg N)")) << "page " << p << " lacks the table header";
        }
    }
    // The fixture's three parcels plus the 120 added make 123.
    EXPECT_TRUE(has(pdfText(pdf), "Razem: 123"));
    EXPECT_TRUE(has(pdfText(pdf), "136,25")); // 16,25 ha of the fixture and 120 parcels of 1 ha
}

TEST_F(ReportCli, PrintAllGoesOnPastAFailingClient)
{
    auto db = box_.open();
    // Client 502 has no year and must fail. Client 503 is hidden (chk_visible 0) and must be
    // skipped without a word.
    db.exec("INSERT INTO t_info (id, name_firm, code_firm, id_year, chk_visible) VALUES (502, 'Bez roku', '111', NULL, 1)");
    db.exec("INSERT INTO t_info (id, name_firm, code_firm, id_year, chk_visible) VALUES (503, 'Ukryty', '222', 10, 0)");
    const clitest::Run r = run({"print-all"});
    // The run ends with status 1 because of 502, yet farm 501's seven files are written in its own
    // subfolder, named by id, number and farm name.
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.err, "Bez roku")) << r.err;
    EXPECT_TRUE(has(r.err, "nie ma wybranego roku gospodarczego")) << r.err;
    const std::string sub = "501 061234567 Gospodarstwo Rolne Żółkiewski";
    EXPECT_EQ(exported(sub).size(), 7u);
    EXPECT_TRUE(exported(sub).count(kFarm + "Umowa Nr13_2024.pdf"));
    EXPECT_FALSE(has(r.out, "Ukryty"));
    EXPECT_FALSE(fs::exists(box_.dir / "export" / "503 222 Ukryty"));
}

TEST_F(ReportCli, AWriteThatFailsKeepsTheOldPdfAndNamesTheFile)
{
    const std::string file = kFarm + "Plan nawożenia.pdf";
    // The first print leaves a complete PDF to compare against.
    ASSERT_EQ(run({"print", "501", "--only", "plan"}).status, 0);
    const std::string before = readText(box_.dir / "export" / file);
    // The full PDF is over 20000 bytes, so the 12000-byte limit below must cut the write short.
    ASSERT_GT(before.size(), 20000u);

    // Every file the program writes may grow to 12 KB only, as on a disk that fills up.
    const clitest::Run r = box_.cliWithFileLimit({"print", "501", "--only", "plan"}, 12000);
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(has(r.err, "Nie można zapisać pliku \"export/" + file + "\": plik przekracza dozwolony rozmiar."))
        << r.err;
    // The failed write leaves the previous PDF byte for byte as it was.
    EXPECT_EQ(readText(box_.dir / "export" / file), before);
    EXPECT_EQ(exported(), std::set<std::string>{file}); // no temporary file left behind
}

TEST_F(ReportCli, PrintAllListsTheClientsWhosePdfCouldNotBeWritten)
{
    auto db = box_.open();
    // A second visible client with a year, so print-all has two clients to work through.
    db.exec("INSERT INTO t_info (id, name_firm, code_firm, id_year, chk_visible) VALUES (502, 'Drugi', '333', 10, 1)");
    // A folder stands where the first client's title page should go.
    const fs::path sub = box_.dir / "export" / "501 061234567 Gospodarstwo Rolne Żółkiewski";
    // A directory with the PDF's name makes writing the first client's title page fail.
    fs::create_directories(sub / (kFarm + "Strona tytułowa.pdf"));
    const clitest::Run r = run({"print-all"});
    EXPECT_EQ(r.status, 1);
    const auto errLines = lines(r.err);
    ASSERT_GE(errLines.size(), 2u);
    // The second-to-last stderr line summarises the failures: 1 of 2 clients.
    EXPECT_EQ(errLines[errLines.size() - 2], "Nie wydrukowano dokumentów 1 z 2 klientów:");
    EXPECT_TRUE(has(errLines.back(), "061234567 Gospodarstwo Rolne Żółkiewski: Nie można zapisać pliku"));
    EXPECT_TRUE(has(errLines.back(), "to jest folder, nie plik")) << r.err;
    // The directory in the way is not removed or replaced.
    EXPECT_TRUE(fs::is_directory(sub / (kFarm + "Strona tytułowa.pdf")));
    // The second client's documents are still written after the first fails.
    EXPECT_TRUE(exported("502 333 Drugi").count("333 Drugi (2024) Strona tytułowa.pdf")) << r.err;
}

TEST_F(ReportCli, AVeryLongFarmNameIsCutToFitTheFolderKeepingTheDocumentName)
{
    std::string name;
    // Each "ż" is two bytes in UTF-8, so the name is 600 bytes, far over the 255-byte limit.
    for (int i = 0; i < 300; ++i)
        name += "ż";
    box_.open().exec("UPDATE t_info SET name_firm = ?1 WHERE id = 501", name);
    const clitest::Run r = run({"print", "501", "--only", "title"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto files = exported();
    ASSERT_EQ(files.size(), 1u);
    const std::string file = *files.begin();
    const std::string tail = " (2024) Strona tytułowa.pdf";
    EXPECT_LE(file.size(), 255u);
    // Trace: the tail " (2024) Strona tytułowa.pdf" is 28 bytes and the prefix "061234567 " is 10.
    // That leaves 217 bytes for the name, and whole letters give 216, so the file name is 254
    // bytes.
    EXPECT_GE(file.size(), 254u); // cut at the last whole letter, not earlier
    ASSERT_GT(file.size(), tail.size());
    EXPECT_EQ(file.substr(file.size() - tail.size()), tail);
    const std::string head = file.substr(0, file.size() - tail.size());
    EXPECT_EQ(head, "061234567 " + name.substr(0, head.size() - 10)); // whole letters of the name
    // An even number of name bytes means no two-byte letter is split.
    EXPECT_EQ((head.size() - 10) % 2, 0u);
}

// A report is named by letters, digits and _ only: a path reaches no pair outside reports/.
TEST_F(ReportCli, AReportNameIsAPlainName)
{
    // A pair beside the reports folder that a path would reach.
    std::ofstream(box_.dir / "x.sql") << "SELECT 1 AS a";
    // An .html placed beside x.sql completes a pair outside reports/.
    std::ofstream(box_.dir / "x.html") << "<html><body>OUTSIDE</body></html>";
    // The cases cover path climbs, an extension, a space and a control character. Each must be
    // rejected before any file is looked up.
    for (const std::string name : {"../x", "reports/../../x", "x.sql", "Rejestr F", "plan\x1B"}) {
        const fs::path pdf = box_.dir / "out.pdf";
        const clitest::Run r = run({"report", name, "501", "--pdf", pdf.string()});
        // 64 is the usage-error status, and no PDF is written.
        EXPECT_EQ(r.status, 64) << name << ": " << r.err;
        EXPECT_NE(r.err.find("nazwa może zawierać tylko litery, cyfry i znak _."), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(pdf)) << name;
    }
    // A plain name still works.
    EXPECT_EQ(run({"report", "Rejestr_F", "501", "--pdf", (box_.dir / "f.pdf").string()}).status, 0);
}

TEST_F(ReportCli, ThePlanRemarksOnlyParcelsAboveTheMaximumAndKeepsTheSignaturesWithTheTotals)
{
    // Parcel A's requirement above its maximum dose; B and C within theirs.
    box_.open().exec("UPDATE t_plan_nawozovy SET Field_2 = 1802.8, Field_4 = 901.4 WHERE id = 8001");
    const fs::path pdf = box_.dir / "plan.pdf";
    const clitest::Run r = run({"report", "plan", "501", "--pdf", pdf.string(), "--yes"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string text = pdfText(pdf);
    EXPECT_TRUE(has(text, "Działka A: Zapotrzebowanie na azot")) << text;
    EXPECT_FALSE(has(text, "Działka B:")) << text;
    EXPECT_FALSE(has(text, "Działka C:")) << text;
    // The farm's totals, the note under them and the signatures share the last page.
    const std::string last = pdfText(pdf, pageCount(pdf));
    for (const char* part : {"Zapotrzebowanie gospodarstwa na składniki pokarmowe", "Dawka możliwa –",
                             "data i podpis doradcy"})
        EXPECT_TRUE(has(last, part)) << part << "\n" << last;
}
