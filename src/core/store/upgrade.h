#pragma once

#include "app/log.h"
#include "store/database.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zentrix::store {

// The version this program brings every database to.
inline constexpr const char* kCurrentVersion = "1.8.11";

// Every version the ladder knows, oldest first ("" counts as the oldest).
const std::vector<std::string>& knownVersions();

struct UpgradeOptions {
    // Shows a failure that the ladder reports to the user instead of the log (the creation of
    // the storage-sizing table). Without it the text goes to the log.
    std::function<void(const std::string&)> showMessage;
    // Copy the file to Data/backup/db-<old version>-<date>.db before the first step that will
    // change anything.
    bool backup = true;
    // Stop once this version is reached (building databases of older versions).
    std::optional<std::string> stopAt;
};

struct UpgradeResult {
    std::string fromVersion;
    std::string toVersion;
    std::optional<std::filesystem::path> backupFile;
};

// Brings the database up to the current version, step by step. Failing groups are logged and
// the step goes on; the groups that have no error handling pass their DatabaseError on.
UpgradeResult updateDataDb(Database& db, app::Log& log, const UpgradeOptions& options = {});

// The stored version ("" when empty or NULL).
std::string readVersion(Database& db);

} // namespace zentrix::store
