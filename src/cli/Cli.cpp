#include "Cli.h"

#include "store/backup.h"
#include "password_input.h"
#include "terminal_stream.h"

#include "app/log.h"
#include "app/messages.h"
#include "app/settings.h"
#include "catalogues/coefficient_set.h"
#include "plan/figures_state.h"
#include "store/upgrade.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <iostream>

namespace zentrix::cli {


app::Locations Context::locations() const
{
    return app::currentLocations(dbPath);
}

std::string Context::databaseKey() const
{
    return app::databaseSettings(app::programDir(), dbPath).key;
}

store::Database Context::openDatabase()
{
    const auto where = locations();
    const auto settings = app::databaseSettings(app::programDir(), dbPath);
    try {
        // An installed program's first start makes the user's copy of the shipped database.
        app::seedUserDatabase(where);
    } catch (const std::exception& e) {
        throw CliError{e.what(), 2};
    }
    std::optional<store::Database> db;
    // A file that cannot be written is opened read-only, as it is: read commands work, writes
    // fail, and the reason goes to stderr.
    const auto readOnly = store::readOnlyReason(settings.path);
    try {
        // The program's key, then the adviser's own password when the file has one.
        db.emplace(store::openWithPassword(settings.path, settings.key,
                                           readOnly ? store::Database::Mode::ReadOnly
                                                    : store::Database::Mode::OpenExisting,
                                           passwordSource(err, kPasswordVariable, "Hasło bazy danych: ")));
        if (readOnly)
            err << store::readOnlyMessage(std::filesystem::absolute(settings.path), *readOnly, store::readVersion(*db))
                << '\n';
    } catch (const store::MissingDatabaseError& e) {
        throw CliError{app::missingDatabaseMessage(e.path()), 2};
    } catch (const store::PasswordError& e) {
        std::string why = e.what();
        if (why == store::kPasswordNeededText)
            why += std::string(" Podaj je w zmiennej ") + kPasswordVariable + " albo uruchom polecenie w terminalu.";
        throw CliError{app::openDatabaseFailedMessage(settings.path, why), 3};
    } catch (const store::DatabaseError& e) {
        throw CliError{app::openDatabaseFailedMessage(settings.path, e.what()), 3};
    }
    if (readOnly)
        return std::move(*db);
    store::removeAbandonedFiles(settings.path);
    // The upgrade, as at every start of the window. Whatever breaks it off (a group without
    // error handling, the copy before it, the reference rows it loads) ends the command.
    try {
        app::FileLog log(where.logFile());
        store::UpgradeOptions options;
        options.showMessage = [this](const std::string& m) { err << m << '\n'; };
        store::updateDataDb(*db, log, options);
    } catch (const std::exception& e) {
        std::string reached;
        try {
            reached = store::readVersion(*db);
        } catch (const std::exception&) {
        }
        throw CliError{store::upgradeFailedMessage(reached, e.what()), kUpgradeFailedStatus};
    }
    // The record of the coefficient set (a database from before it gets its empty tables).
    try {
        catalogues::ensureSetTables(*db);
        // The record of how current each farm-year's figures are, and its triggers.
        plan::ensureFiguresState(*db);
    } catch (const store::DatabaseError& e) {
        throw CliError{app::openDatabaseFailedMessage(settings.path, e.what()), 3};
    }
    return std::move(*db);
}

std::string Context::arg(std::size_t i, const char* what) const
{
    const auto pos = positional();
    if (i >= pos.size())
        throw CliError{std::string("Brak argumentu: ") + what, 64};
    return pos[i];
}

std::optional<std::string> Context::option(const std::string& name) const
{
    for (std::size_t i = 0; i < args.size(); ++i)
        if (args[i] == name) {
            if (i + 1 >= args.size())
                throw CliError{"Brak wartości opcji " + name, 64};
            return args[i + 1];
        }
    return std::nullopt;
}

bool Context::flag(const std::string& name) const
{
    for (const auto& a : args)
        if (a == name)
            return true;
    return false;
}

std::vector<std::string> Context::positional() const
{
    std::vector<std::string> out;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i].rfind("--", 0) == 0) {
            if (std::find(flags.begin(), flags.end(), args[i]) == flags.end())
                ++i;
            continue;
        }
        out.push_back(args[i]);
    }
    return out;
}

long long toInt(const std::string& text, const char* what)
{
    long long v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || p != text.data() + text.size())
        throw CliError{std::string("Nieprawidłowa liczba (") + what + "): " + text, 64};
    return v;
}

void usage(const Registry& r, std::ostream& os)
{
    os << "Użycie: zentrix-cli [--db PLIK] POLECENIE [ARGUMENTY]\n\nPolecenia:\n";
    for (const auto& [name, cmd] : r)
        os << "  " << cmd.usage << '\n';
    os << "\nPełny opis polecenia z przykładem: zentrix-cli help POLECENIE\n";
}

Registry& registry()
{
    static Registry r;
    return r;
}

int run(int argc, char* argv[])
{
    const TerminalFilter terminal;
    Registry& registry = cli::registry();

    std::vector<std::string> all(argv + 1, argv + argc);
    Context ctx{std::nullopt, {}, std::cout, std::cerr, {}};
    std::string command;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (command.empty() && all[i] == "--db") {
            if (i + 1 >= all.size()) {
                std::cerr << "Brak wartości opcji --db\n";
                return 64;
            }
            ctx.dbPath = all[++i];
        } else if (command.empty() && (all[i] == "--help" || all[i] == "-h")) {
            usage(registry, std::cout);
            return 0;
        } else if (command.empty()) {
            command = all[i];
        } else {
            ctx.args.push_back(all[i]);
        }
    }
    // --db may also follow the command.
    if (auto db = std::find(ctx.args.begin(), ctx.args.end(), std::string("--db")); db != ctx.args.end()) {
        if (db + 1 == ctx.args.end()) {
            std::cerr << "Brak wartości opcji --db\n";
            return 64;
        }
        ctx.dbPath = *(db + 1);
        ctx.args.erase(db, db + 2);
    }

    if (command.empty()) {
        usage(registry, std::cerr);
        return 64;
    }
    auto it = registry.find(command);
    if (it == registry.end()) {
        std::cerr << "Nieznane polecenie: " << command << '\n';
        usage(registry, std::cerr);
        return 64;
    }
    ctx.flags = it->second.flags;
    // The engine's own texts of the failures shown in Polish go to the log.
    app::FileLog engineLog;
    store::setEngineLog(&engineLog);
    struct Unset {
        ~Unset() { store::setEngineLog(nullptr); }
    } unset;
    try {
        return it->second.run(ctx);
    } catch (const CliError& e) {
        std::cerr << e.message << '\n';
        return e.status;
    } catch (const store::DatabaseError& e) {
        std::cerr << "Błąd bazy danych: " << e.what() << '\n';
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "Błąd: " << e.what() << '\n';
        return 1;
    } catch (...) {
        std::cerr << "Błąd: nieznany wyjątek\n";
        return 1;
    }
}

} // namespace zentrix::cli
