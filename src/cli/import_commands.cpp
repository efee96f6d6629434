// The herd import from the animal register's file, from the command line: the same reading,
// classes, summary, moves and import as the window "Ładowanie z CSV (obrót stada)".
//
// import-herd KLIENT PLIK [--period lipca|marca] [--move KLASA ...] [--dry-run] [--yes]
// - the file's bad lines (each by its number) or another keeper's number: on stderr, exit 1,
//   nothing changed;
// - --dry-run prints the class summary (the preview grid as tab-separated text) and changes
//   nothing;
// - otherwise the summary is imported; a farm-year that already has herd rows needs --yes (the
//   window's replace question).

#include "Cli.h"
#include "cli_util.h"

#include "app/clients.h"
#include "herd/herd_import.h"
#include "herd/herd_messages.h"
#include "herd/herd_store.h"

#include <sstream>
#include <string>
#include <vector>

namespace zentrix::cli {

namespace {

constexpr const char* kDryRunFlag = "--dry-run";

int periodStart(const Context& ctx, store::Database& db, std::int64_t clientId)
{
    if (const auto p = ctx.option("--period")) {
        if (*p == "lipca")
            return 0;
        if (*p == "marca")
            return 1;
        throw CliError{"--period przyjmuje lipca albo marca, otrzymano: " + *p, 64};
    }
    const auto client = app::loadClient(db, clientId);
    return client ? client->pOs : 0;
}

// Every class named by --move (the option may repeat, and take several classes joined by commas).
std::vector<int> movedClasses(const Context& ctx)
{
    std::vector<int> out;
    for (std::size_t i = 0; i < ctx.args.size(); ++i) {
        if (ctx.args[i] != "--move")
            continue;
        if (i + 1 >= ctx.args.size())
            throw CliError{"Brak wartości opcji --move", 64};
        std::stringstream list(ctx.args[i + 1]);
        std::string item;
        while (std::getline(list, item, ','))
            out.push_back(static_cast<int>(toInt(item, "KLASA")));
    }
    return out;
}

std::string cell(const herd::ClassSummaryRow& r, const herd::SummaryColumnInfo& c)
{
    if (c.column == herd::SummaryColumn::Group)
        return r.group;
    if (c.column == herd::SummaryColumn::Name)
        return r.name;
    const auto v = herd::summaryValue(r, c.column);
    if (!v)
        return std::string(herd::kMissingValueText);
    return c.real ? twoDecimals(*v) : std::to_string(static_cast<long long>(*v));
}

void printSummary(std::ostream& out, const std::vector<herd::ClassSummaryRow>& rows)
{
    const auto& columns = herd::summaryColumns();
    for (std::size_t i = 0; i < columns.size(); ++i)
        out << (i ? "\t" : "") << columns[i].caption;
    out << '\n';
    std::string lastGroup;
    for (const auto& r : rows) {
        for (std::size_t i = 0; i < columns.size(); ++i) {
            std::string text = cell(r, columns[i]);
            // The group's name once per group, as in the grid.
            if (columns[i].column == herd::SummaryColumn::Group)
                text = r.group == lastGroup ? std::string() : r.group;
            out << (i ? "\t" : "") << text;
        }
        lastGroup = r.group;
        out << '\n';
    }
    for (std::size_t i = 0; i < columns.size(); ++i) {
        std::string text;
        if (i == 0)
            text = "Razem";
        else if (columns[i].total) {
            const auto t = herd::summaryTotal(rows, columns[i].column);
            text = !t ? std::string(herd::kMissingValueText)
                      : columns[i].real ? twoDecimals(*t) : std::to_string(static_cast<long long>(*t));
        }
        out << (i ? "\t" : "") << text;
    }
    out << '\n';
}

int importHerdCommand(Context& ctx)
{
    const auto clientId = toInt(ctx.arg(0, "KLIENT"), "KLIENT");
    const std::string file = ctx.arg(1, "PLIK");
    const auto moves = movedClasses(ctx);
    auto db = ctx.openDatabase();
    try {
        const auto farmYear = herd::currentFarmYear(db, clientId);
        const int pOs = periodStart(ctx, db, clientId);
        // Everything below is one unit: a refusal or a dry run leaves the database as it was.
        store::Savepoint all(db, "import_herd");
        const auto loaded = herd::loadHerdFile(db, farmYear, file, pOs);
        for (const auto& note : loaded.leftOut)
            ctx.err << note.text << '\n';
        ctx.out << herd::kFarmNumberLabel << ' ' << loaded.keeper << '\n';
        if (loaded.otherFarm)
            throw CliError{std::string(herd::kOtherFarmText), 1};
        for (const int cls : moves) {
            if (!herd::twinClass(cls))
                throw CliError{"Klasy " + std::to_string(cls) + " nie można przenieść między bydłem mlecznym a "
                               "mięsnym.", 1};
            herd::moveClass(db, farmYear, cls);
        }
        ctx.out << herd::importPeriodText(herd::importPeriod(db, farmYear, pOs)) << '\n';
        printSummary(ctx.out, herd::classSummary(db, farmYear, pOs));
        if (ctx.flag(kDryRunFlag))
            return 0;
        const auto result = herd::importHerd(db, farmYear, pOs, answeredYes(ctx));
        if (result.outcome == herd::ImportOutcome::NeedsConfirmation)
            throw CliError{herd::replaceHerdQuestion(result.replacedRows) +
                               "\nBez potwierdzenia (--yes) niczego nie zmieniono.",
                           1};
        all.commit();
        ctx.out << "Zaimportowano wiersze obrotu stada: " << result.rows << '\n';
        return 0;
    } catch (const herd::HerdImportError& e) {
        throw CliError{e.what(), 1};
    } catch (const herd::HerdError& e) {
        throw CliError{e.commandLineMessage(), 1};
    }
}

const Registration reg_import_herd(
    "import-herd",
    "import-herd KLIENT PLIK [--period lipca|marca] [--move KLASA ...] [--dry-run] [--yes]  ładuje obrót stada "
    "bydła z pliku CSV rejestru zwierząt",
    importHerdCommand, {kDryRunFlag, kYesFlag}, "import-herd 1 zwierzeta.csv --yes");

} // namespace

} // namespace zentrix::cli
