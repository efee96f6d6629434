#pragma once

#include "store/database.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace zentrix::store {

// The adviser's own password of the database. Without one the file is encrypted with the
// program's key (the settings' key) and opens as it always has; with one, the whole file is
// re-encrypted with the password, and whoever holds only the program cannot read it.

inline constexpr const char* kWrongPasswordText = "Nieprawidłowe hasło bazy danych.";
// A file the program's key does not open, when no password was given.
inline constexpr const char* kPasswordNeededText =
    "Plik nie jest bazą danych programu albo jest zaszyfrowany innym kluczem. Jeśli baza ma własne hasło, "
    "trzeba je podać.";

// A password was refused (wrong, missing, empty or not repeated the same); what() is the
// user's Polish text. Nothing of the database has changed.
class PasswordError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Gives the password for attempt 0, 1, 2, …: nothing when there is none (no more tries, or
// the user cancelled). Attempt n > 0 follows a wrong password.
using PasswordSource = std::function<std::optional<std::string>(int attempt)>;

// Opens `path` with the program's key; when that key does not open it (a file of another key),
// with each password `ask` gives until one opens it. Throws PasswordError with
// kPasswordNeededText when `ask` gives none at all and kWrongPasswordText when every one given
// was wrong; any other failure as Database::open. A refused password changes nothing.
Database openWithPassword(const std::filesystem::path& path, const std::string& programKey, Database::Mode mode,
                          const PasswordSource& ask);

// The database has a password of its own (it was not opened with the program's key).
bool hasOwnPassword(const Database& db, const std::string& programKey);

// `typed` is the password the database was opened with (the window asks for it before a change).
bool isCurrentPassword(const Database& db, const std::string& typed);

// A new password typed twice: refused when empty or when the two differ.
void checkNewPassword(const std::string& first, const std::string& second);

// Sets or changes the adviser's own password: the file is re-encrypted with it in place. Refused
// (PasswordError) for an empty password and for a database opened read-only. A kill during the
// work leaves the file with the old key or the new one, whole.
void setPassword(Database& db, const std::string& password);

// Removes the adviser's own password: the file is re-encrypted with the program's key. Returns
// false (and changes nothing) when the database has no password of its own.
bool removePassword(Database& db, const std::string& programKey);

} // namespace zentrix::store
