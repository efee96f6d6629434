#pragma once

// The coefficient set: every reference value an adviser may edit (the animal types' coefficients
// and flags, the storage coefficients and nitrogen equivalents, the crop and soil tables of the
// plan) as one file that advisory centres and advisers exchange, and the record of which set a
// database carries.
//
// The file is UTF-8 CSV, comma-separated, RFC 4180 quoting, decimal point, one value per line:
//
//   tabela,id,nazwa,kolumna,wartość,źródło
//   zestaw,,Program działań 2018 (transkrypcja tabel),,,
//   rocznik,,2018,,,
//   t_type_animal,19,"Tuczniki, loszki i knurki hodowlane",coef_DJP,0.14,<where the figure comes from>
//
// An empty value is a value the set does not have (stored empty: "brak danych"). The row name is
// for the reader; the row is found by its id. The shipped database is built by loading the
// shipped set through the same reader.
//
// An import is read and checked whole first: a broken line, an unknown table, row or column, or
// text where a number belongs refuses the whole file, naming the line; nothing is stored. Then it
// is applied in one savepoint: the values, the set's name and vintage, and each value's source.
// From then on a value differing from the set's value counts as changed by the adviser.

#include "store/database.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zentrix::catalogues {

// A file that cannot be imported; the text is the Polish message naming the line.
class CoefficientSetError : public std::runtime_error {
public:
    CoefficientSetError(std::string message, int line = 0) : std::runtime_error(std::move(message)), line_(line) {}
    int line() const noexcept { return line_; } // 0 when the fault is not on one line
private:
    int line_;
};

inline constexpr std::string_view kSetHeader = "tabela,id,nazwa,kolumna,wartość,źródło";
inline constexpr std::string_view kSetNameKey = "zestaw";
inline constexpr std::string_view kSetVintageKey = "rocznik";

struct SetValue {
    std::string table;
    std::int64_t rowId = 0;
    std::string rowName;
    std::string column;
    std::optional<double> value;
    std::string source;
    int line = 0; // the line of the file it was read from (0 when not read from a file)
};

struct CoefficientSet {
    std::string name;
    std::string vintage;
    std::vector<SetValue> values;
};

// The tables and columns a set holds, in the order of the file. Names come from this fixed list,
// never from a file.
struct SetColumn {
    std::string column;
    std::string label; // how messages name it
    std::optional<double> minValue;
    std::optional<double> maxValue;
    bool flag = false;                  // 0 or 1
    std::string refTable;               // the value is the id of a row of this table
};
struct SetTable {
    std::string table;
    std::string nameColumn; // empty when the rows have no name
    std::vector<SetColumn> columns;
    const SetColumn* column(std::string_view name) const;
};
const std::vector<SetTable>& setTables();
const SetTable* setTable(std::string_view table);

// Reading and writing the file (no database).
CoefficientSet parseSetText(std::string_view text);
CoefficientSet readSetFile(const std::filesystem::path& file);
std::string setText(const CoefficientSet& set);
// Written to a temporary name in the target folder and renamed over the target; throws
// CoefficientSetError naming the file and the reason when a write fails (the old file stays).
void writeSetFile(const std::filesystem::path& file, const CoefficientSet& set);

// Every value the database holds now, with its source as the loaded set gave it (a value the
// adviser changed since says so), under the set's name and vintage.
CoefficientSet exportSet(store::Database& db);

// One value an import changes.
struct SetChange {
    std::string table;
    std::int64_t rowId = 0;
    std::string rowName; // as the database names the row
    std::string column;
    std::string label;
    std::optional<double> oldValue;
    std::optional<double> newValue;
};
struct ImportPlan {
    CoefficientSet set;
    std::vector<SetChange> changes; // values whose stored value differs from the file's
};
// Checks the set against the database (rows exist, values in range, row references exist) and
// lists what it would change; stores nothing. Throws CoefficientSetError naming the line.
ImportPlan planImport(store::Database& db, CoefficientSet set);
// Stores the plan in one savepoint: every value, the set's name and vintage, the values' sources;
// the count of adviser changes starts again at 0.
void applyImport(store::Database& db, const ImportPlan& plan);
// "t_culture, wiersz 1 (Pszenica ozima), Maksymalna dawka azotu: 30 → 50" lines of the changes,
// then "Zmienionych wartości: N".
std::string changesText(const ImportPlan& plan, std::size_t maxLines = 0);
inline constexpr std::string_view kImportQuestion = "Czy wczytać współczynniki z pliku?";
inline constexpr std::string_view kRecalculateAfterImportQuestion =
    "Współczynniki zostały zmienione. Czy przeliczyć obrót stada i rejestr nawożenia bieżącego roku wszystkich "
    "klientów?";

// ---- What the database records about its set ---------------------------------------------------

struct SetInfo {
    std::string name;    // empty: the database records no set
    std::string vintage;
    int changed = 0;     // values the adviser changed since the set was loaded
};
SetInfo setInfo(store::Database& db);
// The line the documents print: "Współczynniki: <name> (<vintage>); zmienione przez doradcę: N".
std::string setLine(const SetInfo& info);

// Makes the tables that record the set, when the database has none yet.
void ensureSetTables(store::Database& db);
// Counts the adviser's changes again and stores the count; every catalogue edit calls it.
void refreshChangedCount(store::Database& db);

// A multiplier the set gives as 1 because its source publishes no such correction is marked so at
// the start of its source: "bez korekty (1): <why>". The catalogues' tooltips and the printed plan
// name such a value.
inline constexpr std::string_view kNoCorrectionMark = "bez korekty";
bool isNoCorrection(std::string_view source);

// Where a value comes from, for the catalogues.
struct ValueOrigin {
    std::optional<double> setValue; // the value the set gave
    std::string source;
    bool changed = false; // the stored value differs from the set's
};
// The origins of the values of one table, by (row id, column).
std::map<std::pair<std::int64_t, std::string>, ValueOrigin> valueOrigins(store::Database& db, std::string_view table);
// The tooltip of a catalogue cell: the source, and for a changed value the set's value; a value the
// set gives "bez korekty" says so on its first line while the adviser has not changed it.
std::string originText(const ValueOrigin& origin);

} // namespace zentrix::catalogues
