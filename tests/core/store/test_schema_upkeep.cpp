// The indexes the program keeps on every file, and the per-farm queries that use them.

#include "store/schema_upkeep.h"

#include "app/log.h"
#include "contracts/contracts.h"
#include "herd/herd_row.h"
#include "herd/natural_list.h"
#include "plan/applications.h"
#include "plan/farm_fertilizers.h"
#include "plan/group_changes.h"
#include "plan/parcels.h"
#include "plan/recalculation.h"
#include "plan/test_plan_support.h"
#include "reports/report_runner.h"
#include "store/upgrade.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

using namespace zentrix;
using namespace zentrix::testing;

namespace {

// Discards messages; updateDataDb needs a log but these tests do not read it.
struct NoLog : app::Log {
    void write(std::string_view) override {}
};

std::set<std::string> indexNames(store::Database& db)
{
    std::set<std::string> names;
    for (auto st = db.prepare("SELECT name FROM sqlite_master WHERE type = 'index' AND name NOT LIKE 'sqlite_%'");
         st.step();)
        names.insert(st.getText(0));
    return names;
}

std::set<std::string> keptNames()
{
    std::set<std::string> names;
    for (const auto& index : store::keptIndexes())
        names.insert(index.name);
    return names;
}

// The tables that hold rows of many farms (and grow with the practice).
const std::set<std::string>& farmTables()
{
    // Built once on first call and shared by every later call.
    static const std::set<std::string> tables = {
        "t_obrot_stada", "t_obrot_stada_2", "List_os_3", "t_list_natural", "t_list_mineral_nitr_fert",
        "t_plita_obornika", "t_plan_nawozovy", "t_plan_nawozovy_natural_detail",
        "t_plan_nawozovy_mineral_detail", "t_contract", "t_contract_detail"};
    return tables;
}

std::string lower(std::string s)
{
    // Each char is passed as unsigned char, because tolower on a negative char value is undefined.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// Every statement text the connection runs while recording.
class StatementRecorder {
public:
    explicit StatementRecorder(store::Database& db) : db_(db)
    {
        // With SQLITE_TRACE_STMT the engine calls trace when each statement on this connection
        // starts to run; the recorder must be constructed before the operations it records.
        sqlite3_trace_v2(db_.handle(), SQLITE_TRACE_STMT, &StatementRecorder::trace, this);
    }
    // Removes the callback so that the engine never calls through this pointer after the recorder
    // is destroyed.
    ~StatementRecorder() { sqlite3_trace_v2(db_.handle(), 0, nullptr, nullptr); }
    const std::set<std::string>& statements() const { return statements_; }

private:
    static int trace(unsigned, void* self, void* stmt, void*)
    {
        // sqlite3_sql gives the prepared text with its ?N placeholders, not the bound values, so
        // one statement run for many rows is recorded once in the set.
        if (const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(stmt)))
            static_cast<StatementRecorder*>(self)->statements_.insert(sql);
        return 0;
    }
    // Held by reference: the Database must outlive the recorder.
    store::Database& db_;
    std::set<std::string> statements_;
};

// The farm tables a statement reads or writes by a full scan ("SCAN <table or alias>").
std::vector<std::string> fullScans(store::Database& db, const std::string& sql)
{
    // Aliases of the farm tables in the statement ("t_plan_nawozovy p", "t_plan_nawozovy AS p").
    std::map<std::string, std::string> names;
    // Maps each lower-cased table name and alias to its table, because newer engines name only the
    // alias in the plan.
    for (const auto& table : farmTables()) {
        names[lower(table)] = table;
        // The table name must be followed by whitespace, so t_plan_nawozovy does not match inside
        // t_plan_nawozovy_natural_detail. In "t_plan_nawozovy AS p", for example, p is captured.
        const std::regex alias("\\b" + table + "\\s+(?:AS\\s+)?([A-Za-z_][A-Za-z_0-9]*)", std::regex::icase);
        for (std::sregex_iterator it(sql.begin(), sql.end(), alias), end; it != end; ++it)
            names[lower((*it)[1].str())] = table;
    }
    std::vector<std::string> scans;
    // Each row of EXPLAIN QUERY PLAN carries its description text in column 3, which is read
    // below.
    auto plan = db.prepare("EXPLAIN QUERY PLAN " + sql);
    while (plan.step()) {
        const std::string detail = plan.getText(3);
        // "SCAN TABLE t_plan_nawozovy AS p" in older engines, "SCAN p" in newer ones.
        static const std::regex scan("^SCAN (?:TABLE )?([A-Za-z_0-9]+)");
        std::smatch m;
        // Index lookups are reported as SEARCH and do not match; only rows beginning with SCAN are
        // counted.
        if (std::regex_search(detail, m, scan)) {
            const auto it = names.find(lower(m[1].str()));
            // Scans of tables outside farmTables, such as reference lists, are ignored.
            if (it != names.end())
                scans.push_back(it->second + " (" + detail + ")");
        }
    }
    return scans;
}

bool plannable(const std::string& sql)
{
    const auto start = sql.find_first_not_of(" \n\t");
    if (start == std::string::npos)
        return false;
    // Only the first 10 characters are lower-cased and compared, which is enough for the longest
    // prefix, "savepoint". Transaction control, DDL and statements starting with a comment are
    // skipped, because planning them has no per-farm meaning.
    const std::string head = lower(sql.substr(start, 10));
    for (const char* skip : {"pragma", "savepoint", "release", "rollback", "begin", "commit", "create", "drop", "--"})
        if (head.rfind(skip, 0) == 0)
            return false;
    return true;
}

// Two farms of the same practice, each with parcels, applications, fertilizers, herd rows and a
// contract, so that every per-farm query has rows to find.
struct PracticeTest : ::testing::Test {
    // Members are initialised in declaration order, so dir exists before db copies the shipped
    // file into it.
    TempDir dir;
    store::Database db = openShippedCopy(dir);
    // After SetUp this holds the last farm added, so the checks run with another farm's rows
    // present in the same tables.
    app::FarmYear fy;

    void SetUp() override
    {
        writeCompleteReference(db);
        for (int farm = 0; farm < 2; ++farm) {
            fy = addClient(db, 10);
            addNaturalFertilizer(db, fy, 11001, 500, 5.0, 3);
            const auto mineral = addMineralFertilizer(db, fy, 34);
            for (int i = 0; i < 3; ++i) {
                const auto parcel = addFullParcel(db, fy, "P" + std::to_string(i));
                addNaturalDose(db, parcel, 11001, 20, 1);
                addMineralDose(db, parcel, mineral, 100);
            }
            addContractLine(db, fy, 11001, 50);
            db.exec("INSERT INTO t_obrot_stada (id_info, id_year, id_type_animal) VALUES (?1, ?2, 1)", fy.clientId,
                    fy.yearId);
        }
    }
};

} // namespace

TEST(SchemaUpkeep, AFileWithoutTheIndexesGetsThemWhenOpenedAndAnUpToDateFileIsNotWritten)
{
    TempDir dir;
    {
        auto db = openShippedCopy(dir);
        // The shipped file must already carry every kept index; dropping them all below mimics a
        // file from an earlier build.
        const auto shipped = indexNames(db);
        for (const auto& name : keptNames())
            EXPECT_TRUE(shipped.count(name)) << "the shipped database lacks " << name;
        // A file of an earlier build: the same version, no index.
        for (const auto& name : keptNames())
            db.execScript("DROP INDEX " + name + ";");
        ASSERT_TRUE(indexNames(db).empty());
    }
    auto db = store::Database::open(dir / "db.db", kKey);
    NoLog log;
    const auto result = store::updateDataDb(db, log);
    EXPECT_EQ(result.fromVersion, result.toVersion) << "no step of the ladder ran";
    EXPECT_FALSE(result.backupFile) << "adding indexes is no upgrade and needs no copy";
    EXPECT_EQ(indexNames(db), keptNames());

    // Opening the file again writes nothing to it.
    const std::string bytes = readFile(dir / "db.db");
    {
        auto again = store::Database::open(dir / "db.db", kKey);
        // keepSchema returns the names of the indexes it created, so an empty result means it
        // wrote nothing.
        EXPECT_TRUE(store::keepSchema(again).empty());
        store::updateDataDb(again, log);
    }
    EXPECT_EQ(readFile(dir / "db.db"), bytes);
}

TEST(SchemaUpkeep, AnOldFileLackingSomeTablesGetsTheIndexesOfTheTablesItHas)
{
    TempDir dir;
    auto db = openShippedCopy(dir);
    for (const auto& name : keptNames())
        db.execScript("DROP INDEX " + name + ";");
    db.execScript("DROP TABLE t_plita_obornika; DROP TABLE t_contract_detail;");
    // Indexes whose table is missing are skipped rather than failing. Two tables are dropped here,
    // so two fewer indexes are created than are kept.
    const auto created = store::keepSchema(db);
    const std::set<std::string> createdSet(created.begin(), created.end());
    EXPECT_EQ(createdSet.count("ix_t_plita_obornika_farm_year"), 0u);
    EXPECT_EQ(createdSet.count("ix_t_contract_detail_contract"), 0u);
    EXPECT_EQ(createdSet.count("ix_t_plan_nawozovy_farm_year"), 1u);
    EXPECT_EQ(createdSet.size(), keptNames().size() - 2);
}

TEST_F(PracticeTest, NoPerFarmQueryScansAWholeFarmTable)
{
    std::set<std::string> statements;
    {
        // The recorder lives only for these calls, so the EXPLAIN statements run later are not
        // recorded; its set is copied out before it is destroyed.
        StatementRecorder recorder(db);
        plan::loadParcels(db, fy);
        plan::recalcRegister(db, fy);
        plan::recalcAllBalances(db, fy);
        plan::farmNaturalNitrogen(db, fy);
        plan::sowingSummary(db, fy);
        plan::loadMineralFertilizers(db, fy);
        // The parcels are loaded again here to get an id for the per-parcel operations.
        const auto parcels = plan::loadParcels(db, fy);
        ASSERT_FALSE(parcels.empty());
        plan::recalcParcel(db, parcels.front().id);
        plan::loadApplications(db, plan::ApplicationKind::Natural, parcels.front().id);
        plan::loadApplications(db, plan::ApplicationKind::Mineral, parcels.front().id);
        for (auto kind : {plan::ApplicationKind::Natural, plan::ApplicationKind::Mineral}) {
            plan::groupApplicationList(db, fy, kind);
            plan::remainingQuantities(db, fy, kind);
            plan::fertilizerChoices(db, kind, fy);
        }
        herd::loadNaturalList(db, fy);
        herd::HerdRow::loadAll(db, fy);
        for (const auto& contract : contracts::listContracts(db, fy))
            contracts::loadLines(db, fy, contract.id);
        contracts::recalculateAllNatural(db, fy);
        // The printed documents' queries.
        for (const auto& entry : std::filesystem::directory_iterator(ZENTRIX_REPORTS_SOURCE))
            if (entry.path().extension() == ".sql")
                reports::runQuery(db, reports::readQuery(ZENTRIX_REPORTS_SOURCE, entry.path().stem().string()), fy);
        statements = recorder.statements();
    }
    // Guards against an empty recording, which would let the scan check pass without checking
    // anything.
    ASSERT_GT(statements.size(), 20u) << "the recorder saw the operations' statements";

    int checked = 0;
    for (const auto& sql : statements) {
        if (!plannable(sql))
            continue;
        ++checked;
        const auto scans = fullScans(db, sql);
        // gtest evaluates the streamed message only when the expectation fails, so front() is
        // reached only when scans is non-empty.
        EXPECT_TRUE(scans.empty()) << "full scan of " << scans.front() << " in:\n" << sql;
    }
    EXPECT_GT(checked, 20);

    // Without the kept indexes the same statements scan every farm table they read.
    for (const auto& name : keptNames())
        db.execScript("DROP INDEX " + name + ";");
    // Only the table name is kept: the text before the first space of "table (detail)".
    std::set<std::string> scanned;
    for (const auto& sql : statements)
        if (plannable(sql))
            for (const auto& scan : fullScans(db, sql))
                scanned.insert(scan.substr(0, scan.find(' ')));
    // Shows that the check is not vacuous: these tables are scanned once the kept indexes are
    // gone.
    for (const char* table : {"t_plan_nawozovy", "t_plan_nawozovy_natural_detail", "t_plan_nawozovy_mineral_detail",
                              "t_list_natural", "t_list_mineral_nitr_fert", "t_obrot_stada", "t_contract"})
        EXPECT_TRUE(scanned.count(table)) << table;
}

TEST_F(PracticeTest, TheScanCheckSeesAFullScanOfAFarmTable)
{
    // The check itself: a query by a column without an index is reported, by table and by alias.
    EXPECT_FALSE(fullScans(db, "SELECT count(*) FROM t_plan_nawozovy WHERE rol_dz = 'A'").empty());
    // The alias case: the plan may name only p, which fullScans maps back to t_plan_nawozovy.
    EXPECT_FALSE(fullScans(db, "SELECT p.id FROM t_plan_nawozovy AS p WHERE p.plon_t > 1").empty());
    // These filters are expected to be served by a kept index, so no full scan is reported.
    EXPECT_TRUE(fullScans(db, "SELECT id FROM t_plan_nawozovy WHERE id_info = 1 AND id_year = 10").empty());
    EXPECT_TRUE(fullScans(db, "SELECT id FROM t_plan_nawozovy_natural_detail WHERE id_plan_nawozovy = 3").empty());
}

TEST(SchemaUpkeep, NamesStoredMisspeltByEarlierVersionsAreMendedOnceAndOtherTextIsLeft)
{
    TempDir dir;
    {
        auto db = openShippedCopy(dir);
        // What a file upgraded by an earlier version holds.
        db.exec("UPDATE t_type_animal SET name = 'Tuczniki, loszki i knurki Hodowlane' WHERE id = 19");
        db.exec("UPDATE t_list_natural_sprav SET name = replace(name, 'systemu', 'sytemu') "
                "WHERE name LIKE 'Obornik z systemu otwartego%'");
        // Row 1 copies a misspelt reference name into a farm's list; row 2 is the farm's own text
        // that only happens to contain the misspelling.
        db.exec("INSERT INTO t_list_natural (id, id_info, id_year, name) VALUES (1, 1, 1, ?1), (2, 1, 1, ?2)",
                "Obornik z sytemu otwartego (Owce)", "Gnojówka sytemu własnego");
    }
    auto db = store::Database::open(dir / "db.db", kKey);
    // A precondition: the reference list must really hold the misspelling before the update runs.
    ASSERT_GT(db.scalar<int>("SELECT count(*) FROM t_list_natural_sprav WHERE name LIKE '%z sytemu%'").value_or(0), 0);
    NoLog log;
    store::updateDataDb(db, log);
    EXPECT_EQ(db.scalar<std::string>("SELECT name FROM t_type_animal WHERE id = 19"),
              "Tuczniki, loszki i knurki hodowlane");
    EXPECT_EQ(db.scalar<int>("SELECT count(*) FROM t_list_natural_sprav WHERE name LIKE '%sytemu%'"), 0);
    EXPECT_GT(db.scalar<int>("SELECT count(*) FROM t_list_natural_sprav WHERE name LIKE 'Obornik z systemu otwartego%'")
                  .value_or(0),
              0);
    // A farm's copy of the misspelt reference name is mended together with the reference list.
    EXPECT_EQ(db.scalar<std::string>("SELECT name FROM t_list_natural WHERE id = 1"), "Obornik z systemu otwartego (Owce)");
    // The farm's own text that is not the misspelt name stays as typed.
    EXPECT_EQ(db.scalar<std::string>("SELECT name FROM t_list_natural WHERE id = 2"), "Gnojówka sytemu własnego");
    // correctStoredNames returns how many names it changed, so 0 on an already-mended file means
    // nothing is written.
    EXPECT_EQ(store::correctStoredNames(db), 0) << "a mended file is not written again";
}
