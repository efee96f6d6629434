#pragma once

// Balances of the farm's fertilizer lists: how much of a fertilizer has been spread on the
// farm-year's parcels or passed on under contracts, what is left and what share is used; and the
// phosphorus, potassium, magnesium and lime contents of the farm's natural fertilizers taken from
// the catalogue. Every statement is scoped to the farm-year: fertilizer identifiers repeat across
// farms and years.

#include "app/context.h"
#include "store/database.h"

#include <cstdint>

namespace zentrix::plan {

// recalc_nn: col_inv (Σ round(dose × parcel area, 2) over the farm-year's applications of `id`)
// and col_p (Σ contract quantities of `id` on the farm-year's contracts), each rounded to two
// decimals, then updateSaldoNn. All or nothing.
void recalcNn(store::Database& db, app::FarmYear farmYear, std::int64_t id);

// update_saldo_nn: saldo = round(col_natural − col_inv − col_p, 2) and
// Proc_saldo = round((col_inv + col_p) / col_natural × 100, 1), empty when col_natural is 0, for
// every natural fertilizer of the farm-year. An empty quantity counts as 0 on an entry of the
// farm's own (bought in or added by hand); on a generated entry it waits for a herd coefficient and
// the balance is empty.
void updateSaldoNn(store::Database& db, app::FarmYear farmYear);

// update_h_el_nn: col_P2O5, col_K2O, col_Mg, col_CaO of the entry `id` from the catalogue row with
// the same id (empty values as 0, two decimals). Nothing happens for an id without a catalogue row
// or for the mixed fertilizers, whose contents are averaged by the generation.
void updateHElNn(store::Database& db, app::FarmYear farmYear, std::int64_t id);

// True for the identifiers of the mixed natural fertilizers (20001 to 20005 and 2200).
bool isMixedNaturalId(std::int64_t id);

// recalc_nm: col_inv of the mineral fertilizer `id` of the farm-year (Σ round(dose × parcel
// area, 2) over the farm-year's applications), then updateSaldoNm. All or nothing.
void recalcNm(store::Database& db, app::FarmYear farmYear, std::int64_t id);

// update_saldo_nm: saldo = round(col − col_inv, 2), Proc_saldo = round(col_inv / col × 100, 1)
// (empty when col is 0) for every mineral fertilizer of the farm-year.
void updateSaldoNm(store::Database& db, app::FarmYear farmYear);

// After the fertilized area (pow_h) of a parcel changed: the per-parcel quantity of its mineral
// applications (col_naw_mineral_tn_pow) and the balance of every fertilizer spread on it
// (recalc_nn, recalc_nm). All or nothing.
void recalcBalancesOfParcel(store::Database& db, app::FarmYear farmYear, std::int64_t parcelId);

} // namespace zentrix::plan
