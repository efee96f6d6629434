// The farm's natural fertilizers on the command line: generation from the herd, the list with its
// balances, deletion of an entry.
//
// Questions: `generate` is the generation command answered Yes (the invocation is the answer);
// the register recalculation is not offered while the program has none. `natural-delete` asks
// "Czy na pewno chcesz usunąć informacje?"; only --yes answers Yes, without it nothing is deleted
// and the command ends with status 1.

#include "Cli.h"

#include "herd/natural_command.h"
#include "herd/natural_list.h"

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

namespace zentrix::cli {

namespace {

app::FarmYear farmYearOfClient(store::Database& db, const std::string& clientArg)
{
    const long long client = toInt(clientArg, "KLIENT");
    const bool exists = db.scalar<std::int64_t>("SELECT EXISTS (SELECT 1 FROM t_info WHERE id = ?1)",
                                                static_cast<std::int64_t>(client))
                            .value_or(0) != 0;
    if (!exists)
        throw CliError{"Nie ma klienta o identyfikatorze " + clientArg, 1};
    const auto year = db.scalar<std::int64_t>("SELECT id_year FROM t_info WHERE id = ?1",
                                              static_cast<std::int64_t>(client));
    if (!year)
        throw CliError{"Klient " + clientArg + " nie ma wybranego roku", 1};
    return {client, *year};
}

std::string num(const std::optional<double>& v)
{
    if (!v)
        return "";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", *v);
    return buf;
}

void printList(std::ostream& out, const std::vector<herd::NaturalEntry>& list)
{
    out << "id\tNawozy naturalne\tZakupione\tIlość w t lub m3\tZawartość N kg w t lub m3\tAzot (kg)\t"
           "Jesień\tWiosna\tPoprzednio używany (t lub m3)\tSprzedaży (t lub m3)\t% wykorzystania\t"
           "Resztki nawozu (t lub m3)\n";
    double quantity = 0, nitrogen = 0;
    for (const auto& e : list) {
        out << e.id << '\t' << e.name << '\t' << (e.purchased ? 1 : 0) << '\t' << num(e.colNatural) << '\t'
            << num(e.colAzotTn) << '\t' << num(e.colAzot) << '\t' << num(e.j) << '\t' << num(e.w) << '\t'
            << num(e.colInv) << '\t' << num(e.colP) << '\t' << num(e.procSaldo) << '\t' << num(e.saldo)
            << '\n';
        quantity += e.colNatural.value_or(0);
        nitrogen += e.colAzot.value_or(0);
    }
    out << "Razem\t\t\t" << num(quantity) << "\t\t" << num(nitrogen) << '\n';
}

int generate(Context& ctx)
{
    auto db = ctx.openDatabase();
    const auto fy = farmYearOfClient(db, ctx.arg(0, "KLIENT"));
    const auto yes = [](std::string_view) { return true; };
    const auto outcome = herd::generateNaturalFertilizers(db, fy, yes, {});
    for (const auto& s : outcome.skipped)
        ctx.err << "Uwaga: wiersz obrotu stada " << s.herdRowId << " (rodzaj zwierząt "
                << (s.idTypeAnimal ? std::to_string(*s.idTypeAnimal) : std::string("brak"))
                << ") nie ma grupy zwierząt i został pominięty\n";
    printList(ctx.out, outcome.list);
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
    const bool confirmed = ctx.flag("--yes");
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
    "generate KLIENT               generuje nawozy naturalne gospodarstwa z obrotu stada (odpowiedź Tak)",
    generate);
const Registration reg_natural_list(
    "natural-list", "natural-list KLIENT           nawozy naturalne gospodarstwa z saldem", naturalList);
const Registration reg_natural_delete(
    "natural-delete",
    "natural-delete KLIENT ID [--yes]  usuwa nawóz naturalny (ID jak w natural-list; --yes potwierdza)",
    naturalDelete, {"--yes"});

} // namespace

} // namespace zentrix::cli
