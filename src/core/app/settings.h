#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace zentrix::app {

// The database settings, read once at start-up. The file is the one the locations rules choose
// (app/locations.h: --db, ZENTRIX_DB, Data/db.db beside the program, the user's copy); the key comes from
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
