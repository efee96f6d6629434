#pragma once

// The print window's run (several documents for one farm-year, as previews or PDF files in
// export/): which pairs in which order, their empty messages, document and file names, and one
// output per contract.

#include "app/context.h"
#include "reports/report_runner.h"
#include "store/database.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zentrix::reports {

// The check boxes of the print window, in screen order.
enum class PrintDocument {
    Title,
    Herd,
    Plan,
    Register,
    RegisterP,    // the phosphorus register
    RegisterK,    // potassium
    RegisterMg,   // magnesium
    RegisterLime, // lime
    Turnover,
    Storage,
    Contracts
};

struct PrintDocumentInfo {
    PrintDocument document;
    const char* caption;   // the check box
    const char* pair;      // reports/<pair>.sql and .html
    const char* emptyTitle; // in "Raport "…" jest pusty."; nullptr: produced even when empty
    const char* documentName;
    const char* cliKey;    // the command line's name for it
};
const std::array<PrintDocumentInfo, 11>& printDocuments();
const PrintDocumentInfo& printDocument(PrintDocument document);
std::optional<PrintDocument> printDocumentByKey(std::string_view key);

inline constexpr std::string_view kMergeCaption = "Połącz w jeden raport";
inline constexpr std::string_view kMergedDocumentName = "Plan Nawozowy";
inline constexpr std::string_view kContractDocumentPrefix = "Umowa Nr";
inline constexpr std::string_view kPrintFolder = "export";

// The documents "Wybierz wszystko" ticks, in the run's order.
std::vector<PrintDocument> selectAllDocuments();

// The document name under which a single report is saved ("Rejestr fosforu" for Rejestr_F, ...);
// the pair's own name for a pair the program does not know.
std::string documentNameOfPair(std::string_view pair);

// "Raport "<title>" jest pusty."
std::string emptyMessage(std::string_view title);

// Replace_String: each of < > / ? * " ; : | \ becomes an underscore (control characters too, so
// that no name can leave its folder or break a line).
std::string replaceString(std::string_view text);

// The client as the print window reads it.
struct PrintClient {
    std::int64_t id = 0;
    std::int64_t yearId = 0;
    std::string code;
    std::string name;
    std::string year;
    app::FarmYear farmYear() const { return {id, yearId}; }
};
// Nothing when there is no such client; a client without a year gets yearId 0 and an empty year.
std::optional<PrintClient> loadPrintClient(store::Database& db, std::int64_t clientId);

// The longest name a folder entry may have, in bytes.
inline constexpr std::size_t kMaxFileNameBytes = 255;

// head + tail + extension, shortened to kMaxFileNameBytes by cutting the end of `head` at a
// character boundary (the end of `tail` only when `tail` alone is too long).
std::string fitFileName(std::string_view head, std::string_view tail, std::string_view extension = {});

// "<code_firm> <name_firm> (<year>) <document>.pdf", the whole name through Replace_String; a
// name too long for a folder loses the end of the client's name, never the document name.
std::string pdfFileName(const PrintClient& client, std::string_view documentName);

// One document of the run, ready for rendering.
struct PrintOutput {
    PrintDocument document;
    std::string pair;
    std::string documentName;
    std::string fileName;
    ReportData data;
    std::string templateText;
};

// One step of the run: a document to output, or the empty message of a document skipped.
struct PrintStep {
    std::optional<PrintOutput> output;
    std::string emptyMessage;
};

// Runs the chosen documents in the window's order (whatever order `chosen` has) and hands each
// step to `sink` as it is made. "Umowy" gives one output per contract of the farm-year in the
// order of the contract list, with the rows of that contract only. Every query passes the guard
// of runQuery (a refused one throws ReportRefused and ends the run).
void runPrintSet(store::Database& db, const std::filesystem::path& folder, const PrintClient& client,
                 const std::vector<PrintDocument>& chosen, const std::function<void(PrintStep&&)>& sink);

} // namespace zentrix::reports
