#include "Cli.h"

#include "app/log.h"
#include "app/settings.h"
#include "store/create.h"
#include "store/table_counts.h"
#include "store/upgrade.h"

#include <algorithm>
#include <filesystem>
#include <iostream>

namespace zentrix::cli {

namespace {

// The version, then the file in use.
int version(Context& ctx)
{
    auto db = ctx.openDatabase();
    ctx.out << store::readVersion(db) << '\n';
    ctx.out << "Baza danych: " << std::filesystem::absolute(db.path()).string() << '\n';
    return 0;
}

int upgrade(Context& ctx)
{
    // Opening the database runs the ladder, as at every start. A ladder that stopped short (a
    // step whose version update failed, an unknown version) is a failure naming where it stopped.
    auto db = ctx.openDatabase();
    const std::string reached = store::readVersion(db);
    if (reached != store::kCurrentVersion && db.readOnly())
        throw CliError{"Baza danych w wersji \"" + reached + "\" nie została zaktualizowana: jest tylko do odczytu.", 1};
    if (reached != store::kCurrentVersion)
        throw CliError{store::versionNotReachedMessage(reached), 1};
    ctx.out << reached << '\n';
    return 0;
}

int createDb(Context& ctx)
{
    const std::filesystem::path path = ctx.arg(0, "PLIK");
    const std::string target = ctx.option("--up-to").value_or(store::kCurrentVersion);
    const auto& known = store::knownVersions();
    if (!target.empty() && std::find(known.begin(), known.end(), target) == known.end())
        throw CliError{"Nieznana wersja bazy danych: " + target, 64};
    if (std::filesystem::exists(path))
        throw CliError{"Plik już istnieje: " + path.string(), 1};

    const auto settings = app::databaseSettings(app::programDir(), path);
    auto db = store::Database::open(path, settings.key, store::Database::Mode::Create);
    try {
        store::createBaseDatabase(db);
        app::FileLog log(path.parent_path() / "log.txt");
        store::UpgradeOptions options;
        options.backup = false;
        options.stopAt = target;
        options.showMessage = [&](const std::string& m) { ctx.err << m << '\n'; };
        store::updateDataDb(db, log, options);
    } catch (...) {
        std::error_code ec;
        std::filesystem::remove(path, ec);
        throw;
    }
    const std::string reached = store::readVersion(db);
    if (reached != target) {
        std::error_code ec;
        std::filesystem::remove(path, ec);
        throw CliError{store::versionNotReachedMessage(reached, target), 1};
    }
    ctx.out << reached << '\n';
    return 0;
}

int tables(Context& ctx)
{
    auto db = ctx.openDatabase();
    for (const auto& t : store::tableRowCounts(db))
        ctx.out << t.name << '\t' << t.rows << '\n';
    return 0;
}

} // namespace

namespace {
const Registration reg_version("version", "version                      wersja bazy danych i plik bazy w użyciu", version);
const Registration reg_upgrade("upgrade", "upgrade                      aktualizuje bazę danych do bieżącej wersji", upgrade);
const Registration reg_create_db("create-db", "create-db PLIK [--up-to WERSJA]  tworzy nową bazę danych", createDb, {}, "create-db nowa.db");
const Registration reg_tables("tables", "tables                       tabele i liczba wierszy", tables);
} // namespace

} // namespace zentrix::cli
