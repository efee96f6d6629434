// The register recalculation on a generated farm of 2,000 parcels with 5 natural and 5 mineral
// applications each, on a copy of the shipped database with plausible reference values filled in
// (in the copy only):
//   RegisterRecalculation      – as the program runs it: one transaction, statements prepared once;
//   RegisterStatementByStatement – the same routines with every statement on its own (autocommit),
//                                  prepared each time;
//   ParcelSaveAndRecalculation – saving one parcel from its edit buffer with its recalculation;
//   ...WithoutCommit – the same inside an enclosing transaction (the work without the commit);
//   ...WithoutFigureMarks – the same without the triggers that mark the farm-year's figures out
//                           of date (the difference to ...WithoutCommit is what marking costs;
//                           the target is under 1 ms).
// The database file lives in the working folder (a real disk, as a user's would).

#include "bench_farm.h"

#include "app/context.h"
#include "plan/parcel_row.h"
#include "plan/recalculation.h"
#include "store/database.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace zentrix;

constexpr int kParcels = bench::kFarmParcels;
const std::filesystem::path kFile = "bench_farm.db";

bench::Farm& farm()
{
    static bench::Farm f = bench::generateFarm(kFile);
    return f;
}

void RegisterRecalculation(benchmark::State& state)
{
    auto& f = farm();
    for (auto _ : state) {
        const auto report = plan::recalcRegister(f.db, f.fy);
        benchmark::DoNotOptimize(report.parcels);
        state.counters["parcels"] = report.parcels;
        state.counters["uncomputed"] = static_cast<double>(report.uncomputed.size());
    }
}

void RegisterStatementByStatement(benchmark::State& state)
{
    auto& f = farm();
    plan::RecalcOptions options;
    options.oneTransaction = false;
    for (auto _ : state) {
        const auto report = plan::recalcRegister(f.db, f.fy, {}, options);
        benchmark::DoNotOptimize(report.parcels);
        state.counters["parcels"] = report.parcels;
    }
}

// One parcel after another saved with a changed yield, each with its recalculation.
void saveParcels(benchmark::State& state, bench::Farm& f)
{
    int n = 0;
    for (auto _ : state) {
        auto row = plan::ParcelRow::load(f.db, f.firstParcel + (n % kParcels));
        row.set(plan::ParcelField::PlonT, (n % 2) ? "6" : "7");
        const auto outcome = row.save();
        benchmark::DoNotOptimize(outcome.id);
        ++n;
    }
}

void ParcelSaveAndRecalculation(benchmark::State& state)
{
    auto& f = farm();
    saveParcels(state, f);
}

// The same inside an enclosing transaction: the work without the disk's commit of each save.
void ParcelSaveAndRecalculationWithoutCommit(benchmark::State& state)
{
    auto& f = farm();
    store::Savepoint outer(f.db, "bench_outer");
    saveParcels(state, f);
}

// The same without the marks: the triggers are dropped inside the enclosing transaction, which
// is rolled back at the end.
void ParcelSaveAndRecalculationWithoutFigureMarks(benchmark::State& state)
{
    auto& f = farm();
    store::Savepoint outer(f.db, "bench_outer");
    std::vector<std::string> triggers;
    {
        auto st = f.db.prepare("SELECT name FROM sqlite_master WHERE type = 'trigger' AND name LIKE 't_figures_stale_%'");
        while (st.step())
            triggers.push_back(st.getText(0));
    }
    for (const auto& t : triggers)
        f.db.execScript("DROP TRIGGER \"" + t + "\";"); // names read from the schema itself
    state.counters["triggers_dropped"] = static_cast<double>(triggers.size());
    saveParcels(state, f);
}

BENCHMARK(RegisterRecalculation)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(RegisterStatementByStatement)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ParcelSaveAndRecalculation)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(ParcelSaveAndRecalculationWithoutCommit)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(ParcelSaveAndRecalculationWithoutFigureMarks)->Unit(benchmark::kMillisecond)->Iterations(200);

} // namespace

BENCHMARK_MAIN();
