// The farm's natural fertilizers on the command line: generation from the herd, the list with its
// balances, deletion of an entry.
//
// Questions: `generate` is the generation command answered Yes (the invocation is the answer);
// its offer to recalculate the register (when the plan has parcels) is answered Yes by --yes. `natural-delete` asks
// "Czy na pewno chcesz usunąć informacje?"; only --yes answers Yes, without it nothing is deleted
// and the command ends with status 1.

#include "Cli.h"
#include "cli_util.h"

#include "herd/natural_command.h"
#include "herd/natural_list.h"
#include "plan/recalculation.h"

#include <iostream>
#include <optional>
#include <string>

namespace zentrix::cli {

namespace {

void printList(std::ostream& out, const std::vector<herd::NaturalEntry>& list)
{
    out << "id\tNawozy naturalne\tZakupione\tIlość w t lub m3\tZawartość N kg w t lub m3\tAzot (kg)\t"
           "Jesień\tWiosna\tPoprzednio używany (t lub m3)\tSprzedaży (t lub m3)\t% wykorzystania\t"
           "Resztki nawozu (t lub m3)\n";
    // A "brak danych" entry makes its column's total "brak danych" too.
    std::optional<double> quantity = 0.0, nitrogen = 0.0;
    for (const auto& e : list) {
        out << e.id << '\t' << e.name << '\t' << (e.purchased ? 1 : 0) << '\t' << twoDecimals(e.colNatural) << '\t'
            << twoDecimals(e.colAzotTn) << '\t' << twoDecimals(e.colAzot) << '\t' << twoDecimals(e.j) << '\t'
            << twoDecimals(e.w) << '\t' << twoDecimals(e.colInv) << '\t' << twoDecimals(e.colP) << '\t'
            << twoDecimals(e.procSaldo) << '\t' << twoDecimals(e.saldo) << '\n';
        // A generated entry's empty figure waits for a coefficient; an entry of the farm's own
        // counts an empty one as 0.
        const bool generated = !e.purchased && !e.handAdded;
        const auto add = [generated](std::optional<double>& total, const std::optional<double>& v) {
            if (!v && generated)
                total.reset();
            else if (total)
                *total += v.value_or(0.0);
        };
        add(quantity, e.colNatural);
        add(nitrogen, e.colAzot);
    }
    const auto total = [](const std::optional<double>& v) { return v ? twoDecimals(*v) : std::string("brak danych"); };
    out << "Razem\t\t\t" << total(quantity) << "\t\t" << total(nitrogen) << '\n';
}

int generate(Context& ctx)
{
    auto db = ctx.openDatabase();
    const auto fy = farmYearOfClient(db, ctx.arg(0, "KLIENT"));
    const auto yes = [](std::string_view) { return true; };
    // The offer to recalculate the register is answered by --yes.
    const bool recalculate = answeredYes(ctx);
    const auto offer = [&](std::string_view question) {
        if (!recalculate)
            ctx.err << question << "Nie (potwierdzenie: --yes)\n";
        return recalculate;
    };
    plan::RecalcReport report;
    const auto outcome = herd::generateNaturalFertilizers(
        db, fy, yes, offer, [&](store::Database& d, app::FarmYear f) { report = plan::recalcRegister(d, f); });
    if (!report.complete())
        ctx.err << plan::recalcReportText(report, true);
    for (const auto& s : outcome.skipped)
        ctx.err << "Uwaga: wiersz obrotu stada " << s.herdRowId << " (rodzaj zwierząt "
                << (s.idTypeAnimal ? std::to_string(*s.idTypeAnimal) : std::string("brak"))
                << ") nie ma grupy zwierząt i został pominięty\n";
    printList(ctx.out, outcome.list);
    if (!outcome.withoutFigures.empty()) {
        // Stored as it could be; the entries the rows go into are "brak danych".
        ctx.err << herd::withoutFiguresText(outcome.withoutFigures) << '\n';
        return 1;
    }
    return 0;
}

int naturalList(Context& ctx)
{
    auto db = ctx.openDatabase();
    const auto fy = farmYearOfClient(db, ctx.arg(0, "KLIENT"));
    printList(ctx.out, herd::loadNaturalList(db, fy));
    return 0;
}

int naturalDelete(Context& ctx)
{
    auto db = ctx.openDatabase();
    const auto fy = farmYearOfClient(db, ctx.arg(0, "KLIENT"));
    const std::string idArg = ctx.arg(1, "ID");
    const auto entry = herd::findNaturalEntryById(db, fy, toInt(idArg, "ID"));
    if (!entry)
        throw CliError{"Nie ma nawozu o identyfikatorze " + idArg, 1};
    const bool confirmed = answeredYes(ctx);
    const auto outcome = herd::deleteNaturalEntry(db, fy, entry->rowKey, [&](std::string_view question) {
        if (!confirmed)
            ctx.err << question << " Nie (potwierdzenie: --yes)\n";
        return confirmed;
    });
    switch (outcome.result) {
    case herd::DeleteResult::Deleted:
        ctx.out << "Usunięto: " << entry->id << '\t' << entry->name << '\n';
        if (outcome.contractLines > 0)
            ctx.err << "Uwaga: pozycje umów odwołujące się do tego nawozu: " << outcome.contractLines << '\n';
        return 0;
    case herd::DeleteResult::Refused:
        throw CliError{std::string(herd::kDeleteRefused), 1};
    case herd::DeleteResult::Cancelled:
        return 1;
    case herd::DeleteResult::NotFound:
        break;
    }
    throw CliError{"Nie ma nawozu o identyfikatorze " + idArg, 1};
}

const Registration reg_generate(
    "generate",
    "generate KLIENT [--yes]       generuje nawozy naturalne gospodarstwa z obrotu stada (odpowiedź Tak; "
    "--yes przelicza też rejestr nawożenia)",
    generate, {kYesFlag}, "generate 1 --yes");
const Registration reg_natural_list(
    "natural-list", "natural-list KLIENT           nawozy naturalne gospodarstwa z saldem", naturalList);
const Registration reg_natural_delete(
    "natural-delete",
    "natural-delete KLIENT ID [--yes]  usuwa nawóz naturalny (ID jak w natural-list; --yes potwierdza)",
    naturalDelete, {kYesFlag}, "natural-delete 1 912345 --yes");

} // namespace

} // namespace zentrix::cli
