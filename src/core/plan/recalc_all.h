#pragma once

// Bringing farm-years up to date: one farm-year, or every client's, to what a fresh computation
// from the stored inputs with the coefficients as stored now gives, in the order the figures
// depend on each other:
//   1. the herd turnover (every row's rules again);
//   2. the generated natural fertilizers (amounts, nitrogen, contents, autumn and spring
//      equivalents), then every entry's balance and catalogue contents; entries typed by hand or
//      bought in, their applications and the contract lines stay as they are. A farm-year that
//      neither has herd rows nor ever had a generated list is left without one;
//   3. every parcel (requirements before coverage);
//   4. the balance of every natural and mineral fertilizer;
//   5. the storage sizing, from its stored answers (a farm-year whose answers were never stored,
//      or whose height cannot size a slab, keeps none).
// The farm-year is then recorded as computed with the set as it stands (figures_state.h). The
// whole is one unit of work: a failure leaves the farm-year as it was (and out of date), and a
// second run over unchanged inputs changes no figure.

#include "herd/natural_generation.h"
#include "plan/figures_state.h"
#include "plan/recalculation.h"
#include "store/database.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zentrix::plan {

struct FarmYearRecalc {
    app::FarmYear farmYear;
    int herdRows = 0;
    int herdRowsMissing = 0; // herd rows still waiting for a coefficient
    // Herd rows whose natural fertilizers are "brak danych" for want of a coefficient.
    std::vector<herd::HerdRowWithoutFigures> withoutFigures;
    bool naturalListGenerated = false;
    RecalcReport report; // the parcels
    bool storageSized = false;
    int storageResultsMissing = 0; // storage results left empty for want of a reference value
    // Whether any figure is "brak danych".
    bool incomplete() const
    {
        return herdRowsMissing > 0 || !withoutFigures.empty() || !report.complete() || storageResultsMissing > 0;
    }
};

// One farm-year, in one unit of work, recorded as computed with the set `stamp` (the set as it
// stands when none is given). Throws what the failing step throws; nothing is kept then.
FarmYearRecalc recalcFarmYear(store::Database& db, app::FarmYear farmYear,
                              const std::optional<SetStamp>& stamp = std::nullopt, SetStampCache* cache = nullptr);

struct ClientRecalc {
    std::int64_t clientId = 0;
    std::string name;
    std::string year;      // t_year.year of the farm-year recalculated
    std::string failure;   // empty: done; otherwise why the client's farm-year was left as it was
    FarmYearRecalc result; // when done
    bool failed() const { return !failure.empty(); }
};

// Called before each client (done clients, total, the client's name) and once at the end.
using AllClientsProgress = std::function<void(int done, int total, const std::string& client)>;

// Every client whose record names a farming year: that year (the year the client is worked on).
// Each client is its own unit; one that fails is listed with its reason and the rest go on. The
// client's other years are not recalculated: a change they depend on has marked them out of date.
std::vector<ClientRecalc> recalcAllClients(store::Database& db, const AllClientsProgress& progress = {});

// What of one farm-year's figures is "brak danych": "wiersze obrotu stada bez współczynników: 1, …".
std::string incompleteText(const FarmYearRecalc& result);

// The summary of a run for the user: "Przeliczono klientów: 30 z 31, …", then each failure
// ("Nie przeliczono: klient 7 (KOWALSKI JAN), rok 2024: <reason>") and each client with "brak
// danych" figures.
std::string recalcAllText(const std::vector<ClientRecalc>& clients);

} // namespace zentrix::plan
