#pragma once

// How current a farm-year's figures are. Each farm-year records when its figures were last
// computed as a whole (herd, natural fertilizers, parcels, balances, storage) and with which
// coefficient set: its name, vintage, the count of values the adviser had changed, and a
// fingerprint of every value of the set as it stood.
//
// Any later change the figures depend on marks the farm-year out of date in the same unit of work
// as the change, with the time and what was changed first. The database does it itself, by
// triggers, so no writer can forget it:
//   - a farm-year's input rows: the herd, the parcels' entered and imported values, the natural
//     and mineral applications, the farm's natural and mineral fertilizers, the storage answers,
//     the contracts and their lines (the recalculations' own results are not inputs: a register
//     recalculation that only writes results leaves the mark as it is);
//   - the client's mixing and simplified-turnover flags: every year of the client;
//   - a reference value or catalogue row (animal types and groups, storage coefficients, nitrogen
//     equivalents, the crop and soil tables, the fertilizer catalogues) or a newer set loaded:
//     every farm-year.
// A farm-year with data and no record (a file from before the records) counts as out of date:
// which set its figures came from cannot be told.

#include "app/context.h"
#include "store/database.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zentrix::plan {

// The coefficient set the figures are computed with.
struct SetStamp {
    std::string name;
    std::string vintage;
    int changed = 0;         // values the adviser had changed since the set was loaded
    std::string fingerprint; // 16 hexadecimal digits over every value of the set
    friend bool operator==(const SetStamp&, const SetStamp&) = default;
};

// The stamp of the set as the database holds it now.
SetStamp currentSetStamp(store::Database& db);

// The stamp read once and read again only after another connection has stored something: for a
// run over many farm-years in which this connection itself changes no set value.
class SetStampCache {
public:
    const SetStamp& current(store::Database& db);

private:
    std::optional<std::int64_t> version_;
    SetStamp stamp_;
};

struct FiguresState {
    app::FarmYear farmYear;
    std::string clientName;
    std::string year;                      // t_year.year
    std::optional<std::string> computedAt; // "dd.mm.rrrr gg:mm"; empty: never computed as a whole
    SetStamp set;                          // the set of that computation
    std::optional<std::string> staleSince; // "dd.mm.rrrr gg:mm" of the first change after it
    std::string staleReason;               // what was changed first ("obrót stada", …)
    bool current() const { return computedAt.has_value() && !staleSince.has_value(); }
};

// Makes the record table and its triggers when the database lacks them; a file that had farm data
// before gets a record for each farm-year, out of date. An up-to-date file is not written to.
void ensureFiguresState(store::Database& db);

// Records the farm-year's figures as computed now with `stamp` (in the caller's unit of work).
void markComputed(store::Database& db, app::FarmYear farmYear, const SetStamp& stamp);

// The farm-year's record; nothing when it has none (no data was ever stored for it).
std::optional<FiguresState> figuresState(store::Database& db, app::FarmYear farmYear);
// The records of one client, or of every client, ordered by client and year.
std::vector<FiguresState> figuresStates(store::Database& db, std::optional<std::int64_t> clientId = std::nullopt);
// The clients with a farm-year out of date.
std::vector<std::int64_t> clientsWithStaleFigures(store::Database& db);

// "aktualne" or "nieaktualne od 13.12.2026 10:15 (zmieniono: obrót stada)" / "nieaktualne (nie
// obliczono)".
std::string stateText(const FiguresState& state);
// The documents' line: "Obliczono 13.12.2026 według zestawu Program działań 2018 (rocznik 2018)";
// "Nie obliczono" when the farm-year never was.
std::string computedLine(const FiguresState& state);
// The window's bar: "Obliczenia nieaktualne od 13.12.2026 10:15 (zmieniono: obrót stada)".
std::string staleBarText(const FiguresState& state);

inline constexpr std::string_view kStaleDocumentMark = "NIEAKTUALNE: dane zmieniono po obliczeniu";
inline constexpr std::string_view kCurrentText = "aktualne";
inline constexpr std::string_view kStaleText = "nieaktualne";

} // namespace zentrix::plan
