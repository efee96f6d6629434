#include "Cli.h"
#include "cli_util.h"

#include "app/clients.h"
#include "app/ident.h"

#include <iostream>
#include <map>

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
    auto rows = app::listClients(db, filter);
    if (ctx.flag("--by-name"))
        app::sortByName(rows);
    for (const auto& c : rows)
        ctx.out << c.id << '\t' << c.code << '\t' << c.name << '\t' << (c.visible ? 1 : 0) << '\n';
    return 0;
}

// The option that gives each field of the client rule.
const std::map<std::string_view, const char*> kClientOptions = {
    {"code_firm", "--ident"}, {"name_firm", "--name"}, {"id_year", "--year"},
    {"id_woj", "--woj"},      {"id_pow", "--pow"},     {"id_place", "--gmina"},
};

std::int64_t optionalId(const Context& ctx, const char* name)
{
    const auto v = ctx.option(name);
    return v && !v->empty() ? toInt(*v, name) : 0;
}

int clientAdd(Context& ctx)
{
    auto db = ctx.openDatabase();
    app::NewClient c;
    c.code = ctx.option("--ident").value_or("");
    c.name = ctx.option("--name").value_or("");
    if (const auto year = optionalId(ctx, "--year")) {
        const auto yearId = app::yearIdOf(db, static_cast<int>(year));
        if (!yearId)
            throw CliError{"Nie ma roku gospodarczego " + std::to_string(year) + ".", 1};
        c.yearId = *yearId;
    }
    c.woj = optionalId(ctx, "--woj");
    c.pow = optionalId(ctx, "--pow");
    c.place = optionalId(ctx, "--gmina");
    c.pOs = static_cast<int>(toInt(ctx.option("--p-os").value_or("0"), "--p-os"));

    // The window's rule, with the options that give the missing fields.
    const auto missing = app::missingClientFields(c, true);
    if (auto message = app::missingFieldsMessage(missing)) {
        std::string options;
        for (const auto* f : missing)
            options += (options.empty() ? "" : ", ") + std::string(kClientOptions.at(f->column));
        throw CliError{*message + " (" + options + ")", 1};
    }
    const auto sameNumber = answeredYes(ctx) ? app::SameNumber::Accept : app::SameNumber::Refuse;
    try {
        ctx.out << app::addClient(db, c, sameNumber) << '\n';
    } catch (const app::DuplicateNumberError& e) {
        throw CliError{std::string(e.what()) + "\nBez potwierdzenia (--yes) niczego nie zmieniono.", 1};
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

// The address boxes' lists: voivodeships; the counties of WOJ; the communes of WOJ and POW.
int addressUnits(Context& ctx)
{
    const auto args = ctx.positional();
    if (args.size() > 2)
        throw CliError{"Za dużo argumentów: address-units [WOJ [POW]]", 64};
    auto db = ctx.openDatabase();
    std::vector<app::Choice> list;
    if (args.empty())
        list = app::voivodeships(db);
    else if (args.size() == 1)
        list = app::counties(db, toInt(args[0], "WOJ"));
    else
        list = app::communes(db, toInt(args[0], "WOJ"), toInt(args[1], "POW"));
    for (const auto& c : list)
        ctx.out << c.id << '\t' << c.text << '\n';
    return 0;
}

const Registration regCheckIdent("check-ident",
                                 "check-ident NUMER            sprawdza numer identyfikacyjny gospodarstwa (0, 1, 2)",
                                 checkIdent, {}, "check-ident 123456789");
const Registration regClients("clients", "clients [--all] [--search TEKST] [--by-name]  lista klientów", clients,
                              {"--all", "--by-name"});
const Registration regClientAdd("client-add",
                                "client-add --ident NUMER --name NAZWA --year ROK --woj KOD --pow KOD --gmina ID "
                                "[--p-os 0|1] [--yes]  dodaje klienta (--yes: także gdy numer już istnieje)",
                                clientAdd, {kYesFlag}, "client-add --ident 123456781 --name \"KOWALSKI JAN\" --year 2025 --woj 2 --pow 1 --gmina 1");
const Registration regClientHide("client-hide", "client-hide KLIENT           ukrywa klienta", clientHide);
const Registration regClientRestore("client-restore", "client-restore KLIENT        przywraca klienta",
                                    clientRestore);
const Registration regAddressUnits("address-units",
                                   "address-units [WOJ [POW]]    województwa, powiaty województwa WOJ albo gminy "
                                   "powiatu POW (kod i nazwa, w polskim porządku)",
                                   addressUnits);

} // namespace

} // namespace zentrix::cli
