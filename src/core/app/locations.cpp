#include "app/locations.h"

#include "app/settings.h"
#include "util/file_write.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include <unistd.h>

namespace zentrix::app {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> variable(const char* name)
{
    if (const char* v = std::getenv(name); v && *v)
        return std::string(v);
    return std::nullopt;
}

fs::path homeFolder(const Environment& env)
{
    return env.home ? fs::path(*env.home) : fs::path("/");
}

// XDG_DOCUMENTS_DIR="$HOME/Dokumenty" from user-dirs.dirs; empty when not given there.
fs::path documentsFromUserDirs(const Environment& env)
{
    const fs::path config = env.configHome && fs::path(*env.configHome).is_absolute()
                                ? fs::path(*env.configHome)
                                : homeFolder(env) / ".config";
    std::ifstream in(config / "user-dirs.dirs");
    std::string line;
    const std::string key = "XDG_DOCUMENTS_DIR=";
    while (std::getline(in, line)) {
        if (line.rfind(key, 0) != 0)
            continue;
        std::string value = line.substr(key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (value.rfind("$HOME", 0) == 0)
            return homeFolder(env) / fs::path(value.substr(5)).relative_path();
        if (fs::path(value).is_absolute())
            return value;
        return {};
    }
    return {};
}

} // namespace

Environment Environment::fromEnvironment()
{
    Environment env;
    env.zentrixDb = variable("ZENTRIX_DB");
    env.home = variable("HOME");
    env.dataHome = variable("XDG_DATA_HOME");
    env.configHome = variable("XDG_CONFIG_HOME");
    env.runtimeDir = variable("XDG_RUNTIME_DIR");
    std::error_code ec;
    env.workingFolder = fs::current_path(ec);
    return env;
}

fs::path sharedFolder(const fs::path& programDir)
{
    std::error_code ec;
    const fs::path installed = programDir.parent_path() / "share" / "zentrix";
    if (fs::is_directory(installed, ec))
        return installed;
    return programDir;
}

fs::path userDataFolder(const Environment& env)
{
    // A relative XDG_DATA_HOME is invalid by the rules and ignored.
    if (env.dataHome && fs::path(*env.dataHome).is_absolute())
        return fs::path(*env.dataHome) / "zentrix";
    return homeFolder(env) / ".local" / "share" / "zentrix";
}

fs::path documentsFolder(const Environment& env)
{
    const fs::path fromFile = documentsFromUserDirs(env);
    return fromFile.empty() ? homeFolder(env) / "Documents" : fromFile;
}

Locations resolveLocations(const fs::path& programDir, const std::optional<fs::path>& databaseOverride,
                           const Environment& env)
{
    Locations where;
    where.sharedFolder = sharedFolder(programDir);
    // The build folder keeps the shipped database as the installed layout does (share/zentrix),
    // apart from the portable Data/db.db an adviser works in.
    where.shippedDatabase = where.sharedFolder == programDir
                                ? programDir / "share" / "zentrix" / "Data" / "db.db"
                                : where.sharedFolder / "Data" / "db.db";
    where.guideFolder = where.sharedFolder / "guide";

    std::error_code ec;
    const fs::path portable = programDir / "Data" / "db.db";
    if (databaseOverride) {
        where.kind = Locations::Kind::Given;
        where.database = *databaseOverride;
    } else if (env.zentrixDb) {
        where.kind = Locations::Kind::Given;
        where.database = *env.zentrixDb;
    } else if (fs::exists(portable, ec)) {
        where.kind = Locations::Kind::Portable;
        where.database = portable;
    } else {
        where.kind = Locations::Kind::UserData;
        where.database = userDataFolder(env) / "Data" / "db.db";
    }

    where.exportFolder = where.kind == Locations::Kind::UserData
                             ? documentsFolder(env) / "Zentrix" / "export"
                             : env.workingFolder / "export";
    // Report definitions of the working folder (an adviser's own) come before the shipped ones.
    const fs::path ownReports = env.workingFolder / "reports";
    where.reportsFolder = fs::is_directory(ownReports, ec) ? ownReports : where.sharedFolder / "reports";
    return where;
}

Locations currentLocations(const std::optional<fs::path>& databaseOverride)
{
    return resolveLocations(programDir(), databaseOverride, Environment::fromEnvironment());
}

fs::path instanceLockFile(const Locations& where, const Environment& env)
{
    std::error_code ec;
    fs::path database = fs::absolute(where.database, ec);
    if (ec)
        database = where.database;
    database = database.lexically_normal();
    const fs::path folder = database.parent_path();
    const std::string name = "zentrix-" + database.filename().string() + ".lock";
    if (!fs::is_directory(folder, ec) || ::access(folder.c_str(), W_OK) == 0)
        return folder / name;

    // FNV-1a of the whole path: one lock per database file wherever the lock lies.
    std::uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : database.string()) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    if (env.runtimeDir && fs::path(*env.runtimeDir).is_absolute())
        return fs::path(*env.runtimeDir) / ("zentrix-" + std::string(hex) + ".lock");
    return fs::temp_directory_path(ec) / ("zentrix-" + std::to_string(::getuid()) + "-" + hex + ".lock");
}

void seedUserDatabase(const Locations& where)
{
    if (where.kind != Locations::Kind::UserData)
        return;
    std::error_code ec;
    if (fs::exists(where.database, ec))
        return;
    if (!fs::is_regular_file(where.shippedDatabase, ec))
        throw std::runtime_error("Brak bazy danych dostarczonej z programem: \"" + where.shippedDatabase.string() +
                                 "\". Nie można utworzyć bazy użytkownika \"" + where.database.string() + "\".");
    try {
        // The user's folders and file are the user's alone.
        util::makePrivateFolders(where.database.parent_path());
        util::AtomicFile file(where.database, util::AtomicFile::Existing::KeepAndNumber);
        util::appendFile(file, where.shippedDatabase);
        file.commit();
        if (file.target() != where.database) {
            // Another start made the file meanwhile: that one is kept.
            fs::remove(file.target(), ec);
        }
    } catch (const util::FileWriteError& e) {
        throw std::runtime_error("Nie udało się utworzyć bazy danych użytkownika \"" + where.database.string() +
                                 "\": " + (e.cause().empty() ? std::string(e.what()) : e.cause()) + ".");
    }
}

} // namespace zentrix::app
