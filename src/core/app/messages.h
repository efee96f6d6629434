#pragma once

#include <filesystem>
#include <string>

namespace zentrix::app {

// The user's texts for failures of opening the database, shared by the window and the command line.
std::string missingDatabaseMessage(const std::filesystem::path& path);
std::string openDatabaseFailedMessage(const std::filesystem::path& path, const std::string& engineText);

} // namespace zentrix::app
