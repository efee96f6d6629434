/*
 * Opens the encrypted database with the program's key or with passwords the caller supplies, and
 * checks, sets or removes that password on an open connection. Opening tries the program key first
 * and asks for passwords only when the engine reports a file of another key. Every other failure
 * passes through unchanged. Changes go through Database::rekey after a read-only check, and each
 * refusal is thrown as PasswordError.
 */
#include "store/password.h"

#include <sqlite3.h>

namespace zentrix::store {

namespace {

// The engine's failure of a key that does not open the file.
bool wrongKey(const DatabaseError& e)
{
    // The low byte of an extended result code is its primary code, so an extended NOTADB counts as
    // a wrong key too.
    return (e.code() & 0xff) == SQLITE_NOTADB;
}

void checkWritable(const Database& db)
{
    if (db.readOnly())
        throw PasswordError("Nie można zmienić hasła: baza danych jest otwarta tylko do odczytu. Hasło pozostało "
                            "bez zmian.");
}

void rekeyOrRefuse(Database& db, const std::string& key)
{
    try {
        db.rekey(key);
    } catch (const DatabaseError& e) {
        throw PasswordError(std::string("Nie udało się zmienić hasła bazy danych: ") + e.what() +
                            " Hasło pozostało bez zmian.");
    }
}

} // namespace

Database openWithPassword(const std::filesystem::path& path, const std::string& programKey, Database::Mode mode,
                          const PasswordSource& ask)
{
    try {
        return Database::open(path, programKey, mode);
    } catch (const DatabaseError& e) {
        if (!wrongKey(e))
            throw;
    }
    for (int attempt = 0;; ++attempt) {
        std::optional<std::string> password = ask ? ask(attempt) : std::nullopt;
        if (!password || password->empty())
            throw PasswordError(attempt == 0 ? kPasswordNeededText : kWrongPasswordText);
        // The typed password is wiped when this iteration ends, whether open returns, throws or
        // rejects the key. The opened Database keeps its own copy in key_.
        struct Wipe {
            std::string& s;
            ~Wipe() { wipe(s); }
        } wiped{*password};
        try {
            return Database::open(path, *password, mode);
        } catch (const DatabaseError& e) {
            if (!wrongKey(e))
                throw;
        }
    }
}

bool hasOwnPassword(const Database& db, const std::string& programKey)
{
    return db.key() != programKey;
}

bool isCurrentPassword(const Database& db, const std::string& typed)
{
    // Compared in full, whatever the first difference.
    const std::string& key = db.key();
    // A length mismatch alone makes diff nonzero. For example, key "abc" and typed "ab" start with
    // diff 1, so the result is false whatever the loop finds.
    unsigned char diff = key.size() == typed.size() ? 0 : 1;
    for (std::size_t i = 0; i < typed.size(); ++i)
        diff |= static_cast<unsigned char>(typed[i] ^ (i < key.size() ? key[i] : 0));
    return diff == 0;
}

void checkNewPassword(const std::string& first, const std::string& second)
{
    if (first.empty())
        throw PasswordError("Nowe hasło bazy danych nie może być puste. Hasło pozostało bez zmian.");
    if (first != second)
        throw PasswordError("Powtórzone hasło różni się od nowego hasła. Hasło pozostało bez zmian.");
}

void setPassword(Database& db, const std::string& password)
{
    if (password.empty())
        throw PasswordError("Nowe hasło bazy danych nie może być puste. Hasło pozostało bez zmian.");
    checkWritable(db);
    rekeyOrRefuse(db, password);
}

bool removePassword(Database& db, const std::string& programKey)
{
    if (!hasOwnPassword(db, programKey))
        return false;
    checkWritable(db);
    rekeyOrRefuse(db, programKey);
    return true;
}

} // namespace zentrix::store
