// The report guard on any query text: a query it lets run never changes the database (no row, no
// schema, no setting), and runs against the program's schema in memory.

#include "fuzz_support.h"

#include "reports/report_runner.h"

#include <sqlite3.h>

#include <string>

namespace {

int attachedCount(zentrix::store::Database& db)
{
    int n = 0;
    for (auto st = db.prepare("PRAGMA database_list"); st.step();)
        n += st.getText(1) != "temp";
    return n;
}

std::string fingerprint(zentrix::store::Database& db)
{
    using namespace zentrix;
    return std::to_string(sqlite3_total_changes(db.handle())) + "/" +
           std::to_string(*db.scalar<std::int64_t>("PRAGMA schema_version")) + "/" +
           std::to_string(*db.scalar<std::int64_t>("PRAGMA user_version")) + "/" +
           std::to_string(attachedCount(db)) + "/" +
           std::to_string(sqlite3_get_autocommit(db.handle()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace zentrix;
    auto& db = fuzz::schemaDatabase();
    const std::string sql(reinterpret_cast<const char*>(data), size);
    (void)reports::failsStatementKindTest(sql);
    const std::string before = fingerprint(db);
    try {
        (void)reports::runQuery(db, sql, app::FarmYear{1, 10});
    } catch (const reports::ReportRefused&) {
    } catch (const store::DatabaseError&) {
    }
    if (fingerprint(db) != before)
        fuzz::finding("a query past the report guard changed the database: " + sql);
    return 0;
}
