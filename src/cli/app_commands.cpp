#include "Cli.h"

#include "app/clients.h"
#include "app/ident.h"

#include <iostream>

namespace zentrix::cli {

namespace {

int checkIdent(Context& ctx)
{
    ctx.out << app::correctNumIdent(ctx.arg(0, "NUMER")) << '\n';
    return 0;
}

int clients(Context& ctx)
{
    auto db = ctx.openDatabase();
    app::ClientFilter filter = app::ClientFilter::visible();
    if (auto text = ctx.option("--search"))
        filter = app::ClientFilter::search(app::toUpperPolish(*text));
    else if (ctx.flag("--all"))
        filter = app::ClientFilter::all();
    for (const auto& c : app::listClients(db, filter))
        ctx.out << c.id << '\t' << c.code << '\t' << c.name << '\t' << (c.visible ? 1 : 0) << '\n';
    return 0;
}

std::int64_t required(const Context& ctx, const char* name)
{
    auto v = ctx.option(name);
    if (!v || v->empty())
        throw CliError{app::texts::kMissingFields, 1};
    return toInt(*v, name);
}

int clientAdd(Context& ctx)
{
    auto db = ctx.openDatabase();
    app::NewClient c;
    c.code = ctx.option("--ident").value_or("");
    c.name = ctx.option("--name").value_or("");
    if (c.code.empty() || c.name.empty())
        throw CliError{app::texts::kMissingFields, 1};
    const auto year = required(ctx, "--year");
    const auto yearId = app::yearIdOf(db, static_cast<int>(year));
    if (!yearId)
        throw CliError{"Nie ma roku gospodarczego " + std::to_string(year) + ".", 1};
    c.yearId = *yearId;
    c.woj = required(ctx, "--woj");
    c.pow = required(ctx, "--pow");
    c.place = required(ctx, "--gmina");
    c.pOs = static_cast<int>(toInt(ctx.option("--p-os").value_or("0"), "--p-os"));
    try {
        ctx.out << app::addClient(db, c) << '\n';
    } catch (const app::UserError& e) {
        throw CliError{e.what(), 1};
    }
    return 0;
}

std::int64_t existingClient(store::Database& db, const Context& ctx)
{
    const auto id = toInt(ctx.arg(0, "KLIENT"), "KLIENT");
    if (!app::loadClient(db, id))
        throw CliError{"Nie ma klienta o numerze " + std::to_string(id) + ".", 1};
    return id;
}

int clientHide(Context& ctx)
{
    auto db = ctx.openDatabase();
    app::hideClient(db, existingClient(db, ctx));
    return 0;
}

int clientRestore(Context& ctx)
{
    auto db = ctx.openDatabase();
    app::restoreClient(db, existingClient(db, ctx));
    return 0;
}

const Registration regCheckIdent("check-ident",
                                 "check-ident NUMER            sprawdza numer identyfikacyjny gospodarstwa (0, 1, 2)",
                                 checkIdent);
const Registration regClients("clients", "clients [--all] [--search TEKST]  lista klientów", clients, {"--all"});
const Registration regClientAdd(
    "client-add",
    "client-add --ident NUMER --name NAZWA --year ROK --woj KOD --pow KOD --gmina ID [--p-os 0|1]  dodaje klienta",
    clientAdd);
const Registration regClientHide("client-hide", "client-hide KLIENT           ukrywa klienta", clientHide);
const Registration regClientRestore("client-restore", "client-restore KLIENT        przywraca klienta",
                                    clientRestore);

} // namespace

} // namespace zentrix::cli
