#include "reports/report_runner.h"
#include "store/test_support.h"
#include "util/text.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace zentrix;
using namespace zentrix::testing;

namespace {

void writeFile(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

struct ReportRunner : ::testing::Test {
    TempDir dir;
    store::Database db = openShippedCopy(dir);
    std::filesystem::path folder = dir / "reports";
    ReportRunner() { std::filesystem::create_directories(folder); }

    // What a refused statement could have changed.
    std::string fingerprint()
    {
        int attached = 0;
        for (auto st = db.prepare("PRAGMA database_list"); st.step();)
            attached += st.getText(1) != "temp"; // the temporary schema appears once it is used
        return std::to_string(*db.scalar<std::int64_t>("SELECT count(*) FROM t_year")) + "/" +
               std::to_string(*db.scalar<std::int64_t>("SELECT count(*) FROM sqlite_master")) + "/" +
               std::to_string(*db.scalar<std::int64_t>("SELECT count(*) FROM sqlite_temp_master")) + "/" +
               std::to_string(*db.scalar<std::int64_t>("PRAGMA user_version")) + "/" + std::to_string(attached);
    }
};

} // namespace

TEST_F(ReportRunner, OnlyOneStatementThatReadsRuns)
{
    struct Case {
        const char* sql;
        bool refused;
    };
    const Case cases[] = {
        {"SELECT year AS year FROM t_year WHERE id = :D", false},
        {"WITH x AS (SELECT 1 AS a) SELECT a FROM x", false},
        {"SELECT replace('12/2024', '/', '_') AS nr", false}, // a function, not a statement
        {"SELECT 1 AS a; -- the end\n  ", false},
        {"DROP TABLE t_year", true},
        {"ALTER TABLE t_year ADD COLUMN x TEXT", true},
        {"CREATE TABLE x (a)", true},
        {"CREATE TEMP VIEW v AS SELECT 1", true},
        {"REPLACE INTO t_year (id, year) VALUES (1, 'x')", true},
        {"UPDATE t_year SET year = 'x'", true},
        {"ATTACH DATABASE ':memory:' AS other", true},
        {"PRAGMA table_info(t_year)", true},
        {"PRAGMA user_version = 7", true},
        {"SELECT 1 AS a; DROP TABLE t_year", true},
        {"SELECT 1 AS a; SELECT 2 AS b", true},
        {"BEGIN", true},
        {"  -- nothing but a comment", true},
        {"", true},
    };
    const std::string before = fingerprint();
    for (const auto& c : cases) {
        try {
            const auto data = reports::runQuery(db, c.sql, {0, 10});
            EXPECT_FALSE(c.refused) << c.sql << " ran";
            EXPECT_FALSE(data.columns.empty()) << c.sql;
        } catch (const reports::ReportRefused& e) {
            EXPECT_TRUE(c.refused) << c.sql << " refused";
            EXPECT_STREQ(e.what(), "Błąd żądania");
        }
        EXPECT_EQ(fingerprint(), before) << c.sql << " changed the database";
    }
}

TEST_F(ReportRunner, ParametersAreTheYearAndTheClient)
{
    const auto data = reports::runQuery(db, "SELECT :D AS d, :I AS i, (SELECT year FROM t_year WHERE id = :D) AS y",
                                        {501, 10});
    ASSERT_EQ(data.rows.size(), 1u);
    EXPECT_EQ(data.cell(0, "d")->integer, 10);
    EXPECT_EQ(data.cell(0, "i")->integer, 501);
    EXPECT_EQ(data.cell(0, "y")->text, "2024");
    // A text without the parameters runs as well.
    EXPECT_EQ(reports::runQuery(db, "SELECT 2.5 AS x", {1, 1}).cell(0, "x")->real, 2.5);
}

TEST_F(ReportRunner, TextsSortInPolishOrder)
{
    const auto data = reports::runQuery(
        db,
        "SELECT n AS n FROM (SELECT 'Żyto' AS n UNION ALL SELECT 'Łubin' UNION ALL SELECT 'Zboże'"
        " UNION ALL SELECT 'Lucerna' UNION ALL SELECT 'Ćwikła' UNION ALL SELECT 'Cebula') ORDER BY n COLLATE POLISH",
        {1, 1});
    std::vector<std::string> names;
    for (const auto& row : data.rows)
        names.push_back(row[0].text);
    EXPECT_EQ(names, (std::vector<std::string>{"Cebula", "Ćwikła", "Lucerna", "Łubin", "Zboże", "Żyto"}));
}

// "Razem: 1 działka", "2 działki", "5 działek": one rule for the program and the report queries
// (polish_plural), with the teens and the twenties that trip a simpler one.
TEST_F(ReportRunner, CountsTakeThePolishPluralForm)
{
    const struct {
        long long n;
        const char* form;
    } cases[] = {{0, "działek"},   {1, "działka"},   {2, "działki"},   {4, "działki"},    {5, "działek"},
                 {11, "działek"},  {12, "działek"},  {14, "działek"},  {21, "działek"},   {22, "działki"},
                 {24, "działki"},  {25, "działek"},  {101, "działek"}, {112, "działek"},  {122, "działki"},
                 {1004, "działki"}};
    for (const auto& c : cases) {
        EXPECT_EQ(util::polishPlural(c.n, "działka", "działki", "działek"), c.form) << c.n;
        const auto data = reports::runQuery(
            db, "SELECT polish_plural(" + std::to_string(c.n) + ", 'działka', 'działki', 'działek') AS f", {1, 1});
        EXPECT_EQ(data.cell(0, "f")->text, c.form) << c.n;
    }
}

TEST_F(ReportRunner, AnSqlErrorIsTheEnginesOwn)
{
    EXPECT_THROW(reports::runQuery(db, "SELECT nothing FROM nowhere", {1, 1}), store::DatabaseError);
}

TEST(StatementKindTest, LooksForTheFourWordsAnywhere)
{
    struct Case {
        const char* sql;
        bool fails;
    };
    const Case cases[] = {
        {"SELECT 1 AS data_insert", true},      // inside a name
        {"select 1 -- no update here", true},   // inside a comment, any case
        {"SELECT 'deleted' AS d", true},
        {"SELECT 1 AS executed", true},         // "EXECU"
        {"SELECT uprawa FROM t_culture", false},
        {"SELECT 'Dodano' AS insertion_point", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(reports::failsStatementKindTest(c.sql), c.fails) << c.sql;
}

TEST_F(ReportRunner, OpenReportAppliesTheKindTestTheGuardAndTheEmptyCheck)
{
    writeFile(folder / "named.sql", "SELECT year AS data_insert FROM t_year WHERE id = :D");
    writeFile(folder / "named.html", "{{data_insert}}");
    writeFile(folder / "drop.sql", "SELECT 1 AS a; DROP TABLE t_info");
    writeFile(folder / "drop.html", "x");
    writeFile(folder / "empty.sql", "SELECT year AS y FROM t_year WHERE id = -1");
    // no empty.html: the template is read only when there are rows
    writeFile(folder / "year.sql", "SELECT year AS y FROM t_year WHERE id = :D");
    writeFile(folder / "year.html", "<p>{{y}}</p>");

    using S = reports::OpenedReport::Status;
    struct Case {
        const char* name;
        S status;
        const char* message;
    };
    const Case cases[] = {
        {"named", S::Refused, "Błąd żądania"},
        {"drop", S::Refused, "Błąd żądania"},
        {"empty", S::Empty, "Raport jest pusty"},
        {"year", S::Ready, ""},
    };
    for (const auto& c : cases) {
        const auto opened = reports::openReport(db, folder, c.name, {0, 10});
        EXPECT_EQ(opened.status, c.status) << c.name;
        EXPECT_EQ(opened.message, c.message) << c.name;
    }
    EXPECT_TRUE(db.tableExists("t_info"));
    const auto year = reports::openReport(db, folder, "year", {0, 10});
    EXPECT_EQ(year.templateText, "<p>{{y}}</p>");
    EXPECT_EQ(year.data.cell(0, "y")->text, "2024");
    EXPECT_THROW(reports::openReport(db, folder, "missing", {0, 10}), reports::ReportFileError);
}

TEST_F(ReportRunner, RegisterCheckFindsFaultyParcelsOfTheFarmYearOnly)
{
    struct Case {
        const char* what;
        std::optional<double> nAll, field6, field8;
        bool fault;
        const char* line = ""; // the question's line naming the parcel
    };
    const Case cases[] = {
        {"170.5 kg N/ha from natural fertilizers", 170.5, 10.0, 50.0, true,
         "Działka A: azot z nawozów naturalnych 170,50 kg N/ha (więcej niż 170)"},
        {"170 kg N/ha exactly", 170.0, 10.0, 50.0, false},
        {"no allowed dose left, still fertilized", 100.0, 0.0, 0.02, true,
         "Działka A: nawożona mimo braku dawki azotu możliwej do zastosowania"},
        {"no allowed dose left, nothing applied", 100.0, 0.0, 0.0, false},
        {"coverage above 100 %", 100.0, 10.0, 100.5, true,
         "Działka A: pokrycie zapotrzebowania na azot 100,50 % (więcej niż 100 %)"},
        {"both at once", 180.0, 10.0, 120.0, true,
         "Działka A: azot z nawozów naturalnych 180,00 kg N/ha (więcej niż 170); pokrycie zapotrzebowania na azot "
         "120,00 % (więcej niż 100 %)"},
        {"coverage of 100 %", 100.0, 10.0, 100.0, false},
        {"nothing computed", std::nullopt, std::nullopt, std::nullopt, false},
    };
    db.exec("INSERT INTO t_info (id, name_firm, id_year) VALUES (501, 'A', 10), (502, 'B', 10)");
    for (const auto& c : cases) {
        db.exec("DELETE FROM t_plan_nawozovy");
        db.exec("INSERT INTO t_plan_nawozovy (id_info, id_year, rol_dz, Daw_nn_N_all, Field_6, Field_8)"
                " VALUES (501, 10, 'A', ?1, ?2, ?3)",
                c.nAll, c.field6, c.field8);
        EXPECT_EQ(reports::registerHasFaults(db, {501, 10}), c.fault) << c.what;
        const auto faults = reports::registerFaults(db, {501, 10});
        EXPECT_EQ(faults, c.fault ? std::vector<std::string>{c.line} : std::vector<std::string>{}) << c.what;
        if (c.fault) {
            EXPECT_EQ(reports::registerFaultQuestion(faults),
                      std::string(reports::kRegisterFaultQuestion) + "\n" + c.line);
        }
        // The same parcel of another farm or another year is not this farm's fault.
        EXPECT_FALSE(reports::registerHasFaults(db, {502, 10})) << c.what;
        EXPECT_FALSE(reports::registerHasFaults(db, {501, 11})) << c.what;
    }
}
