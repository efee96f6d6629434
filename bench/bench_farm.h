#pragma once

// The benchmarks' large farm: 2,000 parcels with 5 natural and 5 mineral applications each, on a
// copy of the shipped database with plausible reference values filled in (in the copy only).

#include "app/context.h"
#include "store/database.h"

#include <cstdint>
#include <filesystem>

namespace zentrix::bench {

inline constexpr int kFarmParcels = 2000;

struct Farm {
    store::Database db;
    app::FarmYear fy;
    std::int64_t firstParcel = 0;
};

// Copies the shipped database to `file` (replacing it) and fills it with the farm.
Farm generateFarm(const std::filesystem::path& file);

// Copies the shipped database to `file` (replacing it) and fills it with an adviser's practice:
// `clients` farms of `parcelsPerClient` parcels each, built as the farm above. The returned farm is
// the client in the middle of the file.
Farm generatePractice(const std::filesystem::path& file, int clients, int parcelsPerClient);

} // namespace zentrix::bench
