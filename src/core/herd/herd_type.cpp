#include "herd/herd_type.h"

namespace zentrix::herd {

namespace {

double orZero(const std::optional<double>& v)
{
    return v.value_or(0.0);
}

std::int64_t orZero(const std::optional<std::int64_t>& v)
{
    return v.value_or(0);
}

} // namespace

double HerdType::perHeadProduction(Product product) const
{
    switch (product) {
    case Product::DeepLitterManure: return orZero(glObProdSz);
    case Product::ShallowLitterManure: return orZero(plObProdSz);
    case Product::ShallowLitterLiquidManure: return orZero(plObGProdSz);
    case Product::Litterless: return orZero(bzGpoSz);
    case Product::OpenSystem: return orZero(soOdProdSz);
    }
    return 0.0;
}

double HerdType::perHeadContent(Product product) const
{
    switch (product) {
    case Product::DeepLitterManure: return orZero(glObZaw);
    case Product::ShallowLitterManure: return orZero(plObZaw);
    case Product::ShallowLitterLiquidManure: return orZero(plObGZaw);
    case Product::Litterless: return orZero(bzGpoZaw);
    case Product::OpenSystem: return orZero(soOdZaw);
    }
    return 0.0;
}

std::int64_t HerdType::concentrationAllowed(Product product) const
{
    switch (product) {
    case Product::DeepLitterManure: return orZero(wOg);
    case Product::ShallowLitterManure: return orZero(wOp);
    case Product::ShallowLitterLiquidManure: return orZero(wOpg);
    case Product::Litterless: return orZero(wBz);
    case Product::OpenSystem: return orZero(wSo);
    }
    return 0;
}

std::int64_t HerdType::systemFlag(HousingSystem system) const
{
    switch (system) {
    case HousingSystem::DeepLitter: return orZero(gC);
    case HousingSystem::ShallowLitter: return orZero(pC);
    case HousingSystem::Litterless: return orZero(bzC);
    case HousingSystem::OpenSystem: return orZero(soC);
    }
    return 0;
}

std::optional<HerdType> loadHerdType(store::Database& db, std::int64_t typeId)
{
    auto st = db.prepare(
        "SELECT t.id, t.id_group_animal, t.name, g.name, t.coef_DJP, t.time_p, "
        "t.gl_ob_prod_sz, t.gl_ob_zaw, t.pl_ob_prod_sz, t.pl_ob_zaw, t.pl_ob_g_prod_sz, t.pl_ob_g_zaw, "
        "t.bz_gpo_sz, t.bz_gpo_zaw, t.So_od_prod_sz, t.So_od_zaw, t.war_kon, "
        "t.G_c, t.P_c, t.Bz_c, t.So_c, t.w_og, t.w_op, t.w_opg, t.w_bz, t.w_so "
        "FROM t_type_animal t LEFT JOIN t_group_animal g ON g.id = t.id_group_animal WHERE t.id = ?1");
    st.bind(1, typeId);
    if (!st.step())
        return std::nullopt;
    HerdType t;
    int c = 0;
    t.id = st.getInt64(c++);
    t.groupId = st.getOptInt64(c++);
    t.name = st.getText(c++);
    t.groupName = st.getText(c++);
    for (auto* v : {&t.coefDJP, &t.timeP, &t.glObProdSz, &t.glObZaw, &t.plObProdSz, &t.plObZaw, &t.plObGProdSz,
                    &t.plObGZaw, &t.bzGpoSz, &t.bzGpoZaw, &t.soOdProdSz, &t.soOdZaw, &t.warKon})
        *v = st.getOptDouble(c++);
    for (auto* v : {&t.gC, &t.pC, &t.bzC, &t.soC, &t.wOg, &t.wOp, &t.wOpg, &t.wBz, &t.wSo})
        *v = st.getOptInt64(c++);
    return t;
}

} // namespace zentrix::herd
