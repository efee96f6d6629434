// How current the farm-years' figures are, on the command line.
//
// `status [KLIENT]` lists each farm-year (of one client, or of every client) with the time its
// figures were computed, the coefficient set they were computed with and their state ("aktualne",
// or "nieaktualne" with the first change that made them so); it always ends with status 0.
// `recalc KLIENT` brings the client's current year up to date, as "Przelicz" on the window's bar
// does; status 1 when it fails (nothing is changed then).

#include "Cli.h"
#include "cli_util.h"

#include "plan/figures_state.h"
#include "plan/recalc_all.h"

#include <iostream>
#include <string>

namespace zentrix::cli {

namespace {

std::string setText(const plan::SetStamp& set)
{
    if (set.name.empty() && set.fingerprint.empty())
        return {};
    std::string out = set.name.empty() ? std::string("bez nazwy") : set.name;
    if (!set.vintage.empty())
        out += " (rocznik " + set.vintage + ")";
    out += ", zmienione przez doradcę: " + std::to_string(set.changed) + ", odcisk " + set.fingerprint;
    return out;
}

int status(Context& ctx)
{
    auto db = ctx.openDatabase();
    std::optional<std::int64_t> client;
    if (!ctx.positional().empty())
        client = farmYearOfClient(db, ctx.arg(0, "KLIENT")).clientId;
    ctx.out << "Klient\tNazwa\tRok\tObliczono\tZestaw współczynników\tStan\n";
    for (const auto& s : plan::figuresStates(db, client))
        ctx.out << s.farmYear.clientId << '\t' << s.clientName << '\t' << s.year << '\t'
                << s.computedAt.value_or("nie obliczono") << '\t' << setText(s.set) << '\t' << plan::stateText(s)
                << '\n';
    return 0;
}

int recalc(Context& ctx)
{
    auto db = ctx.openDatabase();
    const auto fy = farmYearOfClient(db, ctx.arg(0, "KLIENT"));
    const auto result = plan::recalcFarmYear(db, fy);
    if (!result.withoutFigures.empty())
        ctx.err << herd::withoutFiguresText(result.withoutFigures) << '\n';
    if (!result.report.complete())
        ctx.err << plan::recalcReportText(result.report, true);
    const auto state = plan::figuresState(db, fy);
    ctx.out << "Przeliczono: wierszy obrotu stada " << result.herdRows << ", działek " << result.report.parcels
            << (result.storageSized ? ", przechowywanie nawozów" : "") << '\n';
    if (state)
        ctx.out << plan::computedLine(*state) << '\n';
    return 0;
}

const Registration reg_status("status",
                              "status [KLIENT]               stan obliczeń każdego roku klienta (lub wszystkich "
                              "klientów): kiedy, według jakiego zestawu, czy aktualne",
                              status);
const Registration reg_recalc("recalc",
                              "recalc KLIENT                 przelicza wszystko w bieżącym roku klienta (obrót stada, "
                              "nawozy naturalne, działki, salda, przechowywanie)",
                              recalc);

} // namespace

} // namespace zentrix::cli
