#include "plan/recalc_all.h"

#include "herd/herd_store.h"

namespace zentrix::plan {

std::vector<ClientRecalc> recalcAllClients(store::Database& db, const AllClientsProgress& progress)
{
    std::vector<ClientRecalc> clients;
    std::vector<app::FarmYear> years;
    {
        auto st = db.prepare("SELECT i.id, coalesce(i.name_firm, ''), i.id_year FROM t_info i "
                             "JOIN t_year y ON y.id = i.id_year ORDER BY i.id");
        while (st.step()) {
            ClientRecalc c;
            c.clientId = st.getInt64(0);
            c.name = st.getText(1);
            clients.push_back(std::move(c));
            years.push_back(app::FarmYear{st.getInt64(0), st.getInt64(2)});
        }
    }
    const int total = static_cast<int>(clients.size());
    for (int i = 0; i < total; ++i) {
        if (progress)
            progress(i, total, clients[i].name);
        const auto herd = herd::recalculateHerd(db, years[i]);
        clients[i].herdRows = herd.rows;
        clients[i].herdRowsMissing = herd.missing.rows;
        clients[i].report = recalcRegister(db, years[i]);
    }
    if (progress)
        progress(total, total, {});
    return clients;
}

} // namespace zentrix::plan
