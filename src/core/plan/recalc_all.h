#pragma once

// The recalculation of every client after the coefficients changed: for each client whose record
// names a farming year, the herd turnover and then the fertilization register of that year, with
// the coefficients as they are stored now. Each client's herd and register are their own units
// (the herd all or nothing, the register parcel by parcel), so a failure of one client keeps what
// was done before it.

#include "plan/recalculation.h"
#include "store/database.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zentrix::plan {

struct ClientRecalc {
    std::int64_t clientId = 0;
    std::string name;
    int herdRows = 0;
    int herdRowsMissing = 0; // herd rows still waiting for a coefficient
    RecalcReport report;     // the register
};

// Called before each client (done clients, total, the client's name) and once at the end.
using AllClientsProgress = std::function<void(int done, int total, const std::string& client)>;

std::vector<ClientRecalc> recalcAllClients(store::Database& db, const AllClientsProgress& progress = {});

} // namespace zentrix::plan
