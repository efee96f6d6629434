// One client's work in an adviser's whole practice: the plan's parcel list (`parcels`) and the
// register recalculation of one client of 40 parcels, in a file of 10 such clients and in a file
// of 1,000. With the per-farm indexes the two sizes take the same time; without them the cost
// follows the whole file.
// The database files live in the working folder (a real disk, as a user's would).

#include "bench_farm.h"

#include "plan/parcels.h"
#include "plan/recalculation.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace {

using namespace zentrix;

constexpr int kParcelsPerClient = 40;

bench::Farm& practice(int clients)
{
    static std::map<int, std::unique_ptr<bench::Farm>> files;
    auto& farm = files[clients];
    if (!farm)
        farm = std::make_unique<bench::Farm>(bench::generatePractice(
            "bench_practice_" + std::to_string(clients) + ".db", clients, kParcelsPerClient));
    return *farm;
}

void ParcelsOfOneClient(benchmark::State& state)
{
    auto& f = practice(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const auto rows = plan::loadParcels(f.db, f.fy);
        benchmark::DoNotOptimize(rows.data());
        state.counters["parcels"] = static_cast<double>(rows.size());
    }
}

void RegisterRecalculationOfOneClient(benchmark::State& state)
{
    auto& f = practice(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const auto report = plan::recalcRegister(f.db, f.fy);
        benchmark::DoNotOptimize(report.parcels);
        state.counters["parcels"] = report.parcels;
    }
}

} // namespace

BENCHMARK(ParcelsOfOneClient)->ArgName("clients")->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(RegisterRecalculationOfOneClient)->ArgName("clients")->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
