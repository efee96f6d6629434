#pragma once

// A farm-year with parcels for the window tests of the plan and the register. The reference
// coefficients are written into the test's copy only (soil P/K/Mg factors and coef_calc of the
// light soil, the crop factors of winter wheat and rape, the plant-type factor), and the lime
// factor of those crops is emptied: their lime requirement is "brak danych" on purpose.

#include "gui_support.h"

#include "plan/balances.h"
#include "plan/recalculation.h"
#include "store/database.h"

#include <optional>
#include <string>

namespace zentrix::gui::testing {

inline constexpr std::int64_t kWheat = 1;   // "Pszenica ozima"
inline constexpr std::int64_t kRape = 15;   // "Rzepak"
inline constexpr std::int64_t kSlurry = 110004;
inline constexpr std::int64_t kManure = 110003;

inline void writePlanReference(store::Database& db)
{
    db.execScript(
        "UPDATE t_soil_category SET coef_calc = 0.9, coef_P2O5 = 1, coef_K2O = 1, coef_MgO = 1, coef_CaO = 1 "
        " WHERE id IN (2, 3);"
        "UPDATE t_type_plant SET res = 1;"
        "UPDATE t_culture SET P2O5_coef = 1, K2O_coef = 1, MgO_coef = 1, CaO_coef = NULL WHERE id IN (1, 15);"
        "UPDATE t_group_culture_all SET MgO = 0.3 WHERE MgO IS NULL;"
        "UPDATE t_content_comp SET MgO_g_b_l = 1, MgO_g_l = 1, MgO_g_s = 1, MgO_g_c = 1, MgO_g_o = 1;"
        "UPDATE t_group_ob_przed SET N_coef = 0.3, P2O5_coef = 0.5, K2O_coef = 0.6, MgO = 0.2;");
}

// A natural fertilizer of the farm-year: id, name, quantity (t), N per t, group (3 manure, 4 slurry).
inline void addNatural(store::Database& db, app::FarmYear fy, std::int64_t id, const std::string& name,
                       double quantity, double nPerT, int group, int type)
{
    db.exec("INSERT INTO t_list_natural (id, id_info, id_year, name, col_natural, col_Azot_tn, J, W, id_group_ob_przed, "
            "id_type, id_natural_fert, id_term, col_P2O5, col_K2O, col_Mg, col_CaO, chk_add) "
            "VALUES (?3, ?1, ?2, ?4, ?5, ?6, 0.5, 0.6, ?7, ?8, 11, 1, 1.5, 4, 0.5, 2, 0)",
            fy.clientId, fy.yearId, id, name, quantity, nPerT, group, type);
}

// A mineral fertilizer of the farm-year; returns its id.
inline std::int64_t addMineral(store::Database& db, app::FarmYear fy, const std::string& name, double n,
                               double p2o5, double quantity)
{
    db.exec("INSERT INTO t_list_mineral_nitr_fert (id_info, id_year, Name, N, P2O5, K20, Mg, CaO, col, col_inv, saldo) "
            "VALUES (?1, ?2, ?3, ?4, ?5, 0, 0, 0, ?6, 0, ?6)",
            fy.clientId, fy.yearId, name, n, p2o5, quantity);
    return db.lastInsertRowId();
}

// A parcel with every input: light soil, the content classes "średnia", pH class 3.
inline std::int64_t addParcel(store::Database& db, app::FarmYear fy, const std::string& name, const std::string& nomDz,
                              double area, std::optional<std::int64_t> crop, double yield)
{
    db.exec("INSERT INTO t_plan_nawozovy (id_info, id_year, rol_dz, nom_dz, pow_h_real, pow_h, id_uprawa, plon_t, "
            "id_type_plant, id_kat_gleby, id_z_pH, id_z_P2O5, id_z_K2O, id_z_Mg) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?5, ?6, ?7, 1, 2, 3, 3, 3, 3)",
            fy.clientId, fy.yearId, name, nomDz, area, crop, yield);
    return db.lastInsertRowId();
}

inline void addNaturalDose(store::Database& db, std::int64_t parcel, std::int64_t fertilizer, double dose,
                           const std::string& date, int term, bool fact = false)
{
    db.exec("INSERT INTO t_plan_nawozovy_natural_detail (id_plan_nawozovy, data_add_natural, id_term, id_naw_natural, "
            "col_naw_natur_tn, chk_full_data, chk_fact_data) VALUES (?1, ?2, ?3, ?4, ?5, 0, ?6)",
            parcel, date, term, fertilizer, dose, fact ? 1 : 0);
}

inline void addMineralDose(store::Database& db, std::int64_t parcel, std::int64_t fertilizer, double dose,
                           double area, const std::string& date, int term)
{
    db.exec("INSERT INTO t_plan_nawozovy_mineral_detail (id_plan_nawozovy, data_add_mineral, id_term, id_naw_mineral, "
            "col_naw_mineral_tn_ga, col_naw_mineral_tn_pow, chk_full_data, chk_fact_data) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, 0, 0)",
            parcel, date, term, fertilizer, dose, dose * area);
}

// The farm of the screenshots: four parcels, two natural and one mineral fertilizer, the
// applications of the first parcel, and every parcel recalculated.
struct PlanFarm {
    std::int64_t north = 0, south = 0, meadow = 0, unsown = 0, nitrogen = 0;
};
inline PlanFarm addPlanFarm(store::Database& db, app::FarmYear fy)
{
    writePlanReference(db);
    addNatural(db, fy, kManure, "Obornik bydlęcy", 120, 5, 3, 1);
    addNatural(db, fy, kSlurry, "Gnojowica bydlęca", 300, 3.5, 4, 2);
    PlanFarm f;
    f.nitrogen = addMineral(db, fy, "Saletra amonowa 34% N", 34, 0, 2000);
    f.north = addParcel(db, fy, "A", "112/3, 112/4", 2.35, kWheat, 6);
    f.south = addParcel(db, fy, "B", "115", 4.1, kRape, 3.5);
    f.meadow = addParcel(db, fy, "C", "201/1", 1.2, kWheat, 7);
    f.unsown = addParcel(db, fy, "D", "88", 0.8, std::nullopt, 0);
    addNatural(db, fy, 40002, "Przyoranie słomy", 0, 0, 6, 1);
    addNaturalDose(db, f.north, kManure, 10, "15.09.2024", 1, true);
    addNaturalDose(db, f.north, kSlurry, 25, "20.03.2025", 2);
    addMineralDose(db, f.north, f.nitrogen, 150, 2.35, "05.04.2025", 2);
    // C gets more natural nitrogen than the limit.
    addNaturalDose(db, f.meadow, kSlurry, 55, "10.04.2025", 2);
    // As saving each parcel and application does: the parcel recalculation of every parcel.
    for (const auto id : {f.north, f.south, f.meadow, f.unsown})
        plan::recalcParcel(db, id);
    plan::recalcNn(db, fy, kManure);
    plan::recalcNn(db, fy, kSlurry);
    plan::recalcNm(db, fy, f.nitrogen);
    return f;
}

} // namespace zentrix::gui::testing
