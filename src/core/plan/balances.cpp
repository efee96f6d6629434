#include "plan/balances.h"

#include "plan/applications.h"
#include "util/rounding.h"

#include <array>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace zentrix::plan {

using store::Database;

bool isMixedNaturalId(std::int64_t id)
{
    return id == 2200 || (id >= 20001 && id <= 20005);
}

void recalcNn(Database& db, app::FarmYear farmYear, std::int64_t id)
{
    store::Savepoint unit(db, "recalc_nn");
    db.exec("UPDATE t_list_natural SET "
            " col_inv = round(coalesce((SELECT sum(round(d.col_naw_natur_tn * p.pow_h, 2)) "
            "   FROM t_plan_nawozovy_natural_detail d "
            "   JOIN t_plan_nawozovy p ON p.id = d.id_plan_nawozovy "
            "   WHERE d.id_naw_natural = ?3 AND p.id_info = ?1 AND p.id_year = ?2), 0), 2), "
            " col_p = round(coalesce((SELECT sum(cd.col_naw) "
            "   FROM t_contract_detail cd JOIN t_contract c ON c.id = cd.id_contract "
            "   WHERE cd.id_naw = ?3 AND c.id_info = ?1 AND c.id_year = ?2), 0), 2) "
            "WHERE id = ?3 AND id_info = ?1 AND id_year = ?2",
            farmYear.clientId, farmYear.yearId, id);
    updateSaldoNn(db, farmYear);
    unit.commit();
}

void updateSaldoNn(Database& db, app::FarmYear farmYear)
{
    // An entry whose balance was never computed has no col_inv or col_p yet: nothing used. An
    // empty quantity of an entry of the farm's own counts as 0; that of a generated entry waits
    // for a coefficient of the herd, so its balance is empty too.
    db.exec("UPDATE t_list_natural SET "
            " saldo = CASE WHEN col_natural IS NULL AND coalesce(chk_zakup, 0) = 0 AND coalesce(chk_add, 0) = 0 "
            "   THEN NULL ELSE round(coalesce(col_natural, 0) - coalesce(col_inv, 0) - coalesce(col_p, 0), 2) END, "
            " Proc_saldo = CASE WHEN col_natural <> 0 "
            "   THEN round((coalesce(col_inv, 0) + coalesce(col_p, 0)) / col_natural * 100, 1) END "
            "WHERE id_info = ?1 AND id_year = ?2",
            farmYear.clientId, farmYear.yearId);
}

void updateHElNn(Database& db, app::FarmYear farmYear, std::int64_t id)
{
    if (isMixedNaturalId(id))
        return;
    auto st = db.prepare("SELECT P, MgO, K2O, Ca FROM t_list_natural_sprav WHERE id = ?1");
    st.bindAll(id);
    if (!st.step())
        return;
    std::array<double, 4> v{};
    for (int i = 0; i < 4; ++i)
        v[static_cast<std::size_t>(i)] = util::round2(st.getOptDouble(i).value_or(0.0));
    const auto& [p, mgo, k2o, ca] = v;
    db.exec("UPDATE t_list_natural SET col_K2O = ?4, col_Mg = ?5, col_P2O5 = ?6, col_CaO = ?7 "
            "WHERE id = ?3 AND id_info = ?1 AND id_year = ?2",
            farmYear.clientId, farmYear.yearId, id, k2o, mgo, p, ca);
}

void recalcNm(Database& db, app::FarmYear farmYear, std::int64_t id)
{
    store::Savepoint unit(db, "recalc_nm");
    db.exec("UPDATE t_list_mineral_nitr_fert SET "
            " col_inv = round(coalesce((SELECT sum(round(d.col_naw_mineral_tn_ga * p.pow_h, 2)) "
            "   FROM t_plan_nawozovy_mineral_detail d "
            "   JOIN t_plan_nawozovy p ON p.id = d.id_plan_nawozovy "
            "   WHERE d.id_naw_mineral = ?3 AND p.id_info = ?1 AND p.id_year = ?2), 0), 2) "
            "WHERE id = ?3 AND id_info = ?1 AND id_year = ?2",
            farmYear.clientId, farmYear.yearId, id);
    updateSaldoNm(db, farmYear);
    unit.commit();
}

void updateSaldoNm(Database& db, app::FarmYear farmYear)
{
    db.exec("UPDATE t_list_mineral_nitr_fert SET "
            " saldo = round(coalesce(col, 0) - coalesce(col_inv, 0), 2), "
            " Proc_saldo = CASE WHEN col <> 0 THEN round(coalesce(col_inv, 0) / col * 100, 1) END "
            "WHERE id_info = ?1 AND id_year = ?2",
            farmYear.clientId, farmYear.yearId);
}

void recalcBalancesOfParcel(Database& db, app::FarmYear farmYear, std::int64_t parcelId)
{
    store::Savepoint unit(db, "parcel_balances");
    const double area = db.scalar<double>("SELECT pow_h FROM t_plan_nawozovy WHERE id = ?1", parcelId).value_or(0.0);
    std::vector<std::pair<std::int64_t, std::optional<double>>> mineralRows;
    {
        auto st = db.prepare("SELECT id, col_naw_mineral_tn_ga FROM t_plan_nawozovy_mineral_detail "
                             "WHERE id_plan_nawozovy = ?1");
        st.bind(1, parcelId);
        while (st.step())
            mineralRows.emplace_back(st.getInt64(0), st.getOptDouble(1));
    }
    for (const auto& [row, dose] : mineralRows)
        db.exec("UPDATE t_plan_nawozovy_mineral_detail SET col_naw_mineral_tn_pow = ?2 WHERE id = ?1", row,
                dose ? std::optional<double>(mineralDoseOnParcel(*dose, area)) : std::nullopt);
    auto ids = [&](const char* sql) {
        std::set<std::int64_t> out;
        auto st = db.prepare(sql);
        st.bind(1, parcelId);
        while (st.step())
            if (const auto id = st.getOptInt64(0))
                out.insert(*id);
        return out;
    };
    for (auto id : ids("SELECT DISTINCT id_naw_natural FROM t_plan_nawozovy_natural_detail WHERE id_plan_nawozovy = ?1"))
        recalcNn(db, farmYear, id);
    for (auto id : ids("SELECT DISTINCT id_naw_mineral FROM t_plan_nawozovy_mineral_detail WHERE id_plan_nawozovy = ?1"))
        recalcNm(db, farmYear, id);
    unit.commit();
}

} // namespace zentrix::plan
