#pragma once

// A farm-year with complete reference values for the plan's calculations, written into the test's
// copy of the shipped database (never into the shipped reference data): a light soil (category 2)
// and an organic one (55), a crop 900 "Testowa" of uptake group 3, one content class (1), one pH
// class (1), the manure group 3 and the slurry group 4. Parcels are written straight into the table
// so each case starts from exactly the inputs it names.

#include "test_farm_support.h"

#include "plan/parcel_fields.h"

#include <optional>
#include <string>

namespace zentrix::testing {

inline constexpr std::int64_t kCrop = 900;
inline constexpr std::int64_t kLightSoil = 2;
inline constexpr std::int64_t kOrganicSoil = 55;

inline void writeCompleteReference(store::Database& db)
{
    db.execScript(
        "UPDATE t_soil_category SET res = 50, coef_n = 0.1, coef_calc = 0.9, coef_P2O5 = 1, coef_K2O = 1, "
        " coef_MgO = 1, coef_CaO = 1 WHERE id IN (2, 55);"
        "UPDATE t_type_plant SET res = 1 WHERE id = 1;"
        "INSERT INTO t_culture (id, uprawa, max_daw_n_m, pobr_skladnik, redukcja, id_bob, id_group_culture_all, "
        " P2O5_coef, K2O_coef, MgO_coef, CaO_coef) VALUES (900, 'Testowa', 200, 25, 0, 0, 3, 1, 1, 1, 1);"
        "UPDATE t_group_culture_all SET N = 2, P2O5 = 1, K2O = 2, MgO = 0.5 WHERE id = 3;"
        "UPDATE t_content_comp SET P2O5_coef = 1, K2O_coef = 1, MgO_g_b_l = 1, MgO_g_l = 1, MgO_g_s = 1, "
        " MgO_g_c = 1, MgO_g_o = 2 WHERE id = 1;"
        "UPDATE t_type_acidity SET g_l = 1.5 WHERE id = 1;"
        "UPDATE t_group_ob_przed SET N_coef = 0.3, P2O5_coef = 0.5, K2O_coef = 0.6, MgO = 0.2 WHERE id IN (3, 4);");
}

// A parcel with every input filled: 2 ha, crop 900 at 6 t/ha, light soil, the classes 1.
inline std::int64_t addFullParcel(store::Database& db, app::FarmYear fy, const std::string& name = "A")
{
    db.exec("INSERT INTO t_plan_nawozovy (id_info, id_year, rol_dz, nom_dz, pow_h_real, pow_h, id_uprawa, plon_t, "
            "id_type_plant, id_kat_gleby, id_z_pH, id_z_P2O5, id_z_K2O, id_z_Mg) "
            "VALUES (?1, ?2, ?3, '12/1', 2, 2, 900, 6, 1, 2, 1, 1, 1, 1)",
            fy.clientId, fy.yearId, name);
    return db.lastInsertRowId();
}

// A column of a parcel.
inline std::optional<double> parcelValue(store::Database& db, std::int64_t parcel, plan::ParcelField field)
{
    return db.scalar<double>("SELECT " + std::string(plan::parcelColumn(field)) + " FROM t_plan_nawozovy WHERE id = ?1",
                             parcel);
}

inline void setParcel(store::Database& db, std::int64_t parcel, const std::string& column, std::optional<double> value)
{
    db.exec("UPDATE t_plan_nawozovy SET " + column + " = ?2 WHERE id = ?1", parcel, value);
}

// A natural fertilizer of the farm-year with its nitrogen content, equivalents and group.
inline void addNaturalFertilizer(store::Database& db, app::FarmYear fy, std::int64_t id, double quantity,
                                 std::optional<double> azotTn, int group, std::optional<double> j = 0.5,
                                 std::optional<double> w = 0.6)
{
    db.exec("INSERT INTO t_list_natural (id, id_info, id_year, name, col_natural, col_Azot_tn, J, W, "
            "id_group_ob_przed, col_P2O5, col_K2O, col_Mg, col_CaO) VALUES (?3, ?1, ?2, 'nawóz', ?4, ?5, ?6, ?7, ?8, "
            "0, 0, 0, 0)",
            fy.clientId, fy.yearId, id, quantity, azotTn, j, w, group);
}

// A mineral fertilizer of the farm-year; returns its id.
inline std::int64_t addMineralFertilizer(store::Database& db, app::FarmYear fy, std::optional<double> n,
                                         std::optional<double> p2o5 = 0, std::optional<double> cao = 0,
                                         double quantity = 1000)
{
    db.exec("INSERT INTO t_list_mineral_nitr_fert (id_info, id_year, Name, N, P2O5, K20, Mg, CaO, col) "
            "VALUES (?1, ?2, 'Mineralny', ?3, ?4, 0, 0, ?5, ?6)",
            fy.clientId, fy.yearId, n, p2o5, cao, quantity);
    return db.lastInsertRowId();
}

inline std::int64_t addMineralDose(store::Database& db, std::int64_t parcel, std::int64_t fertilizer, double dose)
{
    db.exec("INSERT INTO t_plan_nawozovy_mineral_detail (id_plan_nawozovy, id_term, id_naw_mineral, "
            "col_naw_mineral_tn_ga) VALUES (?1, 2, ?2, ?3)",
            parcel, fertilizer, dose);
    return db.lastInsertRowId();
}

struct PlanTest : FarmYearTest {
    void SetUp() override { writeCompleteReference(db); }
};

} // namespace zentrix::testing
