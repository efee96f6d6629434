// Group changes over 500 selected parcels of a generated farm (the parcels complete, with plausible
// reference values filled in the copy only), each action one transaction as the program runs it:
//   GroupAddMineral500    – one mineral application added to every parcel, with the balance and
//                           the 500 parcel recalculations;
//   GroupChangeRows500    – the amount of those 500 rows changed, with every balance;
//   GroupParcelUpdate500  – crop, yield and plant kind of the 500 parcels set and recalculated.
// The database file lives in the working folder (a real disk, as a user's would).

#include "app/context.h"
#include "plan/group_changes.h"
#include "store/database.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace zentrix;

constexpr int kSelected = 500;
constexpr const char* kKey = "_Kalvinbrok_6150#";
const std::filesystem::path kFile = "bench_group_farm.db";

struct GroupFarm {
    store::Database db;
    app::FarmYear fy;
    std::vector<std::int64_t> parcels;
    std::int64_t mineral = 0;
};

GroupFarm generate()
{
    std::filesystem::remove(kFile);
    std::filesystem::copy_file(ZENTRIX_SHIPPED_DB, kFile);
    GroupFarm farm{store::Database::open(kFile, kKey), {}, {}, 0};
    auto& db = farm.db;
    db.execScript(
        "UPDATE t_type_plant SET res = 1.0;"
        "UPDATE t_soil_category SET coef_calc = 0.8, coef_P2O5 = 1.0, coef_K2O = 1.0, coef_MgO = 1.0, "
        " coef_CaO = 1.0 WHERE id BETWEEN 1 AND 4;"
        "UPDATE t_culture SET redukcja = 0, P2O5_coef = 1.0, K2O_coef = 1.0, MgO_coef = 1.0, CaO_coef = 1.0 "
        " WHERE id BETWEEN 1 AND 5;"
        "UPDATE t_group_culture_all SET N = coalesce(N, 2.0), K2O = coalesce(K2O, 2.0), MgO = 0.3;"
        "UPDATE t_content_comp SET MgO_g_b_l = 1.2, MgO_g_l = 1.1, MgO_g_s = 1.0, MgO_g_c = 0.9, MgO_g_o = 1.0;");
    store::Savepoint unit(db, "generate");
    db.exec("INSERT INTO t_info (name_firm, id_year) VALUES ('GOSPODARSTWO TESTOWE', 10)");
    farm.fy = {db.lastInsertRowId(), 10};
    db.exec("INSERT INTO t_list_mineral_nitr_fert (id_info, id_year, Name, N, P2O5, K20, Mg, CaO, col) "
            "VALUES (?1, ?2, 'mineralny', 34, 0, 0, 0, 0, 1000000)",
            farm.fy.clientId, farm.fy.yearId);
    farm.mineral = db.lastInsertRowId();
    auto parcel = db.prepare(
        "INSERT INTO t_plan_nawozovy (id_info, id_year, rol_dz, nom_dz, pow_h_real, pow_h, id_uprawa, plon_t, "
        "id_type_plant, id_kat_gleby, id_z_pH, id_z_P2O5, id_z_K2O, id_z_Mg) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?5, ?6, ?7, 1, ?8, 1, 1, 1, 1)");
    for (int i = 0; i < kSelected; ++i) {
        parcel.reset();
        parcel.bindAll(farm.fy.clientId, farm.fy.yearId, std::to_string(i + 1), std::to_string(100 + i) + "/1",
                       0.5 + (i % 40) * 0.25, 1 + i % 5, 3.0 + (i % 7), 1 + i % 4);
        parcel.run();
        farm.parcels.push_back(db.lastInsertRowId());
    }
    unit.commit();
    return farm;
}

GroupFarm& farm()
{
    static GroupFarm f = generate();
    return f;
}

plan::GroupApplicationValues mineralValues(const std::string& amount)
{
    plan::GroupApplicationValues v;
    v.kind = plan::ApplicationKind::Mineral;
    v.term = 2;
    v.fertilizer = farm().mineral;
    v.amountText = amount;
    return v;
}

void GroupAddMineral500(benchmark::State& state)
{
    auto& f = farm();
    for (auto _ : state) {
        const auto out = plan::addApplications(f.db, f.fy, f.parcels, mineralValues("30"));
        state.counters["rows"] = out.changed;
    }
}

void GroupChangeRows500(benchmark::State& state)
{
    auto& f = farm();
    // One row of every parcel (added here when the adding benchmark has not run).
    std::vector<std::int64_t> rows;
    if (!f.db.scalar<std::int64_t>("SELECT count(*) FROM t_plan_nawozovy_mineral_detail").value_or(0))
        plan::addApplications(f.db, f.fy, f.parcels, mineralValues("30"));
    {
        auto st = f.db.prepare("SELECT min(id) FROM t_plan_nawozovy_mineral_detail GROUP BY id_plan_nawozovy");
        while (st.step())
            rows.push_back(st.getInt64(0));
    }
    plan::GroupApplicationValues change;
    change.kind = plan::ApplicationKind::Mineral;
    int n = 0;
    for (auto _ : state) {
        change.amountText = (n++ % 2) ? "40" : "45";
        const auto out = plan::changeApplications(f.db, f.fy, rows, change);
        state.counters["rows"] = out.changed;
    }
}

void GroupParcelUpdate500(benchmark::State& state)
{
    auto& f = farm();
    plan::ParcelGroupValues values;
    values.crop = 1;
    values.plantKind = 1;
    int n = 0;
    for (auto _ : state) {
        values.yieldText = (n++ % 2) ? "6,5" : "7";
        const auto out = plan::updateParcels(f.db, f.fy, f.parcels, values);
        state.counters["parcels"] = out.changed;
    }
}

BENCHMARK(GroupAddMineral500)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(GroupChangeRows500)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(GroupParcelUpdate500)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
