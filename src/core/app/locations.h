#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace zentrix::app {

// Where the program finds its files and keeps the user's.
//
// The shared files (report definitions, the shipped database, the guide) lie in
// `<program>/../share/zentrix` for an installed program, or beside the program in the build
// folder (the shipped database there in `share/zentrix/Data/db.db`, as installed). The database in use is the first of: the command line's --db, ZENTRIX_DB, a
// `Data/db.db` beside the program (the portable rule: the build makes one), and otherwise the
// user's own copy in the user's data folder (`$XDG_DATA_HOME/zentrix/Data/db.db`, by default
// `~/.local/share/zentrix/Data/db.db`), which is seeded from the shipped copy on the first start.
struct Locations {
    enum class Kind { Given, Portable, UserData };

    Kind kind = Kind::Portable;
    std::filesystem::path database;     // the file in use
    std::filesystem::path sharedFolder; // reports, the shipped database, the guide
    std::filesystem::path shippedDatabase;
    std::filesystem::path exportFolder; // PDF files
    std::filesystem::path reportsFolder;
    std::filesystem::path guideFolder;

    // The log, the daily copies and the window layouts belong to the database: beside it.
    std::filesystem::path dataFolder() const { return database.parent_path(); }
    std::filesystem::path logFile() const { return dataFolder() / "log.txt"; }
    std::filesystem::path dailyCopiesFolder() const { return dataFolder() / "kopie"; }
};

// What the rules read from outside the program; `fromEnvironment()` takes the process's own.
struct Environment {
    std::optional<std::string> zentrixDb;   // ZENTRIX_DB
    std::optional<std::string> home;        // HOME
    std::optional<std::string> dataHome;    // XDG_DATA_HOME
    std::optional<std::string> configHome;  // XDG_CONFIG_HOME
    std::optional<std::string> runtimeDir;  // XDG_RUNTIME_DIR
    std::filesystem::path workingFolder;

    static Environment fromEnvironment();
};

// The shared folder of a program that runs from `programDir`.
std::filesystem::path sharedFolder(const std::filesystem::path& programDir);

// The user's data folder of the program by the XDG rules.
std::filesystem::path userDataFolder(const Environment& env);

// The user's documents folder: XDG_DOCUMENTS_DIR of user-dirs.dirs, or ~/Documents.
std::filesystem::path documentsFolder(const Environment& env);

Locations resolveLocations(const std::filesystem::path& programDir,
                           const std::optional<std::filesystem::path>& databaseOverride,
                           const Environment& env);
// The same for this process (its executable, its environment).
Locations currentLocations(const std::optional<std::filesystem::path>& databaseOverride = {});

// The single-instance lock of one database for one user, named after the program: beside the
// database ("zentrix-db.db.lock" for db.db), or, where the database's folder exists but cannot
// be written, in the user's runtime folder (XDG_RUNTIME_DIR, else the temporary folder with the
// user's number in the name) under a name made from the database's whole path.
std::filesystem::path instanceLockFile(const Locations& where, const Environment& env);

// The user's copy of the database is made from the shipped one when it does not exist yet
// (written under a temporary name, then renamed). Nothing happens for another kind of location
// or an existing file. Throws std::runtime_error with a Polish message naming the file.
void seedUserDatabase(const Locations& where);

} // namespace zentrix::app
