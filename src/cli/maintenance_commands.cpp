// The territorial-unit update from the command line: the same staging and merge as the window
// "Aktualizacja danych TERYT"; the log lines are printed as they are written.
//
// teryt-update PLIK [--yes] [--older]
// - bad lines of the file (each by its number): on stderr, exit 1, nothing staged;
// - a file older (by STAN_NA) than the list last applied is refused, also with --yes, unless
//   --older is given;
// - without --yes the question is printed and nothing is merged (exit 1);
// - a merge that broke off is rolled back: its log ends with the reason, exit 1.

#include "Cli.h"
#include "cli_util.h"

#include "maintenance/teryt_update.h"

#include <string>

namespace zentrix::cli {

namespace {

int terytUpdate(Context& ctx)
{
    const std::string file = ctx.arg(0, "PLIK");
    auto db = ctx.openDatabase();
    try {
        maintenance::stageTercFile(db, file);
    } catch (const maintenance::TercFileError& e) {
        throw CliError{e.what(), 1};
    }
    maintenance::MergeOptions options;
    options.allowOlder = ctx.flag("--older");
    if (!options.allowOlder) {
        try {
            maintenance::checkTercDate(db);
        } catch (const maintenance::TercOlderError& e) {
            throw CliError{std::string(e.what()) + "\nAby go mimo to wczytać, użyj --older. Niczego nie zmieniono.", 1};
        }
    }
    if (!answeredYes(ctx))
        throw CliError{std::string(maintenance::kUpdatePlaceQuestion) +
                           "\nBez potwierdzenia (--yes) niczego nie zmieniono.",
                       1};
    maintenance::MergeHooks hooks;
    hooks.log = [&](const std::string& line) { ctx.out << line << '\n'; };
    const auto result = maintenance::mergeTerc(db, hooks, options);
    return result.failed ? 1 : 0;
}

const Registration reg_teryt_update("teryt-update",
                                    "teryt-update PLIK [--yes] [--older]     aktualizuje województwa, powiaty i gminy z pliku "
                                    "TERC (TERYT)",
                                    terytUpdate, {kYesFlag, "--older"}, "teryt-update TERC.csv --yes");

} // namespace

} // namespace zentrix::cli
