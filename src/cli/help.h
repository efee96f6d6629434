#pragma once

#include "Cli.h"

#include <iosfwd>
#include <string>

namespace zentrix::cli {

// One command's help, taken from its entry in the command table.
struct CommandHelp {
    std::string synopsis;    // "backup [PLIK]"
    std::string description; // what it does
    std::string example;     // "zentrix-cli backup kopia.db"
};

CommandHelp describe(const std::string& name, const Command& command);

// `zentrix-cli help POLECENIE`.
void printHelp(const std::string& name, const Command& command, std::ostream& os);

// The manual page zentrix-cli(1): every command of the table, in roff.
void printManPage(const Registry& registry, std::ostream& os);

} // namespace zentrix::cli
