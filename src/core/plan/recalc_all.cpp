#include "plan/recalc_all.h"

#include "herd/herd_store.h"
#include "herd/storage_sizing.h"
#include "plan/balances.h"
#include "plan/parcels.h"

namespace zentrix::plan {

namespace {

bool hasGeneratedList(store::Database& db, app::FarmYear fy)
{
    return db.scalar<std::int64_t>(
                 "SELECT EXISTS (SELECT 1 FROM t_obrot_stada WHERE id_info = ?1 AND id_year = ?2) OR "
                 "EXISTS (SELECT 1 FROM t_list_natural WHERE id_info = ?1 AND id_year = ?2 "
                 "AND chk_zakup = 0 AND chk_add = 0)",
                 fy.clientId, fy.yearId)
               .value_or(0) != 0;
}

std::vector<std::int64_t> naturalIds(store::Database& db, app::FarmYear fy)
{
    std::vector<std::int64_t> ids;
    auto st = db.prepare("SELECT DISTINCT id FROM t_list_natural WHERE id_info = ?1 AND id_year = ?2 ORDER BY id");
    st.bindAll(fy.clientId, fy.yearId);
    while (st.step())
        ids.push_back(st.getInt64(0));
    return ids;
}

} // namespace

FarmYearRecalc recalcFarmYear(store::Database& db, app::FarmYear farmYear, const std::optional<SetStamp>& stamp,
                              SetStampCache* cache)
{
    store::Savepoint unit(db, "recalc_farm_year");
    FarmYearRecalc out;
    out.farmYear = farmYear;

    const auto herd = herd::recalculateHerd(db, farmYear);
    out.herdRows = herd.rows;
    out.herdRowsMissing = herd.missing.rows;

    if (hasGeneratedList(db, farmYear)) {
        out.withoutFigures = herd::createListNaturalClient(db, farmYear).withoutFigures;
        out.naturalListGenerated = true;
        for (const auto id : naturalIds(db, farmYear))
            updateHElNn(db, farmYear, id);
    }

    out.report = recalcRegister(db, farmYear);
    recalcAllBalances(db, farmYear);

    const auto storage = herd::StorageSizing::load(db, farmYear);
    if (storage.stored() && herd::storageHeightValid(storage.answers()[herd::StorageField::W])) {
        const auto results = herd::recalcPlita(db, farmYear, herd::storageInputs(storage.answers()));
        out.storageSized = true;
        for (const auto& v : results.values)
            out.storageResultsMissing += v ? 0 : 1;
    }

    markComputed(db, farmYear, stamp ? *stamp : cache ? cache->current(db) : currentSetStamp(db));
    unit.commit();
    return out;
}

std::vector<ClientRecalc> recalcAllClients(store::Database& db, const AllClientsProgress& progress)
{
    std::vector<ClientRecalc> clients;
    std::vector<app::FarmYear> years;
    {
        auto st = db.prepare("SELECT i.id, coalesce(i.name_firm, ''), i.id_year, coalesce(y.year, '') FROM t_info i "
                             "JOIN t_year y ON y.id = i.id_year ORDER BY i.id");
        while (st.step()) {
            ClientRecalc c;
            c.clientId = st.getInt64(0);
            c.name = st.getText(1);
            c.year = st.getText(3);
            clients.push_back(std::move(c));
            years.push_back(app::FarmYear{st.getInt64(0), st.getInt64(2)});
        }
    }
    const int total = static_cast<int>(clients.size());
    SetStampCache cache;
    for (int i = 0; i < total; ++i) {
        if (progress)
            progress(i, total, clients[i].name);
        try {
            // The set is read inside the client's own unit, so a set stored by another process
            // between two clients is the one the next client is computed and stamped with.
            clients[i].result = recalcFarmYear(db, years[i], std::nullopt, &cache);
        } catch (const std::exception& e) {
            clients[i].failure = e.what();
            if (clients[i].failure.empty())
                clients[i].failure = "nieznany błąd";
        }
    }
    if (progress)
        progress(total, total, {});
    return clients;
}

std::string incompleteText(const FarmYearRecalc& r)
{
    return "wiersze obrotu stada bez współczynników: " + std::to_string(r.herdRowsMissing) +
           ", nawozy naturalne z wierszy bez danych: " + std::to_string(r.withoutFigures.size()) +
           ", wartości działek bez danych: " + std::to_string(r.report.uncomputed.size()) +
           ", wyniki przechowywania bez danych: " + std::to_string(r.storageResultsMissing);
}

std::string recalcAllText(const std::vector<ClientRecalc>& clients)
{
    int done = 0, herdRows = 0, parcels = 0, incomplete = 0;
    for (const auto& c : clients) {
        if (c.failed())
            continue;
        ++done;
        herdRows += c.result.herdRows;
        parcels += c.result.report.parcels;
        incomplete += c.result.incomplete() ? 1 : 0;
    }
    std::string text = "Przeliczono klientów: " + std::to_string(done) + " z " + std::to_string(clients.size()) +
                       ", wierszy obrotu stada: " + std::to_string(herdRows) + ", działek: " + std::to_string(parcels) +
                       "\n" +
                       "Przeliczono bieżący rok każdego klienta; inne lata z danymi pozostają oznaczone jako "
                       "nieaktualne do ich przeliczenia.\n";
    const auto who = [](const ClientRecalc& c) {
        return "klient " + std::to_string(c.clientId) + " (" + c.name + "), rok " + c.year;
    };
    for (const auto& c : clients)
        if (c.failed())
            text += "Nie przeliczono: " + who(c) + ": " + c.failure + "\n";
    for (const auto& c : clients)
        if (!c.failed() && c.result.incomplete())
            text += who(c) + ": " + incompleteText(c.result) + "\n";
    text += "Klienci z wartościami \"brak danych\": " + std::to_string(incomplete) + "\n";
    return text;
}

} // namespace zentrix::plan
