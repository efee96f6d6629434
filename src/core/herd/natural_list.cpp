#include "herd/natural_list.h"
#include "app/limits.h"

namespace zentrix::herd {

namespace {

// A content is unknown when the catalogue row of the same id lacks it and the entry holds no
// other figure than the 0 stored in its place.
constexpr const char* kSelect =
    "SELECT id_1, id, name, col_natural, col_azot, col_Azot_tn, J, W, id_natural_fert, "
    "id_group_ob_przed, col_P2O5, col_K2O, col_Mg, col_CaO, chk_zakup, chk_add, col_inv, col_p, "
    "saldo, Proc_saldo, "
    "(SELECT s.P IS NULL FROM t_list_natural_sprav s WHERE s.id = t_list_natural.id), "
    "(SELECT s.K2O IS NULL FROM t_list_natural_sprav s WHERE s.id = t_list_natural.id), "
    "(SELECT s.MgO IS NULL FROM t_list_natural_sprav s WHERE s.id = t_list_natural.id), "
    "(SELECT s.Ca IS NULL FROM t_list_natural_sprav s WHERE s.id = t_list_natural.id) "
    "FROM t_list_natural ";

NaturalEntry readEntry(const store::Statement& st)
{
    NaturalEntry e;
    e.rowKey = st.getInt64(0);
    e.id = st.getInt64(1);
    e.name = st.getOptText(2).value_or("");
    e.colNatural = st.getOptDouble(3);
    e.colAzot = st.getOptDouble(4);
    e.colAzotTn = st.getOptDouble(5);
    e.j = st.getOptDouble(6);
    e.w = st.getOptDouble(7);
    e.idNaturalFert = st.getOptInt64(8);
    e.idGroupObPrzed = st.getOptInt64(9);
    e.colP2O5 = st.getOptDouble(10);
    e.colK2O = st.getOptDouble(11);
    e.colMg = st.getOptDouble(12);
    e.colCaO = st.getOptDouble(13);
    e.purchased = st.getOptInt64(14).value_or(0) == 1;
    e.handAdded = st.getOptInt64(15).value_or(0) == 1;
    e.colInv = st.getOptDouble(16);
    e.colP = st.getOptDouble(17);
    e.saldo = st.getOptDouble(18);
    e.procSaldo = st.getOptDouble(19);
    const std::optional<double> contents[] = {e.colP2O5, e.colK2O, e.colMg, e.colCaO};
    for (std::size_t i = 0; i < 4; ++i)
        e.contentUnknown[i] = st.getOptInt64(20 + static_cast<int>(i)).value_or(0) == 1 &&
                              contents[i].value_or(0.0) == 0.0;
    return e;
}

} // namespace

std::vector<NaturalEntry> loadNaturalList(store::Database& db, app::FarmYear farmYear)
{
    auto st = db.prepare(std::string(kSelect) +
                         "WHERE id_info = ?1 AND id_year = ?2 "
                         "ORDER BY id_year, id_info, id_natural_fert, id_1");
    st.bindAll(farmYear.clientId, farmYear.yearId);
    std::vector<NaturalEntry> out;
    while (st.step())
        out.push_back(readEntry(st));
    return out;
}

std::optional<NaturalEntry> findNaturalEntry(store::Database& db, app::FarmYear farmYear,
                                             std::int64_t rowKey)
{
    auto st = db.prepare(std::string(kSelect) + "WHERE id_info = ?1 AND id_year = ?2 AND id_1 = ?3");
    st.bindAll(farmYear.clientId, farmYear.yearId, rowKey);
    if (!st.step())
        return std::nullopt;
    return readEntry(st);
}

std::optional<NaturalEntry> findNaturalEntryById(store::Database& db, app::FarmYear farmYear,
                                                 std::int64_t id)
{
    auto st = db.prepare(std::string(kSelect) +
                         "WHERE id_info = ?1 AND id_year = ?2 AND id = ?3 ORDER BY id_1 LIMIT 1");
    st.bindAll(farmYear.clientId, farmYear.yearId, id);
    if (!st.step())
        return std::nullopt;
    return readEntry(st);
}

NaturalRowStyle naturalRowStyle(const NaturalEntry& entry)
{
    NaturalRowStyle style;
    if (entry.saldo) {
        if (entry.purchased && *entry.saldo >= 0)
            style.background = kPurchasedBackground;
        else if (*entry.saldo == 0)
            style.background = kUsedUpBackground;
        style.saldoWarning = *entry.saldo < 0;
    }
    const double proc = entry.procSaldo.value_or(0.0);
    style.procSaldoColour = app::balanceInGoodBand(proc) ? kGoodColour : kWarningColour;
    return style;
}

} // namespace zentrix::herd
