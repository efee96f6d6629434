#include "Cli.h"
#include "cli_util.h"
#include "password_input.h"

#include "store/password.h"

#include <cstdlib>

namespace zentrix::cli {

namespace {

// The new password: ZENTRIX_NEW_PASSWORD, or typed twice on the terminal.
std::string newPassword(Context& ctx)
{
    if (const char* value = std::getenv(kNewPasswordVariable); value && *value)
        return value;
    auto first = readHidden(ctx.err, "Nowe hasło bazy danych: ");
    if (!first)
        throw CliError{std::string("Brak nowego hasła: podaj je w zmiennej ") + kNewPasswordVariable +
                           " albo uruchom polecenie w terminalu. Hasło pozostało bez zmian.",
                       64};
    auto second = readHidden(ctx.err, "Powtórz nowe hasło: ");
    struct Wipe {
        std::optional<std::string>& a;
        std::optional<std::string>& b;
        ~Wipe()
        {
            if (a)
                store::wipe(*a);
            if (b)
                store::wipe(*b);
        }
    } wiped{first, second};
    try {
        store::checkNewPassword(*first, second.value_or(""));
    } catch (const store::PasswordError& e) {
        throw CliError{e.what(), 1};
    }
    return *first;
}

// Sets or changes the adviser's own password of the database.
int passwordSet(Context& ctx)
{
    if (!ctx.positional().empty())
        throw CliError{"Za dużo argumentów: password-set", 64};
    auto db = ctx.openDatabase();
    const bool had = store::hasOwnPassword(db, ctx.databaseKey());
    std::string password = newPassword(ctx);
    try {
        store::setPassword(db, password);
    } catch (const store::PasswordError& e) {
        store::wipe(password);
        throw CliError{e.what(), 1};
    }
    store::wipe(password);
    ctx.out << (had ? "Zmieniono hasło bazy danych." : "Ustawiono hasło bazy danych.")
            << " Kopie zapisane od teraz mają to samo hasło.\n";
    return 0;
}

// Removes it: the database is encrypted with the program's key again.
int passwordRemove(Context& ctx)
{
    if (!ctx.positional().empty())
        throw CliError{"Za dużo argumentów: password-remove --yes", 64};
    if (!answeredYes(ctx))
        throw CliError{"Usunięcie hasła pozwoli otworzyć bazę danych każdemu, kto ma program. Potwierdź je opcją "
                       "--yes; niczego nie zmieniono.",
                       1};
    auto db = ctx.openDatabase();
    try {
        if (!store::removePassword(db, ctx.databaseKey())) {
            ctx.out << "Baza danych nie ma własnego hasła; niczego nie zmieniono.\n";
            return 0;
        }
    } catch (const store::PasswordError& e) {
        throw CliError{e.what(), 1};
    }
    ctx.out << "Usunięto hasło bazy danych.\n";
    return 0;
}

const Registration regSet("password-set",
                          "password-set                 ustawia albo zmienia własne hasło bazy danych (nowe z "
                          "ZENTRIX_NEW_PASSWORD albo wpisane dwa razy w terminalu; obecne z ZENTRIX_PASSWORD)",
                          passwordSet, {}, "ZENTRIX_NEW_PASSWORD='moje hasło' zentrix-cli password-set");
const Registration regRemove("password-remove",
                             "password-remove --yes        usuwa własne hasło bazy danych (baza wraca do klucza "
                             "programu; obecne hasło z ZENTRIX_PASSWORD)",
                             passwordRemove, {kYesFlag}, "ZENTRIX_PASSWORD='moje hasło' zentrix-cli password-remove --yes");

} // namespace

} // namespace zentrix::cli
