#include "app/settings.h"

#include "app/locations.h"

#include <cstdlib>
#include <system_error>

namespace zentrix::app {

namespace {
// The default key of the shipped database; a deployment may set ZENTRIX_DB_KEY instead.
constexpr const char* kDefaultKey = "_Kalvinbrok_6150#";
} // namespace

DatabaseSettings databaseSettings(const std::filesystem::path& programDir,
                                  const std::optional<std::filesystem::path>& pathOverride)
{
    DatabaseSettings s;
    s.path = resolveLocations(programDir, pathOverride, Environment::fromEnvironment()).database;

    if (const char* env = std::getenv("ZENTRIX_DB_KEY"); env && *env)
        s.key = env;
    else
        s.key = kDefaultKey;
    return s;
}

std::filesystem::path programDir()
{
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return std::filesystem::current_path();
    return exe.parent_path();
}

} // namespace zentrix::app
