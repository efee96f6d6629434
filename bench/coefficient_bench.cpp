// The coefficient set and the recalculation that follows it:
//   ReferenceImportWholeSet – reading, checking and storing the whole shipped set into a database
//                             whose every set value was emptied first (every value a change), as
//                             `reference-import --yes` does; the target is under 1 s;
//   RecalcAllClients        – `recalc-all` over 50 clients of 40 parcels each (5 natural and
//                             5 mineral applications per parcel) and 3 herd rows each: the herd,
//                             the list of natural fertilizers generated again, the parcels, the
//                             balances and the storage sizing of each; the target is under 1 s.
// The database files live in the working folder (a real disk, as a user's would).

#include "catalogues/coefficient_set.h"
#include "herd/storage_sizing.h"
#include "plan/figures_state.h"
#include "plan/recalc_all.h"
#include "store/database.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace zentrix;

constexpr const char* kKey = "_Kalvinbrok_6150#";
constexpr int kClients = 50;
constexpr int kParcelsPerClient = 40;
const std::filesystem::path kEmptied = "bench_coef_emptied.db";
const std::filesystem::path kTarget = "bench_coef_target.db";
const std::filesystem::path kClientsFile = "bench_coef_clients.db";

// A copy of the shipped database with every value of the set emptied.
void makeEmptied()
{
    std::filesystem::remove(kEmptied);
    std::filesystem::copy_file(ZENTRIX_SHIPPED_DB, kEmptied);
    auto db = store::Database::open(kEmptied, kKey);
    for (const auto& t : catalogues::setTables())
        for (const auto& c : t.columns)
            // Names from the program's fixed list.
            db.execScript("UPDATE " + t.table + " SET " + c.column + " = NULL;");
}

void ReferenceImportWholeSet(benchmark::State& state)
{
    makeEmptied();
    std::size_t changes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(kTarget);
        std::filesystem::copy_file(kEmptied, kTarget);
        auto db = store::Database::open(kTarget, kKey);
        state.ResumeTiming();
        auto plan = catalogues::planImport(db, catalogues::readSetFile(ZENTRIX_SHIPPED_SET));
        catalogues::applyImport(db, plan);
        changes = plan.changes.size();
        benchmark::DoNotOptimize(changes);
    }
    state.counters["values"] = static_cast<double>(catalogues::readSetFile(ZENTRIX_SHIPPED_SET).values.size());
    state.counters["changes"] = static_cast<double>(changes);
}

// 50 clients of 40 parcels each on a copy of the shipped database.
store::Database makeClients()
{
    std::filesystem::remove(kClientsFile);
    std::filesystem::copy_file(ZENTRIX_SHIPPED_DB, kClientsFile);
    auto db = store::Database::open(kClientsFile, kKey);
    catalogues::ensureSetTables(db);
    plan::ensureFiguresState(db);
    store::Savepoint unit(db, "generate");
    auto client = db.prepare("INSERT INTO t_info (name_firm, id_year) VALUES (?1, 10)");
    auto herd = db.prepare("INSERT INTO t_obrot_stada (id_info, id_year, id_type_animal, stan_na_pocz, Il_mies_grup, "
                           "gl_ob_col_sr, pl_ob_col_sr, bz_col_sr) VALUES (?1, 10, ?2, ?3, 12, ?3, 0, 0)");
    auto natural = db.prepare("INSERT INTO t_list_natural (id, id_info, id_year, name, col_natural, col_Azot_tn, J, W, "
                              "id_group_ob_przed, col_P2O5, col_K2O, col_Mg, col_CaO) VALUES (?1, ?2, 10, 'nawóz', "
                              "100000, 4.2, 0.3, 0.3, 3, 2.5, 6.0, 1.5, 4.0)");
    // Typed by hand (not generated from the herd): the list regeneration keeps it.
    auto typed = db.prepare("UPDATE t_list_natural SET chk_add = 1 WHERE id = ?1 AND id_info = ?2");
    auto mineralFert = db.prepare("INSERT INTO t_list_mineral_nitr_fert (id_info, id_year, Name, N, P2O5, K20, Mg, CaO, "
                                  "col) VALUES (?1, 10, 'mineralny', 27, 5, 8, 2, 5, 1000000)");
    auto parcel = db.prepare(
        "INSERT INTO t_plan_nawozovy (id_info, id_year, rol_dz, nom_dz, pow_h_real, pow_h, id_uprawa, plon_t, "
        "id_type_plant, id_kat_gleby, id_z_pH, id_z_P2O5, id_z_K2O, id_z_Mg) "
        "VALUES (?1, 10, ?2, ?3, ?4, ?4, ?5, ?6, ?7, ?8, ?9, 3, 3, 3)");
    auto naturalDose = db.prepare("INSERT INTO t_plan_nawozovy_natural_detail (id_plan_nawozovy, data_add_natural, "
                                  "id_term, id_naw_natural, col_naw_natur_tn, chk_full_data, chk_fact_data) "
                                  "VALUES (?1, ?2, ?3, ?4, ?5, 0, 0)");
    auto mineralDose = db.prepare("INSERT INTO t_plan_nawozovy_mineral_detail (id_plan_nawozovy, data_add_mineral, "
                                  "id_term, id_naw_mineral, col_naw_mineral_tn_ga, col_naw_mineral_tn_pow, "
                                  "chk_full_data, chk_fact_data) VALUES (?1, '15.03.2024', 2, ?2, ?3, ?4, 0, 0)");
    for (int c = 0; c < kClients; ++c) {
        client.reset();
        client.bindAll("GOSPODARSTWO " + std::to_string(c + 1));
        client.run();
        const auto id = db.lastInsertRowId();
        for (const int type : {19, 3, 16}) {
            herd.reset();
            herd.bindAll(id, type, 20.0 + c);
            herd.run();
        }
        const std::int64_t naturalId = 900000 + c;
        natural.reset();
        natural.bindAll(naturalId, id);
        natural.run();
        typed.reset();
        typed.bindAll(naturalId, id);
        typed.run();
        mineralFert.reset();
        mineralFert.bindAll(id);
        mineralFert.run();
        const auto mineralId = db.lastInsertRowId();
        for (int p = 0; p < kParcelsPerClient; ++p) {
            const double area = 0.5 + (p % 10) * 0.5;
            parcel.reset();
            parcel.bindAll(id, std::to_string(p + 1), std::to_string(100 + p) + "/1", area, 1 + p % 5, 3.0 + p % 7,
                           1 + p % 3, 1 + p % 4, 1 + p % 8);
            parcel.run();
            const auto parcelId = db.lastInsertRowId();
            for (int k = 0; k < 5; ++k) {
                naturalDose.reset();
                naturalDose.bindAll(parcelId, k % 2 ? "15.03.2024" : "15.09.2023", k % 2 ? 2 : 1, naturalId, 10.0 + k);
                naturalDose.run();
                const double dose = 50.0 + 25 * k;
                mineralDose.reset();
                mineralDose.bindAll(parcelId, mineralId, dose, dose * area);
                mineralDose.run();
            }
        }
    }
    unit.commit();
    // Each client's storage answered and sized once, as the tab leaves it.
    auto ids = db.prepare("SELECT id FROM t_info ORDER BY id");
    std::vector<std::int64_t> clients;
    while (ids.step())
        clients.push_back(ids.getInt64(0));
    for (const auto id : clients) {
        auto sizing = herd::StorageSizing::load(db, {id, 10});
        sizing.show();
        sizing.setText("U1", "50");
        sizing.saveAndRecalculate(db);
    }
    return db;
}

void RecalcAllClients(benchmark::State& state)
{
    auto db = makeClients();
    for (auto _ : state) {
        const auto clients = plan::recalcAllClients(db);
        int parcels = 0;
        for (const auto& c : clients)
            parcels += c.result.report.parcels;
        benchmark::DoNotOptimize(parcels);
        state.counters["clients"] = static_cast<double>(clients.size());
        state.counters["parcels"] = parcels;
        int stored = 0;
        for (const auto& c : clients)
            stored += c.result.storageSized && c.result.naturalListGenerated ? 1 : 0;
        state.counters["sized_and_listed"] = stored;
    }
}

BENCHMARK(ReferenceImportWholeSet)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(RecalcAllClients)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
