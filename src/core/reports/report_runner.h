#pragma once

// The report runner: a printed document is a pair in the reports folder, <name>.sql (one read-only
// query with the parameters :D, the farming year, and :I, the client) and <name>.html (the page
// template). This module reads the pair, guards the query and returns its rows; turning them into
// pages is the renderer's work.

#include "app/clients.h"
#include "app/context.h"
#include "store/database.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zentrix::reports {

inline constexpr std::string_view kRequestError = "Błąd żądania";
inline constexpr std::string_view kReportEmpty = "Raport jest pusty";
inline constexpr std::string_view kRegisterFaultQuestion = "Wydruk zawiera błąd. Nadal wydrukować?";
// The name of the list of rows in every template.
inline constexpr std::string_view kRowsSection = "frxDBDatasetReport";

// One cell of a report row, as the engine returned it.
struct Value {
    enum class Kind { Null, Integer, Real, Text };
    Kind kind = Kind::Null;
    std::int64_t integer = 0;
    double real = 0;
    std::string text;
    bool isNull() const { return kind == Kind::Null; }
    // The value as text without formatting ("" for NULL, integers as digits, reals with a point).
    std::string plain() const;
};

// The rows of a report query, every column by its name.
struct ReportData {
    std::vector<std::string> columns;
    std::vector<std::vector<Value>> rows;
    // How current the farm-year's figures are, for every document of it: "Obliczono … według
    // zestawu … (rocznik …)" (the template's {{_computed}}), and the mark printed on every page
    // when they are out of date (empty when they are current).
    std::string computedLine;
    std::string staleMark;

    bool empty() const { return rows.empty(); }
    std::optional<std::size_t> columnIndex(std::string_view column) const;
    // The cell of a row by column name; nullptr when there is no such column.
    const Value* cell(std::size_t row, std::string_view column) const;
    // The rows whose integer column `column` equals `id` (the print window's filter "id =").
    ReportData filtered(std::string_view column, std::int64_t id) const;
};

// The query is refused ("Błąd żądania"); nothing was run.
class ReportRefused : public app::UserError {
public:
    ReportRefused() : app::UserError(std::string(kRequestError)) {}
};

// A file of the pair is missing or cannot be read.
class ReportFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The reports folder below a working folder.
std::filesystem::path reportsFolder(const std::filesystem::path& workingDir);

// A report is named by letters, digits and _ only, so that a name never reaches another folder.
bool isReportName(std::string_view name);
std::string badReportNameMessage(std::string_view name);

// reports/<name>.sql and reports/<name>.html as text; throws ReportFileError (also for a name
// that is not a report name).
std::string readQuery(const std::filesystem::path& folder, std::string_view name);
std::string readTemplate(const std::filesystem::path& folder, std::string_view name);
// The style every template may include ({{> style}}): reports/style.css, empty when missing.
std::string readSharedStyle(const std::filesystem::path& folder);

// The program's statement-kind test: true when the upper-cased text contains "UPDATE", "DELETE",
// "INSERT" or "EXECU" anywhere (also inside a name such as data_insert, or a comment).
bool failsStatementKindTest(std::string_view sql);

// Runs the report query for a farm-year, binding :D (year) and :I (client) where the text uses
// them; the collation POLISH orders texts in Polish order. The guard comes first on every path: the text must hold exactly one statement, which
// only reads (the engine's sqlite3_stmt_readonly, and no PRAGMA, ATTACH, transaction or schema
// change); otherwise ReportRefused and nothing runs. An SQL error throws store::DatabaseError.
ReportData runQuery(store::Database& db, const std::string& sql, app::FarmYear ids);

// open_report up to the rows: the pair's query read, the statement-kind test, the guard, the
// rows; an empty result is reported as such. The template is read only when there are rows.
struct OpenedReport {
    enum class Status { Ready, Refused, Empty };
    Status status = Status::Ready;
    std::string message; // "Błąd żądania" or "Raport jest pusty" when not Ready
    ReportData data;
    std::string templateText;
};
OpenedReport openReport(store::Database& db, const std::filesystem::path& folder, std::string_view name,
                        app::FarmYear ids);

// The register check before the register report: a parcel of the farm-year with more than
// 170 kg N/ha from natural fertilizers, a used-up allowed dose still fertilized, or more than 100 %
// coverage.
bool registerHasFaults(store::Database& db, app::FarmYear ids);
// The same faults, one line per parcel naming it and what is wrong ("Działka A: azot z nawozów
// naturalnych 180,00 kg N/ha (więcej niż 170)"), in the order of the plan.
std::vector<std::string> registerFaults(store::Database& db, app::FarmYear ids);
// kRegisterFaultQuestion followed by those lines.
std::string registerFaultQuestion(const std::vector<std::string>& faults);

} // namespace zentrix::reports
