#include "app/messages.h"

namespace zentrix::app {

std::string missingDatabaseMessage(const std::filesystem::path& path)
{
    return "Nie znaleziono pliku bazy danych: " + path.string() +
           ". Program nie może działać bez tego pliku i zostanie zamknięty.";
}

std::string openDatabaseFailedMessage(const std::filesystem::path& path, const std::string& engineText)
{
    return "Nie można otworzyć bazy danych " + path.string() + ": " + engineText;
}

} // namespace zentrix::app
