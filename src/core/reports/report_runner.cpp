#include "reports/report_runner.h"
#include "app/limits.h"

#include "plan/figures_state.h"

#include "util/file_read.h"
#include "util/number_text.h"
#include "util/polish_order.h"
#include "util/text.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace zentrix::reports {

namespace fs = std::filesystem;

std::string Value::plain() const
{
    switch (kind) {
    case Kind::Null:
        return "";
    case Kind::Integer:
        return std::to_string(integer);
    case Kind::Real:
        return util::shortestDecimalText(real); // a point, whatever the process locale
    case Kind::Text:
        return text;
    }
    return "";
}

std::optional<std::size_t> ReportData::columnIndex(std::string_view column) const
{
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i] == column)
            return i;
    return std::nullopt;
}

const Value* ReportData::cell(std::size_t row, std::string_view column) const
{
    const auto i = columnIndex(column);
    if (!i || row >= rows.size())
        return nullptr;
    return &rows[row][*i];
}

ReportData ReportData::filtered(std::string_view column, std::int64_t id) const
{
    ReportData out;
    out.columns = columns;
    out.computedLine = computedLine;
    out.staleMark = staleMark;
    const auto i = columnIndex(column);
    if (!i)
        return out;
    for (const auto& row : rows) {
        const Value& v = row[*i];
        const bool match = (v.kind == Value::Kind::Integer && v.integer == id) ||
                           (v.kind == Value::Kind::Real && v.real == static_cast<double>(id)) ||
                           (v.kind == Value::Kind::Text && v.text == std::to_string(id));
        if (match)
            out.rows.push_back(row);
    }
    return out;
}

fs::path reportsFolder(const fs::path& workingDir)
{
    return workingDir / "reports";
}

bool isReportName(std::string_view name)
{
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
}

std::string badReportNameMessage(std::string_view name)
{
    return "Nieprawidłowa nazwa raportu \"" + std::string(name) +
           "\": nazwa może zawierać tylko litery, cyfry i znak _.";
}

namespace {

// The report files are small texts; anything else (a folder, a pipe, a device) is not one.
constexpr std::uintmax_t kMaxReportFileBytes = std::uintmax_t{16} << 20;

std::optional<std::string> readFile(const fs::path& path)
{
    std::error_code ec;
    if (!fs::exists(path, ec))
        return std::nullopt;
    try {
        return util::readWholeFile(path, kMaxReportFileBytes);
    } catch (const util::FileReadError& e) {
        throw ReportFileError(e.what());
    }
}

std::string readPairFile(const fs::path& folder, std::string_view name, const char* extension)
{
    if (!isReportName(name))
        throw ReportFileError(badReportNameMessage(name));
    const fs::path path = folder / (std::string(name) + extension);
    auto text = readFile(path);
    if (!text)
        throw ReportFileError("Nie można otworzyć pliku " + path.string());
    return *text;
}

// The guard's authorizer: a report may only read. Everything else (writes, schema changes,
// PRAGMA, ATTACH, transactions) is denied while the statement is prepared.
int readOnlyAuthorizer(void*, int action, const char*, const char*, const char*, const char*)
{
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_FUNCTION:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    default:
        return SQLITE_DENY;
    }
}

struct AuthorizerScope {
    sqlite3* db;
    explicit AuthorizerScope(sqlite3* d) : db(d) { sqlite3_set_authorizer(db, readOnlyAuthorizer, nullptr); }
    ~AuthorizerScope() { sqlite3_set_authorizer(db, nullptr, nullptr); }
};

// The collation POLISH for report queries ("ORDER BY name COLLATE POLISH"): the Polish order of
// every list the program shows.
// polish_number(x, decimals): a figure written into a text as every shown figure is ("1 802,80");
// NULL for NULL.
void polishNumberFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const int decimals = argc > 1 ? sqlite3_value_int(argv[1]) : 2;
    const std::string text = util::groupedNumberText(sqlite3_value_double(argv[0]), decimals);
    sqlite3_result_text(ctx, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// polish_plural(n, one, few, many): the Polish form of a noun after the count n
// (util::polishPlural: "1 działka", "2 działki", "5 działek").
void polishPluralFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const auto text = [&](int i) {
        const auto* t = reinterpret_cast<const char*>(sqlite3_value_text(argv[i]));
        return std::string_view(t ? t : "");
    };
    const std::string_view form = util::polishPlural(sqlite3_value_int64(argv[0]), text(1), text(2), text(3));
    sqlite3_result_text(ctx, form.data(), static_cast<int>(form.size()), SQLITE_TRANSIENT);
}

int polishCollation(void*, int na, const void* a, int nb, const void* b)
{
    const std::string_view x(static_cast<const char*>(a), static_cast<std::size_t>(na));
    const std::string_view y(static_cast<const char*>(b), static_cast<std::size_t>(nb));
    return util::polishLess(x, y) ? -1 : util::polishLess(y, x) ? 1 : 0;
}

struct StatementHandle {
    sqlite3_stmt* stmt = nullptr;
    ~StatementHandle() { sqlite3_finalize(stmt); }
};

void bindId(sqlite3_stmt* stmt, const char* name, std::int64_t value)
{
    if (const int i = sqlite3_bind_parameter_index(stmt, name); i > 0)
        sqlite3_bind_int64(stmt, i, value);
}

Value readValue(sqlite3_stmt* stmt, int col)
{
    Value v;
    switch (sqlite3_column_type(stmt, col)) {
    case SQLITE_INTEGER:
        v.kind = Value::Kind::Integer;
        v.integer = sqlite3_column_int64(stmt, col);
        break;
    case SQLITE_FLOAT:
        v.kind = Value::Kind::Real;
        v.real = sqlite3_column_double(stmt, col);
        break;
    case SQLITE_NULL:
        break;
    default: {
        v.kind = Value::Kind::Text;
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
        v.text = p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt, col))) : std::string();
        break;
    }
    }
    return v;
}

} // namespace

std::string readQuery(const fs::path& folder, std::string_view name)
{
    return readPairFile(folder, name, ".sql");
}

std::string readTemplate(const fs::path& folder, std::string_view name)
{
    return readPairFile(folder, name, ".html");
}

std::string readSharedStyle(const fs::path& folder)
{
    return readFile(folder / "style.css").value_or("");
}

bool failsStatementKindTest(std::string_view sql)
{
    std::string upper(sql);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    for (const char* word : {"UPDATE", "DELETE", "INSERT", "EXECU"})
        if (upper.find(word) != std::string::npos)
            return true;
    return false;
}

ReportData runQuery(store::Database& db, const std::string& sql, app::FarmYear ids)
{
    sqlite3* h = db.handle();
    sqlite3_create_collation(h, "POLISH", SQLITE_UTF8, nullptr, polishCollation);
    for (int args : {1, 2})
        sqlite3_create_function(h, "polish_number", args, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                polishNumberFunction, nullptr, nullptr);
    sqlite3_create_function(h, "polish_plural", 4, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, polishPluralFunction,
                            nullptr, nullptr);
    const AuthorizerScope guard(h);
    StatementHandle st;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(h, sql.c_str(), static_cast<int>(sql.size()), &st.stmt, &tail);
    if (rc == SQLITE_AUTH)
        throw ReportRefused();
    if (rc != SQLITE_OK)
        throw store::DatabaseError(rc, sqlite3_errmsg(h));
    if (!st.stmt || !sqlite3_stmt_readonly(st.stmt))
        throw ReportRefused(); // no statement at all, or one that writes
    // Whatever follows the first statement may only be blanks and comments.
    while (tail && *tail) {
        StatementHandle next;
        const char* rest = nullptr;
        rc = sqlite3_prepare_v2(h, tail, -1, &next.stmt, &rest);
        if (rc != SQLITE_OK || next.stmt)
            throw ReportRefused();
        if (rest == tail)
            break;
        tail = rest;
    }

    bindId(st.stmt, ":D", ids.yearId);
    bindId(st.stmt, ":I", ids.clientId);
    ReportData data;
    const int n = sqlite3_column_count(st.stmt);
    for (int c = 0; c < n; ++c) {
        const char* name = sqlite3_column_name(st.stmt, c);
        data.columns.emplace_back(name ? name : "");
    }
    while ((rc = sqlite3_step(st.stmt)) == SQLITE_ROW) {
        std::vector<Value> row;
        row.reserve(static_cast<std::size_t>(n));
        for (int c = 0; c < n; ++c)
            row.push_back(readValue(st.stmt, c));
        data.rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE)
        throw store::DatabaseError(rc, sqlite3_errmsg(h));
    return data;
}

OpenedReport openReport(store::Database& db, const fs::path& folder, std::string_view name, app::FarmYear ids)
{
    OpenedReport out;
    const std::string sql = readQuery(folder, name);
    if (failsStatementKindTest(sql)) {
        out.status = OpenedReport::Status::Refused;
        out.message = kRequestError;
        return out;
    }
    try {
        out.data = runQuery(db, sql, ids);
    } catch (const ReportRefused& e) {
        out.status = OpenedReport::Status::Refused;
        out.message = e.what();
        return out;
    }
    if (out.data.empty()) {
        out.status = OpenedReport::Status::Empty;
        out.message = kReportEmpty;
        return out;
    }
    // An older year carries the set its figures were computed with, not today's.
    if (const auto state = plan::figuresState(db, ids)) {
        out.data.computedLine = plan::computedLine(*state);
        if (!state->current())
            out.data.staleMark = std::string(plan::kStaleDocumentMark);
    } else {
        out.data.computedLine = "Nie obliczono";
    }
    out.templateText = readTemplate(folder, name);
    return out;
}

bool registerHasFaults(store::Database& db, app::FarmYear ids)
{
    auto st = db.prepare("SELECT t.Daw_nn_N_all FROM t_plan_nawozovy t"
                         " WHERE ((t.Daw_nn_N_all > ?3) OR (t.Field_6 = 0 AND t.Field_8 > 0.01) OR (t.Field_8 > ?4))"
                         " AND t.id_year = ?1 AND t.id_info = ?2");
    st.bindAll(ids.yearId, ids.clientId, app::kNaturalNitrogenLimitKgPerHa, app::kCoverageLimitPercent);
    return st.step();
}

std::vector<std::string> registerFaults(store::Database& db, app::FarmYear ids)
{
    auto st = db.prepare("SELECT t.rol_dz, t.Daw_nn_N_all, t.Field_6, t.Field_8 FROM t_plan_nawozovy t"
                         " WHERE ((t.Daw_nn_N_all > ?3) OR (t.Field_6 = 0 AND t.Field_8 > 0.01) OR (t.Field_8 > ?4))"
                         " AND t.id_year = ?1 AND t.id_info = ?2 ORDER BY t.id");
    st.bindAll(ids.yearId, ids.clientId, app::kNaturalNitrogenLimitKgPerHa, app::kCoverageLimitPercent);
    std::vector<std::string> out;
    while (st.step()) {
        std::vector<std::string> what;
        const auto natural = st.getOptDouble(1);
        const auto allowed = st.getOptDouble(2);
        const auto coverage = st.getOptDouble(3);
        if (natural && app::aboveNaturalNitrogenLimit(*natural))
            what.push_back("azot z nawozów naturalnych " + util::figureText(*natural, 2) + " kg N/ha (więcej niż 170)");
        if (coverage && app::aboveCoverageLimit(*coverage))
            what.push_back("pokrycie zapotrzebowania na azot " + util::figureText(*coverage, 2) + " % (więcej niż 100 %)");
        else if (allowed && *allowed == 0 && coverage && *coverage > 0.01)
            what.push_back("nawożona mimo braku dawki azotu możliwej do zastosowania");
        std::string line = "Działka " + st.getOptText(0).value_or("") + ": ";
        for (std::size_t i = 0; i < what.size(); ++i)
            line += (i ? "; " : "") + what[i];
        out.push_back(line);
    }
    return out;
}

std::string registerFaultQuestion(const std::vector<std::string>& faults)
{
    std::string text(kRegisterFaultQuestion);
    for (const auto& f : faults)
        text += "\n" + f;
    return text;
}

} // namespace zentrix::reports
