/*
 * Supplies passwords from an environment variable or from the terminal with echo off. readHidden
 * saves the terminal settings, clears ECHO for one getline and restores them whether or not a line
 * was read. passwordSource wraps the choice in a callback taking an attempt number: the variable's
 * value only at attempt 0, otherwise typed tries at attempts 0 to 2.
 */
#include "password_input.h"

#include <cstdlib>
#include <iostream>
#include <string>

#include <termios.h>
#include <unistd.h>

namespace zentrix::cli {

std::optional<std::string> readHidden(std::ostream& err, const std::string& prompt)
{
    if (!::isatty(STDIN_FILENO))
        return std::nullopt;
    err << prompt << std::flush;
    termios before{};
    const bool saved = ::tcgetattr(STDIN_FILENO, &before) == 0;
    if (saved) {
        termios hidden = before;
        hidden.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // ECHONL still echoes the newline, so later output starts on a new line.
        hidden.c_lflag |= ECHONL;
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &hidden);
    }
    std::string line;
    const bool read = static_cast<bool>(std::getline(std::cin, line));
    if (saved)
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &before);
    if (!read)
        return std::nullopt;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

store::PasswordSource passwordSource(std::ostream& err, const char* variable, const std::string& prompt)
{
    return [&err, variable, prompt](int attempt) -> std::optional<std::string> {
        if (const char* value = std::getenv(variable); value && *value)
            return attempt == 0 ? std::optional<std::string>(value) : std::nullopt;
        if (attempt >= 3)
            return std::nullopt;
        if (attempt > 0 && ::isatty(STDIN_FILENO))
            err << store::kWrongPasswordText << '\n';
        return readHidden(err, prompt);
    };
}

} // namespace zentrix::cli
