#pragma once

// Passwords on the command line: from an environment variable, or typed on the terminal without
// echo. Never printed, never logged.

#include "store/password.h"

#include <iosfwd>
#include <optional>
#include <string>

namespace zentrix::cli {

// The variables the passwords come from.
inline constexpr const char* kPasswordVariable = "ZENTRIX_PASSWORD";
inline constexpr const char* kNewPasswordVariable = "ZENTRIX_NEW_PASSWORD";
inline constexpr const char* kBackupPasswordVariable = "ZENTRIX_BACKUP_PASSWORD";

// A line typed on the terminal (standard input) after `prompt` on `err`, without echo; nothing
// when standard input is not a terminal or it ended.
std::optional<std::string> readHidden(std::ostream& err, const std::string& prompt);

// The passwords of an opening: the variable's value once; without it, up to three typed on the
// terminal (the wrong one said after each); without a terminal none.
store::PasswordSource passwordSource(std::ostream& err, const char* variable, const std::string& prompt);

} // namespace zentrix::cli
