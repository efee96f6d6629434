#pragma once

#include "app/locations.h"
#include "store/database.h"

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zentrix::cli {

// A command's failure: the message goes to stderr, the status is the exit code.
struct CliError {
    std::string message;
    int status = 1;
};

// The exit status of a command whose database upgrade broke off with an error.
inline constexpr int kUpgradeFailedStatus = 4;

struct Context {
    std::optional<std::filesystem::path> dbPath; // --db
    std::vector<std::string> args;               // after the command name
    std::ostream& out;
    std::ostream& err;
    std::vector<std::string> flags; // the command's options without a value

    // Opens the database as the window does: settings, key (or the adviser's own password, from
    // ZENTRIX_PASSWORD or typed on the terminal), then the upgrade ladder. A failure to open (a
    // wrong password too) is status 2 (no file) or 3; an upgrade broken off by an error is
    // status 4.
    store::Database openDatabase();
    // Where the files are for this run (the database chosen by --db, ZENTRIX_DB, the portable
    // rule or the user's data folder).
    app::Locations locations() const;
    // The program's key (the settings' key). The key that opened the database, the adviser's
    // own password when it has one, is the database's key().
    std::string databaseKey() const;

    // Argument helpers; they throw CliError with a usage text.
    std::string arg(std::size_t i, const char* what) const;
    std::optional<std::string> option(const std::string& name) const; // --name VALUE
    bool flag(const std::string& name) const;                        // --name
    std::vector<std::string> positional() const;                     // args that are not options
};

// A field a "POLE=WARTOŚĆ" argument sets: its name on the command line and its Polish caption.
struct FieldHelp {
    std::string name;
    std::string caption;
};
// The fields of one table or kind a command edits ("t_culture"); the title is empty when the
// command edits one kind only.
struct FieldGroup {
    std::string title;
    std::vector<FieldHelp> fields;
};

struct Command {
    // "name ARGUMENTS   what it does": the synopsis, then after a run of spaces the description.
    std::string usage;
    std::function<int(Context&)> run;
    // Options of this command that take no value ("--all"); every other "--name" takes one.
    std::vector<std::string> flags;
    // The arguments of an example call ("backup kopia.db"), or a whole call when it sets a
    // variable of the environment first ("ZENTRIX_PASSWORD='…' zentrix-cli …"); when empty `help`
    // makes one from the synopsis.
    std::string example;
    // The fields its "POLE=WARTOŚĆ" arguments set, from the core's descriptor tables; empty for a
    // command without them.
    std::function<std::vector<FieldGroup>()> fields;
};

using Registry = std::map<std::string, Command>;

// Every command of the program, by name.
Registry& registry();

// A command registers itself from its subsystem's file:
//   static const Registration reg("herd-add", "herd-add KLIENT TYP [POLE=WARTOŚĆ ...]  …", herdAdd);
struct Registration {
    Registration(const std::string& name, std::string usage, std::function<int(Context&)> run,
                 std::vector<std::string> flags = {}, std::string example = {},
                 std::function<std::vector<FieldGroup>()> fields = {})
    {
        registry()[name] = Command{std::move(usage), std::move(run), std::move(flags), std::move(example),
                                   std::move(fields)};
    }
};

int run(int argc, char* argv[]);

// The list of every command, as `--help` prints it.
void usage(const Registry& r, std::ostream& os);

// Parses an integer argument or throws CliError.
long long toInt(const std::string& text, const char* what);

} // namespace zentrix::cli
