#include "reports/print_set.h"
#include "store/test_support.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace zentrix;
using namespace zentrix::testing;
using reports::PrintDocument;

namespace {

void writeFile(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// The shipped report pairs copied into a working folder of the test, over the fixture farm 501.
struct PrintSet : ::testing::Test {
    TempDir dir;
    store::Database db = openShippedCopy(dir);
    std::filesystem::path folder = dir / "reports";
    PrintSet()
    {
        std::filesystem::copy(ZENTRIX_REPORTS_SOURCE, folder, std::filesystem::copy_options::recursive);
        db.execScript(readFile(std::filesystem::path(ZENTRIX_TEST_DATA) / "report_farm.sql"));
    }
    reports::PrintClient client() { return *reports::loadPrintClient(db, 501); }

    std::vector<reports::PrintStep> run(const std::vector<PrintDocument>& docs)
    {
        std::vector<reports::PrintStep> steps;
        reports::runPrintSet(db, folder, client(), docs, [&](reports::PrintStep&& s) { steps.push_back(std::move(s)); });
        return steps;
    }
};

std::vector<std::string> describe(const std::vector<reports::PrintStep>& steps)
{
    std::vector<std::string> out;
    for (const auto& s : steps)
        out.push_back(s.output ? s.output->fileName : "! " + s.emptyMessage);
    return out;
}

} // namespace

TEST_F(PrintSet, EveryDocumentOfTheWindowInItsOrderWithOneFilePerContract)
{
    const std::string prefix = "061234567 Gospodarstwo Rolne Żółkiewski (2024) ";
    // Chosen in another order: the window's order rules.
    const auto steps = run({PrintDocument::Contracts, PrintDocument::Storage, PrintDocument::Turnover,
                            PrintDocument::Register, PrintDocument::Plan, PrintDocument::Herd, PrintDocument::Title});
    const std::vector<std::string> expected = {
        prefix + "Strona tytułowa.pdf",
        prefix + "Obrót stada.pdf",
        prefix + "Plan nawożenia.pdf",
        prefix + "Rejestr nawożenia.pdf",
        prefix + "Raport obrotu nawozami w gospodarstwie.pdf",
        prefix + "Składowanie nawozów naturalnych.pdf",
        prefix + "Umowa Nr12_2024.pdf",
        prefix + "Umowa Nr13_2024.pdf",
    };
    EXPECT_EQ(describe(steps), expected);
    // Each contract's output holds only that contract's rows (13/2024 has two lines).
    ASSERT_EQ(steps.size(), expected.size());
    EXPECT_EQ(steps[6].output->data.rows.size(), 1u);
    EXPECT_EQ(steps[7].output->data.rows.size(), 2u);
    for (const auto& row : steps[7].output->data.rows)
        EXPECT_EQ(row[*steps[7].output->data.columnIndex("nom_contract")].text, "13/2024");
    EXPECT_EQ(steps[7].output->documentName, "Umowa Nr13_2024");
}

TEST_F(PrintSet, SelectAllTicksSixDocumentsButNotTheStorage)
{
    const std::vector<PrintDocument> expected = {PrintDocument::Title, PrintDocument::Herd, PrintDocument::Plan,
                                                 PrintDocument::Register, PrintDocument::Turnover,
                                                 PrintDocument::Contracts};
    EXPECT_EQ(reports::selectAllDocuments(), expected);
}

TEST_F(PrintSet, AnEmptyDocumentGivesItsMessageAndTheRunGoesOn)
{
    db.exec("DELETE FROM t_obrot_stada WHERE id_info = 501");
    db.exec("DELETE FROM t_contract WHERE id_info = 501");
    const auto steps = describe(run({PrintDocument::Herd, PrintDocument::Plan, PrintDocument::Contracts}));
    const std::vector<std::string> expected = {
        "! Raport \"Obrót stada\" jest pusty.",
        "061234567 Gospodarstwo Rolne Żółkiewski (2024) Plan nawożenia.pdf",
        "! Raport \"Umowy\" jest pusty.",
    };
    EXPECT_EQ(steps, expected);
}

TEST_F(PrintSet, TheTitlePageIsMadeEvenFromAnEmptyResult)
{
    writeFile(folder / "title.sql", "SELECT name_firm AS name_firm FROM t_info WHERE id = -1");
    const auto steps = run({PrintDocument::Title});
    ASSERT_EQ(steps.size(), 1u);
    ASSERT_TRUE(steps[0].output);
    EXPECT_TRUE(steps[0].output->data.empty());
}

TEST_F(PrintSet, AContractWithoutARowIsStillPrintedUnderUmowaNr)
{
    // A query that leaves contract 13/2024 out.
    writeFile(folder / "Umowa.sql",
              "SELECT id AS id, nom_contract AS nom_contract FROM t_contract WHERE id_info = :I AND id_year = :D"
              " AND nom_contract = '12/2024'");
    const auto steps = describe(run({PrintDocument::Contracts}));
    const std::vector<std::string> expected = {
        "061234567 Gospodarstwo Rolne Żółkiewski (2024) Umowa Nr12_2024.pdf",
        "061234567 Gospodarstwo Rolne Żółkiewski (2024) Umowa Nr.pdf",
    };
    EXPECT_EQ(steps, expected);
}

TEST_F(PrintSet, TheGuardHoldsOnThePrintWindowsPathToo)
{
    writeFile(folder / "plan.sql", "SELECT 1 AS a; DROP TABLE t_plan_nawozovy");
    EXPECT_THROW(run({PrintDocument::Plan}), reports::ReportRefused);
    EXPECT_TRUE(db.tableExists("t_plan_nawozovy"));
    // The statement-kind test is not the window's: a column data_insert is printed there.
    writeFile(folder / "plan.sql", "SELECT 1 AS data_insert");
    EXPECT_EQ(run({PrintDocument::Plan}).size(), 1u);
}

TEST(PrintFileNames, TheWholeNameGoesThroughReplaceString)
{
    struct Case {
        const char* code;
        const char* name;
        const char* document;
        const char* file;
    };
    const Case cases[] = {
        {"061234567", "Kowalski Jan", "Plan nawożenia", "061234567 Kowalski Jan (2024) Plan nawożenia.pdf"},
        {"061234567", "Spółka A/B", "Obrót stada", "061234567 Spółka A_B (2024) Obrót stada.pdf"},
        {"06/12", "../../etc", "Plan Nawozowy", "06_12 .._.._etc (2024) Plan Nawozowy.pdf"},
        {"1", "a<b>c?d*e\"f;g:h|i\\j", "x", "1 a_b_c_d_e_f_g_h_i_j (2024) x.pdf"},
        {"1", "line\nbreak", "x", "1 line_break (2024) x.pdf"},
    };
    for (const auto& c : cases) {
        reports::PrintClient client{1, 10, c.code, c.name, "2024"};
        const std::string file = reports::pdfFileName(client, c.document);
        EXPECT_EQ(file, c.file);
        EXPECT_EQ(std::filesystem::path(file).filename().string(), file) << "leaves its folder";
    }
    EXPECT_EQ(reports::replaceString("12/2024"), "12_2024");
    EXPECT_EQ(reports::emptyMessage("Obrót stada"), "Raport \"Obrót stada\" jest pusty.");
}

TEST_F(PrintSet, ThePrintedPlanNamesARequirementAboveTheMaximumAndTheRegistersACoverageWithoutNeed)
{
    // Parcel A: requirement 1802,80 against the maximum 200 (wheat typed with 70 t/ha).
    db.exec("UPDATE t_plan_nawozovy SET Field_2 = 1802.8, Field_4 = 901.4 WHERE id = 8001");
    const auto plan = reports::openReport(db, folder, "plan", {501, 10});
    ASSERT_EQ(plan.status, reports::OpenedReport::Status::Ready);
    std::vector<std::string> lines;
    for (std::size_t r = 0; r < plan.data.rows.size(); ++r)
        lines.push_back(plan.data.cell(r, "over_max")->plain());
    EXPECT_EQ(lines, (std::vector<std::string>{"Zapotrzebowanie na azot 1\u00A0802,80 kg N/ha przekracza dawkę maksymalną "
                                               "200,00 kg N/ha (901,40 %): sprawdź planowany plon.",
                                               "", ""}));

    // Parcel B's phosphorus: a requirement of 0 and 7 kg/ha brought is not 700 %.
    db.exec("UPDATE t_plan_nawozovy SET P2O5_t = 0, rn_p_P2O5 = 700 WHERE id = 8002");
    const auto phosphorus = reports::openReport(db, folder, "Rejestr_F", {501, 10});
    ASSERT_EQ(phosphorus.status, reports::OpenedReport::Status::Ready);
    bool seen = false;
    for (std::size_t r = 0; r < phosphorus.data.rows.size(); ++r) {
        if (phosphorus.data.cell(r, "rol_dz")->plain() != "B")
            continue;
        seen = true;
        EXPECT_EQ(phosphorus.data.cell(r, "coverage")->plain(), "brak potrzeb, zastosowano 7,00 kg/ha");
        EXPECT_EQ(phosphorus.data.cell(r, "has_coverage")->plain(), "0");
        EXPECT_EQ(phosphorus.data.cell(r, "over_100")->plain(), "0");
    }
    EXPECT_TRUE(seen);
}

TEST(PrintNames, ANameTooLongForAFolderLosesTheEndOfTheClientAtALetterBoundary)
{
    const std::string ascii(300, 'a');
    std::string polish;
    for (int i = 0; i < 200; ++i)
        polish += "ł"; // two bytes each
    const std::string tail = " (2024) Strona tytułowa";
    struct Case {
        std::string head;
        std::string tail;
        std::string expected;
    };
    const Case cases[] = {
        {"short", tail, "short" + tail + ".pdf"},
        // exactly 255 bytes stays whole
        {std::string(255 - tail.size() - 4, 'b'), tail, std::string(255 - tail.size() - 4, 'b') + tail + ".pdf"},
        {ascii, tail, ascii.substr(0, 255 - tail.size() - 4) + tail + ".pdf"},
        // 255 − 24 − 4 = 227 bytes for the head: 113 whole letters, the half of the 114th dropped
        {polish, tail, polish.substr(0, 226) + tail + ".pdf"},
        // a document name too long by itself: its end goes, the extension stays
        {"x", std::string(300, 'd'), std::string(251, 'd') + ".pdf"},
    };
    for (const auto& c : cases) {
        const std::string file = reports::fitFileName(c.head, c.tail, ".pdf");
        EXPECT_EQ(file, c.expected) << c.head.size() << "+" << c.tail.size();
        EXPECT_LE(file.size(), reports::kMaxFileNameBytes);
    }
}
