// The coefficient set on the command line.
//
// `reference-export PLIK [--name NAZWA] [--vintage ROCZNIK]` writes every editable reference value
// with its source into one CSV file (under the set's name and vintage, or the ones given);
// `reference-import PLIK [--yes]` lists what the file changes (old → new) and, with --yes, stores
// it all or nothing; a broken file changes nothing and names its line. `recalc-all` brings every
// client's current year up to date (herd, natural fertilizers, parcels, balances, storage); a client
// that fails is named and the others go on; the status is 1 when any failed.

#include "Cli.h"
#include "cli_util.h"

#include "catalogues/coefficient_set.h"
#include "plan/recalc_all.h"

#include <algorithm>

#include <unistd.h>

#include <iostream>

namespace zentrix::cli {

namespace {

using catalogues::CoefficientSetError;

int referenceExport(Context& ctx)
{
    const std::filesystem::path file = ctx.arg(0, "PLIK");
    auto db = ctx.openDatabase();
    auto set = catalogues::exportSet(db);
    if (const auto name = ctx.option("--name"))
        set.name = *name;
    if (const auto vintage = ctx.option("--vintage"))
        set.vintage = *vintage;
    if (set.name.empty() || set.vintage.empty())
        throw CliError{"Baza danych nie zapisuje nazwy i rocznika zestawu współczynników: podaj --name i --vintage.", 64};
    try {
        catalogues::writeSetFile(file, set);
    } catch (const CoefficientSetError& e) {
        throw CliError{e.what(), 1};
    }
    ctx.out << "Zapisano wartości: " << set.values.size() << '\n';
    return 0;
}

int referenceImport(Context& ctx)
{
    const std::filesystem::path file = ctx.arg(0, "PLIK");
    auto db = ctx.openDatabase();
    catalogues::ImportPlan plan;
    try {
        plan = catalogues::planImport(db, catalogues::readSetFile(file));
    } catch (const CoefficientSetError& e) {
        throw CliError{std::string(e.what()) + " Nic nie zostało zmienione.", 1};
    }
    ctx.out << catalogues::changesText(plan);
    if (!answeredYes(ctx)) {
        ctx.out << "Nic nie zapisano (" << catalogues::kImportQuestion << " --yes wczytuje).\n";
        return 0;
    }
    catalogues::applyImport(db, plan);
    ctx.out << "Wczytano zestaw współczynników.\n";
    if (!plan.changes.empty())
        ctx.out << "Obrót stada i rejestr nawożenia liczą jeszcze ze starymi współczynnikami: "
                   "przelicz je poleceniem recalc-all.\n";
    return 0;
}

int recalcAll(Context& ctx)
{
    auto db = ctx.openDatabase();
    const bool tty = isatty(STDERR_FILENO);
    const auto clients = plan::recalcAllClients(db, [&](int done, int total, const std::string& name) {
        if (done < total)
            ctx.err << (tty ? "\r" : "") << "Przeliczanie klientów: " << done + 1 << " z " << total << " (" << name
                    << ")" << (tty ? "\033[K" : "\n") << std::flush;
        else if (tty && total > 0)
            ctx.err << '\n';
    });
    ctx.out << plan::recalcAllText(clients);
    const bool anyFailed = std::any_of(clients.begin(), clients.end(), [](const auto& c) { return c.failed(); });
    return anyFailed ? 1 : 0;
}

const Registration reg_reference_export(
    "reference-export",
    "reference-export PLIK [--name NAZWA] [--vintage ROCZNIK]  zapisuje współczynniki (zestaw) do pliku CSV",
    referenceExport, {}, "reference-export wspolczynniki.csv");
const Registration reg_reference_import(
    "reference-import", "reference-import PLIK [--yes]  wczytuje współczynniki z pliku CSV (bez --yes tylko pokazuje zmiany)",
    referenceImport, {kYesFlag}, "reference-import wspolczynniki.csv --yes");
const Registration reg_recalc_all("recalc-all",
                                  "recalc-all                    przelicza wszystko (obrót stada, nawozy naturalne, działki, "
                                  "salda, przechowywanie) w bieżącym roku każdego klienta",
                                  recalcAll);

} // namespace

} // namespace zentrix::cli
