// The plan's imports from the command line: the same reading, staging and storing as the windows
// "Ładowanie z CSV" and "Ładowanie z CSV_Praktyka".
//
// import-parcels KLIENT PLIK [--crop "NAZWA=ID" ...] [--yes]
// - another farm's file or the file's bad lines (each by its number): on stderr, exit 1, nothing
//   changed;
// - lists each crop name of the file with the crop of the list it becomes; a name that matches no
//   crop is named for the adviser, who picks its crop with --crop (ID 0: no crop);
// - a farm-year that already has parcels needs --yes (the window's replace question); then its
//   parcels and their applications are replaced and the balances recalculated;
// - prints the number of parcels created.
//
// import-practice KLIENT PLIK --kind plynne|stale --fert ID --dose X [--rows N,N,...] [--yes]
// - lists the rows of the kind (N is the row's line in the file), gives the chosen rows (all of
//   the kind by default) the fertilizer and the dose, then stores them as the window does and
//   prints the stored and skipped counts;
// - without --yes the same counts are printed and nothing is stored.

#include "Cli.h"
#include "cli_util.h"

#include "plan/plan_import.h"
#include "plan/parcels.h"
#include "util/text.h"

#include <sstream>
#include <string>
#include <vector>

namespace zentrix::cli {

namespace {

// The --crop options: "NAZWA=ID", the file's crop name and the id of the crop it becomes.
plan::CropPicks cropPicks(const Context& ctx)
{
    plan::CropPicks picks;
    for (std::size_t i = 0; i < ctx.args.size(); ++i) {
        if (ctx.args[i] != "--crop")
            continue;
        if (i + 1 >= ctx.args.size())
            throw CliError{"Brak wartości opcji --crop (NAZWA=ID)", 64};
        const std::string& value = ctx.args[i + 1];
        const auto eq = value.rfind('=');
        if (eq == std::string::npos || eq == 0)
            throw CliError{"--crop przyjmuje NAZWA=ID (nazwa uprawy z pliku i numer uprawy z listy), otrzymano: " +
                               value,
                           64};
        picks[util::trimmedCopy(value.substr(0, eq))] = toInt(value.substr(eq + 1), "ID");
    }
    return picks;
}

int importParcelsCommand(Context& ctx)
{
    const std::string clientArg = ctx.arg(0, "KLIENT");
    const std::string file = ctx.arg(1, "PLIK");
    const auto picks = cropPicks(ctx);
    auto db = ctx.openDatabase();
    const auto farmYear = farmYearOfClient(db, clientArg);
    try {
        // One unit: a refusal leaves the staging table as it was too.
        store::Savepoint all(db, "import_parcels_command");
        const auto staged = plan::stageParcelFile(db, farmYear, file);
        ctx.out << plan::kImportFarmNumberLabel << ' ' << staged.farmNumber << '\n';
        const auto crops = plan::parcelChoices(db, farmYear, plan::ParcelLookup::Culture);
        auto cropName = [&](std::int64_t id) {
            for (const auto& c : crops)
                if (c.id == id)
                    return c.text;
            return std::string();
        };
        for (const auto& c : plan::stagedCrops(db)) {
            const auto picked = picks.find(c.fileCrop);
            const auto crop = picked != picks.end() ? std::optional<std::int64_t>(picked->second) : c.crop;
            ctx.out << "Uprawa z pliku \"" << c.fileCrop << "\" (działek: " << c.parcels << "): ";
            if (crop && *crop != 0)
                ctx.out << cropName(*crop) << " (" << *crop << ")\n";
            else
                ctx.out << "nie rozpoznano; wybierz uprawę z listy opcją --crop \"" << c.fileCrop << "=ID\"\n";
        }
        const auto result = plan::createParcelsFromStaging(db, farmYear, answeredYes(ctx), {}, picks);
        switch (result.outcome) {
        case plan::ParcelImportOutcome::NeedsConfirmation:
            throw CliError{std::string(plan::kReplaceParcelsQuestion) +
                               "\nBez potwierdzenia (--yes) niczego nie zmieniono.",
                           1};
        case plan::ParcelImportOutcome::NothingStaged:
            throw CliError{"Plik nie zawiera żadnej działki; niczego nie zmieniono.", 1};
        case plan::ParcelImportOutcome::Created: break;
        }
        all.commit();
        if (result.replaced > 0)
            ctx.out << "Usunięto działek rolnych: " << result.replaced << '\n';
        ctx.out << "Utworzono działek rolnych: " << result.created << '\n';
        if (result.withoutCrop > 0)
            ctx.out << "Działek bez uprawy: " << result.withoutCrop << '\n';
        return 0;
    } catch (const plan::PlanImportError& e) {
        throw CliError{e.what(), 1};
    } catch (const plan::PlanError& e) {
        throw planError(e);
    }
}

plan::PracticeKind kindOption(const Context& ctx)
{
    const auto kind = ctx.option("--kind");
    if (!kind)
        throw CliError{"Brak opcji --kind (plynne albo stale)", 64};
    if (*kind == "plynne")
        return plan::PracticeKind::Liquid;
    if (*kind == "stale")
        return plan::PracticeKind::Solid;
    throw CliError{"--kind przyjmuje plynne albo stale, otrzymano: " + *kind, 64};
}

std::string requiredOption(const Context& ctx, const char* name)
{
    const auto value = ctx.option(name);
    if (!value)
        throw CliError{std::string("Brak opcji ") + name, 64};
    return *value;
}

std::vector<int> rowsOption(const Context& ctx, const plan::PracticeImport& practice)
{
    std::vector<int> out;
    if (const auto list = ctx.option("--rows")) {
        std::stringstream items(*list);
        std::string item;
        while (std::getline(items, item, ','))
            out.push_back(static_cast<int>(toInt(item, "WIERSZ")));
        return out;
    }
    for (const auto& r : practice.shownRows())
        out.push_back(r.id);
    return out;
}

void printRows(std::ostream& out, const std::vector<plan::PracticeRow>& rows)
{
    out << "Wiersz\tOzn. działki rolnej\tZasiew\tData zastosowania nawozu\tTermin naw.\tRodzaj nawozu\n";
    for (const auto& r : rows)
        out << r.id << '\t' << r.nDz << '\t' << r.cult << '\t' << r.date << '\t' << r.term << '\t' << r.typeNaw
            << '\n';
}

int importPracticeCommand(Context& ctx)
{
    const std::string clientArg = ctx.arg(0, "KLIENT");
    const std::string file = ctx.arg(1, "PLIK");
    const auto kind = kindOption(ctx);
    const auto fertilizer = toInt(requiredOption(ctx, "--fert"), "ID");
    const std::string dose = requiredOption(ctx, "--dose");
    auto db = ctx.openDatabase();
    const auto farmYear = farmYearOfClient(db, clientArg);
    try {
        plan::PracticeImport practice(db, farmYear);
        for (const auto& note : practice.load(file))
            ctx.err << note.text << '\n';
        practice.setKind(kind);
        ctx.out << plan::kImportFarmNumberLabel << ' ' << plan::practiceFileFarmNumber(file) << '\n';
        ctx.out << plan::practicePeriodText(db, farmYear) << '\n';
        printRows(ctx.out, practice.shownRows());
        practice.assign(rowsOption(ctx, practice), fertilizer, dose);

        // The window's question (above 170 kg N/ha, 100 % coverage, a balance below 0) before
        // the store; without --yes it refuses.
        const auto question = practice.storeQuestion();
        // Without --yes the store runs in a unit that is then undone: the counts are the real ones.
        store::Savepoint all(db, "import_practice_command");
        const auto result = practice.store();
        ctx.out << plan::practiceStoreSummary(result, answeredYes(ctx)) << '\n';
        if (!answeredYes(ctx)) {
            if (question)
                throw CliError{*question + "\nBez potwierdzenia (--yes) niczego nie zapisano.", 1};
            ctx.out << "Bez potwierdzenia (--yes) niczego nie zapisano.\n";
            return 0;
        }
        all.commit();
        if (const auto text = plan::recalcReportText(result.report, true); !text.empty())
            ctx.err << text;
        return 0;
    } catch (const plan::PlanImportError& e) {
        throw CliError{e.what(), 1};
    } catch (const plan::PlanError& e) {
        throw planError(e);
    } catch (const store::DatabaseError& e) {
        throw CliError{std::string(plan::kPracticeStoreFailedText) + "\nNiczego nie zapisano: " + e.what(), 1};
    }
}

const Registration reg_import_parcels(
    "import-parcels",
    "import-parcels KLIENT PLIK [--crop \"NAZWA=ID\" ...] [--yes]  tworzy działki rolne planu z pliku CSV działek "
    "ewidencyjnych, uprawy z pliku dopasowane do listy upraw (--crop: uprawa dla nazwy z pliku; --yes: zastępuje "
    "działki roku)",
    importParcelsCommand, {kYesFlag}, "import-parcels 1 123456789_dzialki.csv --yes");

const Registration reg_import_practice(
    "import-practice",
    "import-practice KLIENT PLIK --kind plynne|stale --fert ID --dose X [--rows N,N,...] [--yes]  zapisuje "
    "wiersze pliku praktyk (N: wiersz pliku) jako dawki nawozu naturalnego (bez --yes tylko pokazuje wynik; "
    "--yes: zapisuje, także ponad saldo, 170 kg N/ha lub 100 % pokrycia)",
    importPracticeCommand, {kYesFlag}, "import-practice 1 prak_2025_123456789.csv --kind plynne --fert 912345 --dose 20");

} // namespace

} // namespace zentrix::cli
