#include "Cli.h"
#include "cli_util.h"
#include "password_input.h"

#include "app/log.h"
#include "store/backup.h"

#include <ctime>
#include <filesystem>

namespace zentrix::cli {

namespace {

namespace fs = std::filesystem;

// A copy of the database in use: to PLIK, or to the database's kopie/ folder under the name of
// the moment.
int backup(Context& ctx)
{
    const auto args = ctx.positional();
    if (args.size() > 1)
        throw CliError{"Za dużo argumentów: backup [PLIK]", 64};
    auto db = ctx.openDatabase();
    fs::path target;
    // A file named by the user is replaced (through a link, the file it leads to); a copy of the
    // program's own in kopie/ never replaces another.
    auto existing = util::AtomicFile::Existing::Replace;
    if (!args.empty()) {
        target = args[0];
    } else {
        existing = util::AtomicFile::Existing::KeepAndNumber;
        const auto now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        target = ctx.locations().dailyCopiesFolder() /
                 store::copyFileName({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday}, local.tm_hour,
                                     local.tm_min, local.tm_sec);
    }
    try {
        // Under the database's own key: a copy of a database with a password has the same one.
        target = store::copyDatabase(db, db.key(), target, existing);
    } catch (const store::CopyError& e) {
        throw CliError{e.what(), 1};
    }
    ctx.out << target.string() << '\n';
    return 0;
}

// Replaces the database in use by a copy; the database as it was goes to kopie/ first.
int restore(Context& ctx)
{
    const fs::path source = ctx.arg(0, "PLIK");
    if (!answeredYes(ctx))
        throw CliError{"Przywrócenie zastępuje całą bazę danych zawartością kopii. Potwierdź je opcją --yes; "
                       "niczego nie zmieniono.",
                       1};
    auto db = ctx.openDatabase();
    const auto where = ctx.locations();
    app::FileLog log(where.logFile());
    try {
        // A copy of another password: from ZENTRIX_BACKUP_PASSWORD or typed on the terminal.
        const auto r = store::restoreDatabase(
            db, ctx.databaseKey(), source, where.dailyCopiesFolder(), log,
            passwordSource(ctx.err, kBackupPasswordVariable, "Hasło kopii " + source.string() + ": "));
        ctx.out << "Przywrócono bazę danych z pliku " << source.string() << " (wersja " << r.version
                << "). Poprzednia baza: " << r.setAside.string() << '\n';
    } catch (const store::CopyError& e) {
        throw CliError{e.what(), 1};
    }
    return 0;
}

const Registration regBackup("backup",
                             "backup [PLIK]                zapisuje zaszyfrowaną kopię bazy danych do pliku PLIK "
                             "(bez niego do folderu kopie/ obok bazy)",
                             backup, {}, "backup kopia-2025.db");
const Registration regRestore("restore",
                              "restore PLIK --yes           przywraca bazę danych z kopii PLIK (obecna baza trafia "
                              "najpierw do folderu kopie/)",
                              restore, {kYesFlag}, "restore kopia-2025.db --yes");

} // namespace

} // namespace zentrix::cli
