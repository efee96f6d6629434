// Contracts that pass natural fertilizer to another holder, on the command line.
//
// `contract-add KLIENT --number NR --date dd.mm.yyyy [--seller-id TEXT] --buyer NAME
// [--buyer-address TEXT] [--buyer-id TEXT] [--settlement TEXT] --line FERT_ID[=ILOŚĆ] ...` writes
// a contract of the client's farm-year as the contract window would: each --line adds a line,
// chooses the fertilizer (FERT_ID as in natural-list; its whole saldo without a quantity) and
// sets the quantity; then the contract is saved and its id printed. A refused value (a fertilizer
// with nothing left, a quantity above what is left, a bad number or date) prints the message and
// stores nothing. `--line` may be repeated or followed by several lines.
// `contracts KLIENT` lists the farm-year's contracts; `contract-show ID` prints the header and the
// lines; `contract-delete ID --yes` deletes a contract with its lines ("Czy na pewno chcesz usunąć
// rekord z tabeli?" is answered Yes only by --yes).

#include "Cli.h"
#include "cli_util.h"

#include "contracts/contracts.h"
#include "herd/herd_rules.h"

#include <iostream>
#include <optional>
#include <string>

namespace zentrix::cli {

namespace {

CliError contractError(const contracts::ContractError& e)
{
    using Kind = contracts::ContractError::Kind;
    const bool input = e.kind() == Kind::NotANumber || e.kind() == Kind::NotADate || e.kind() == Kind::UnknownField;
    return CliError{std::string(e.what()) + (e.column().empty() ? "" : " [" + e.column() + "]"), input ? 64 : 1};
}

std::string number(const std::optional<double>& v)
{
    return v ? util::polishNumberText(*v) : std::string();
}

struct LineArg {
    std::int64_t fertilizer = 0;
    std::optional<std::string> quantity;
};

int contractAdd(Context& ctx)
{
    // Options with a value, and the lines after --line.
    static const char* kHeaderOptions[][2] = {
        {"--number", "nom_contract"},  {"--date", "data_contract"},        {"--seller-id", "ident_saller"},
        {"--buyer", "name_client"},    {"--buyer-address", "adr_client"}, {"--buyer-id", "ident_client"},
        {"--settlement", "way_sale"},
    };
    std::optional<std::string> client;
    std::vector<std::pair<std::string, std::string>> header;
    std::vector<LineArg> lines;
    for (std::size_t i = 0; i < ctx.args.size(); ++i) {
        const std::string& a = ctx.args[i];
        if (a == "--line") {
            std::size_t j = i + 1;
            for (; j < ctx.args.size() && ctx.args[j].rfind("--", 0) != 0; ++j) {
                const auto eq = ctx.args[j].find('=');
                LineArg line;
                line.fertilizer = toInt(ctx.args[j].substr(0, eq), "FERT_ID");
                if (eq != std::string::npos)
                    line.quantity = ctx.args[j].substr(eq + 1);
                lines.push_back(line);
            }
            if (j == i + 1)
                throw CliError{"Brak wartości opcji --line", 64};
            i = j - 1;
            continue;
        }
        if (a.rfind("--", 0) == 0) {
            const char* column = nullptr;
            for (const auto& o : kHeaderOptions)
                if (a == o[0])
                    column = o[1];
            if (!column)
                throw CliError{"Nieznana opcja " + a, 64};
            if (i + 1 >= ctx.args.size())
                throw CliError{"Brak wartości opcji " + a, 64};
            header.emplace_back(column, ctx.args[++i]);
            continue;
        }
        if (client)
            throw CliError{"Nieoczekiwany argument: " + a, 64};
        client = a;
    }
    if (!client)
        throw CliError{"Brak argumentu: KLIENT", 64};
    for (const char* required : {"--number", "--date", "--buyer"})
        if (!ctx.option(required))
            throw CliError{std::string("Brak opcji ") + required, 64};
    if (lines.empty())
        throw CliError{"Brak opcji --line", 64};

    auto db = ctx.openDatabase();
    const auto fy = farmYearOfClient(db, *client);
    try {
        // One contract is one unit: a refused line leaves nothing behind.
        store::Savepoint unit(db, "contract_add");
        auto session = contracts::ContractSession::create(db, fy);
        for (const auto& [column, value] : header)
            session.setText(column, value);
        for (const auto& l : lines) {
            const auto id = session.addLine();
            session.chooseFertilizer(id, l.fertilizer);
            if (l.quantity)
                session.setLineText(id, "col_naw", *l.quantity);
        }
        const auto id = session.save();
        unit.commit();
        ctx.out << id << '\n';
    } catch (const contracts::ContractError& e) {
        throw contractError(e);
    }
    return 0;
}

int contractList(Context& ctx)
{
    auto db = ctx.openDatabase();
    const auto fy = farmYearOfClient(db, ctx.arg(0, "KLIENT"));
    ctx.out << "id\tNr umowy\tData umowy\tImię i nazwisko nabywcy\tAdres nabywcy\n";
    for (const auto& c : contracts::listContracts(db, fy))
        ctx.out << c.id << '\t' << c.nomContract << '\t' << c.dataContract << '\t' << c.nameClient << '\t'
                << c.adrClient << '\n';
    return 0;
}

std::optional<contracts::ContractHeader> contractArg(store::Database& db, const Context& ctx)
{
    const auto id = toInt(ctx.arg(0, "ID"), "ID");
    auto header = contracts::loadContract(db, id);
    if (!header)
        throw CliError{"Nie ma umowy o numerze " + std::to_string(id) + ".", 1};
    return header;
}

int contractShow(Context& ctx)
{
    auto db = ctx.openDatabase();
    const auto header = contractArg(db, ctx);
    ctx.out << "id=" << header->id << '\n';
    for (const auto& f : contracts::headerFields())
        ctx.out << f.column << '=' << header->field(f.column) << '\t' << f.label << '\n';
    ctx.out << "id\tid_naw";
    for (const auto& f : contracts::lineFields())
        if (f.editable)
            ctx.out << '\t' << f.label;
    ctx.out << '\n';
    for (const auto& l : contracts::loadLines(db, header->farmYear, header->id))
        ctx.out << l.id << '\t' << (l.idNaw ? std::to_string(*l.idNaw) : std::string()) << '\t' << l.saleDataBeg
                << '\t' << l.saleDataEnd << '\t' << l.nawName << '\t' << number(l.colNaw) << '\t' << number(l.colN)
                << '\n';
    return 0;
}

int contractDelete(Context& ctx)
{
    auto db = ctx.openDatabase();
    const auto header = contractArg(db, ctx);
    if (!answeredYes(ctx)) {
        ctx.err << contracts::kDeleteQuestion << " Nie (potwierdzenie: --yes)\n";
        return 1;
    }
    try {
        contracts::deleteContract(db, header->farmYear, header->id);
    } catch (const contracts::ContractError& e) {
        throw contractError(e);
    }
    ctx.out << "Usunięto umowę " << header->id << '\n';
    return 0;
}

const Registration reg_contract_add(
    "contract-add",
    "contract-add KLIENT --number NR --date DATA [--seller-id TEKST] --buyer NAZWA [--buyer-address TEKST] "
    "[--buyer-id TEKST] [--settlement TEKST] --line ID_NAWOZU[=ILOŚĆ] ...  zapisuje umowę zbycia (DATA: dd.mm.rrrr; drukuje jej id)",
    contractAdd, {}, "contract-add 1 --number 1/2025 --date 15.03.2025 --buyer \"NOWAK ADAM\" --line 912345=10");
const Registration reg_contracts("contracts", "contracts KLIENT              umowy zbycia nawozów naturalnych",
                                 contractList);
const Registration reg_contract_show("contract-show", "contract-show ID              umowa z jej pozycjami",
                                     contractShow);
const Registration reg_contract_delete("contract-delete",
                                       "contract-delete ID [--yes]    usuwa umowę z pozycjami (--yes potwierdza)",
                                       contractDelete, {kYesFlag}, "contract-delete 1 --yes");

} // namespace

} // namespace zentrix::cli
