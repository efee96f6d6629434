#pragma once

// The farm's natural-fertilizer list (table t_list_natural) as the page " Nawozy naturalne "
// shows it: the farm-year's entries in list order, and the colour rules of its grid.

#include "app/context.h"
#include "store/database.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zentrix::herd {

// One entry of the list. Empty columns stay empty (nullopt).
struct NaturalEntry {
    std::int64_t rowKey = 0; // id_1
    std::int64_t id = 0;     // the fertilizer's identifier within the farm-year
    std::string name;
    std::optional<double> colNatural; // quantity, t or m3
    std::optional<double> colAzot;    // kg N
    std::optional<double> colAzotTn;  // kg N per t or m3
    std::optional<double> j;          // autumn coefficient
    std::optional<double> w;          // spring coefficient
    std::optional<std::int64_t> idNaturalFert;
    std::optional<std::int64_t> idGroupObPrzed;
    std::optional<double> colP2O5, colK2O, colMg, colCaO;
    // The content came from the catalogue row of the same id, which has no value for it: the 0
    // stored is not a figure, it is shown as "brak danych" (P2O5, K2O, MgO, CaO in that order).
    std::array<bool, 4> contentUnknown{};
    bool purchased = false; // chk_zakup = 1
    bool handAdded = false; // chk_add = 1
    std::optional<double> colInv;    // applied on the farm-year's parcels
    std::optional<double> colP;      // passed on under contracts
    std::optional<double> saldo;     // what is left
    std::optional<double> procSaldo; // share used, percent
};

// The farm-year's entries ordered by id_year, id_info, id_natural_fert (then as inserted).
std::vector<NaturalEntry> loadNaturalList(store::Database& db, app::FarmYear farmYear);

// The entry with row key `rowKey` when it belongs to the farm-year.
std::optional<NaturalEntry> findNaturalEntry(store::Database& db, app::FarmYear farmYear,
                                             std::int64_t rowKey);

// The first entry (lowest row key) of the farm-year with fertilizer identifier `id`.
std::optional<NaturalEntry> findNaturalEntryById(store::Database& db, app::FarmYear farmYear,
                                                 std::int64_t id);

// Colour rules of the list's grid, evaluated per row.
struct Rgb {
    int r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};
inline constexpr Rgb kPurchasedBackground{228, 255, 223}; // bought in, saldo not negative
inline constexpr Rgb kUsedUpBackground{253, 245, 221};    // saldo exactly 0
inline constexpr Rgb kWarningColour{255, 99, 71};
inline constexpr Rgb kGoodColour{43, 110, 21};

struct NaturalRowStyle {
    std::optional<Rgb> background; // whole row
    bool saldoWarning = false;     // saldo drawn bold in kWarningColour
    Rgb procSaldoColour;           // Proc_saldo, always bold
};
NaturalRowStyle naturalRowStyle(const NaturalEntry& entry);

} // namespace zentrix::herd
