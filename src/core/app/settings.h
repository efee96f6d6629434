#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace zentrix::app {

// The database settings, read once at start-up. The file is the program's folder + Data/db.db
// unless ZENTRIX_DB (or the command line's --db) names another; the key comes from
// ZENTRIX_DB_KEY when set. The key is never logged, shown or written anywhere.
struct DatabaseSettings {
    std::filesystem::path path;
    std::string key;
};

DatabaseSettings databaseSettings(const std::filesystem::path& programDir,
                                  const std::optional<std::filesystem::path>& pathOverride = {});

// The folder of the running executable.
std::filesystem::path programDir();

} // namespace zentrix::app
