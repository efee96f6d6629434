#include "bench_farm.h"

#include "catalogues/coefficient_set.h"
#include "plan/figures_state.h"

#include <optional>
#include <tuple>
#include <utility>
#include <string>

namespace zentrix::bench {

namespace {

constexpr const char* kKey = "_Kalvinbrok_6150#";

// Reference values for the crops 1–5, soils 1–4, the classes and the groups (bench copy only).
void fillReference(store::Database& db)
{
    db.execScript(
        "UPDATE t_type_plant SET res = CASE id WHEN 1 THEN 1.0 WHEN 2 THEN 0.9 ELSE 0.8 END;"
        "UPDATE t_soil_category SET coef_calc = 0.8, coef_P2O5 = 1.0, coef_K2O = 1.0, coef_MgO = 1.0, "
        " coef_CaO = 1.0 WHERE id BETWEEN 1 AND 4;"
        "UPDATE t_culture SET redukcja = 0, P2O5_coef = 1.0, K2O_coef = 1.0, MgO_coef = 1.0, CaO_coef = 1.0 "
        " WHERE id BETWEEN 1 AND 5;"
        "UPDATE t_group_culture_all SET N = coalesce(N, 2.0), K2O = coalesce(K2O, 2.0), MgO = 0.3;"
        "UPDATE t_content_comp SET MgO_g_b_l = 1.2, MgO_g_l = 1.1, MgO_g_s = 1.0, MgO_g_c = 0.9, MgO_g_o = 1.0;"
        "UPDATE t_group_ob_przed SET N_coef = 0.3, P2O5_coef = 0.5, K2O_coef = 0.6, MgO = 0.2;");
}

// One client of year 10 with `parcels` parcels, 5 natural and 5 mineral applications each;
// returns the farm-year and the first parcel's id.
std::pair<app::FarmYear, std::int64_t> addFarm(store::Database& db, int parcels)
{
    db.exec("INSERT INTO t_info (name_firm, id_year) VALUES ('GOSPODARSTWO TESTOWE', 10)");
    const app::FarmYear fy{db.lastInsertRowId(), 10};
    std::int64_t firstParcel = 0;
    const auto [client, year] = fy;
    const struct {
        int id, group;
        double azot, j, w;
    } naturals[] = {{11001, 3, 5.0, 0.3, 0.3}, {14001, 4, 3.5, 0.5, 0.6}, {13001, 5, 2.5, 0.5, 0.6},
                    {12001, 3, 5.5, 0.3, 0.3}, {40001, 3, 0.0, 0.0, 0.0}};
    for (const auto& n : naturals)
        db.exec("INSERT INTO t_list_natural (id, id_info, id_year, name, col_natural, col_Azot_tn, J, W, "
                "id_group_ob_przed, col_P2O5, col_K2O, col_Mg, col_CaO) VALUES (?1, ?2, ?3, 'nawóz', 100000, ?4, "
                "?5, ?6, ?7, 2.5, 6.0, 1.5, 4.0)",
                n.id, client, year, n.azot, n.j, n.w, n.group);
    std::int64_t minerals[5];
    for (int i = 0; i < 5; ++i) {
        db.exec("INSERT INTO t_list_mineral_nitr_fert (id_info, id_year, Name, N, P2O5, K20, Mg, CaO, col) "
                "VALUES (?1, ?2, 'mineralny', ?3, ?4, ?5, 2.0, 5.0, 1000000)",
                client, year, 10.0 + 6 * i, 5.0 * i, 8.0 * i);
        minerals[i] = db.lastInsertRowId();
    }
    auto parcel = db.prepare(
        "INSERT INTO t_plan_nawozovy (id_info, id_year, rol_dz, nom_dz, pow_h_real, pow_h, id_uprawa, plon_t, "
        "id_type_plant, id_kat_gleby, id_z_pH, id_z_P2O5, id_z_K2O, id_z_Mg, id_rod_przed, id_ob_przed, col_tn_przed) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16)");
    auto natural = db.prepare("INSERT INTO t_plan_nawozovy_natural_detail (id_plan_nawozovy, data_add_natural, id_term, "
                              "id_naw_natural, col_naw_natur_tn, chk_full_data, chk_fact_data) "
                              "VALUES (?1, ?2, ?3, ?4, ?5, 0, 0)");
    auto mineral = db.prepare("INSERT INTO t_plan_nawozovy_mineral_detail (id_plan_nawozovy, data_add_mineral, id_term, "
                              "id_naw_mineral, col_naw_mineral_tn_ga, col_naw_mineral_tn_pow, chk_full_data, "
                              "chk_fact_data) VALUES (?1, '15.03.2024', 2, ?2, ?3, ?4, 0, 0)");
    for (int i = 0; i < parcels; ++i) {
        const double area = 0.5 + (i % 40) * 0.25;
        parcel.reset();
        parcel.bindAll(client, year, std::to_string(i + 1), std::to_string(100 + i) + "/1", area, 1 + i % 5,
                       3.0 + (i % 7), 1 + i % 3, 1 + i % 4, 1 + i % 8, 1 + i % 5, 1 + (i + 1) % 5, 1 + (i + 2) % 5,
                       i % 3 == 0 ? std::optional<std::int64_t>(1) : std::nullopt,
                       i % 2 == 0 ? std::optional<std::int64_t>(11001) : std::nullopt,
                       i % 2 == 0 ? std::optional<double>(20.0) : std::nullopt);
        parcel.run();
        const auto id = db.lastInsertRowId();
        if (i == 0)
            firstParcel = id;
        for (int k = 0; k < 5; ++k) {
            natural.reset();
            natural.bindAll(id, k % 2 ? "15.03.2024" : "15.09.2023", k % 2 ? 2 : 1, naturals[k].id, 10.0 + k);
            natural.run();
            const double dose = 50.0 + 25 * k;
            mineral.reset();
            mineral.bindAll(id, minerals[k], dose, dose * area);
            mineral.run();
        }
    }
    return {fy, firstParcel};
}

} // namespace

Farm generateFarm(const std::filesystem::path& file)
{
    std::filesystem::remove(file);
    std::filesystem::copy_file(ZENTRIX_SHIPPED_DB, file);
    Farm farm{store::Database::open(file, kKey), {}, 0};
    // As the program opens a file: the farm-years' figure records and their triggers.
    catalogues::ensureSetTables(farm.db);
    plan::ensureFiguresState(farm.db);
    fillReference(farm.db);
    store::Savepoint unit(farm.db, "generate");
    std::tie(farm.fy, farm.firstParcel) = addFarm(farm.db, kFarmParcels);
    unit.commit();
    return farm;
}

Farm generatePractice(const std::filesystem::path& file, int clients, int parcelsPerClient)
{
    std::filesystem::remove(file);
    std::filesystem::copy_file(ZENTRIX_SHIPPED_DB, file);
    Farm farm{store::Database::open(file, kKey), {}, 0};
    // As the program opens a file: the farm-years' figure records and their triggers.
    catalogues::ensureSetTables(farm.db);
    plan::ensureFiguresState(farm.db);
    fillReference(farm.db);
    store::Savepoint unit(farm.db, "generate");
    for (int c = 0; c < clients; ++c) {
        const auto added = addFarm(farm.db, parcelsPerClient);
        // The measured client sits in the middle of the file.
        if (c == clients / 2)
            std::tie(farm.fy, farm.firstParcel) = added;
    }
    unit.commit();
    return farm;
}

} // namespace zentrix::bench
