#pragma once

#include "app/log.h"
#include "store/database.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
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
    // Copy the file to the copies folder beside it (copyBeforeUpgrade in store/backup.h) before
    // the first step that will change anything.
    bool backup = true;
    // Stop once this version is reached (building databases of older versions).
    std::optional<std::string> stopAt;
    // Where the rows a step inserts come from, by file name ("natural_catalogue_1_6.csv"); the
    // files compiled into the program when empty.
    std::function<std::string_view(const std::string& file)> ladderRows;
};

// The copy of the database before an upgrade could not be made (no rights on the folder, disk
// full, the folder's name taken by a file). Nothing of the database has changed then.
class BackupError : public std::runtime_error {
public:
    BackupError(std::filesystem::path folder, const std::string& reason);
    const std::filesystem::path& folder() const noexcept { return folder_; }

private:
    std::filesystem::path folder_;
};

struct UpgradeResult {
    std::string fromVersion;
    std::string toVersion;
    std::optional<std::filesystem::path> backupFile;
};

// Brings the database up to the current version, step by step. Before the first step the file is
// copied to the copies folder under a name no other copy has (copyBeforeUpgrade; one copy per
// database, starting version and day: a step that keeps failing does not copy the database again at
// every start); a failed copy throws BackupError and changes nothing. Each step runs in one
// transaction that also stores its new version: a process killed during the upgrade leaves the
// file at the version before a step or after it, never between, and the next start goes on from
// there. Failing groups are logged and the step goes on; a group that has no error handling undoes
// its whole step and passes its error on. Then the indexes the program keeps are added where
// missing (keepSchema), whatever version the file is at.
UpgradeResult updateDataDb(Database& db, app::Log& log, const UpgradeOptions& options = {});

// The stored version ("" when empty or NULL).
std::string readVersion(Database& db);

// The user's texts, shared by the window and the command line: the ladder broke off with an
// error while the database was at `reached`; the ladder ended at `reached` instead of `target`.
std::string upgradeFailedMessage(const std::string& reached, const std::string& errorText);
std::string versionNotReachedMessage(const std::string& reached, const std::string& target = kCurrentVersion);
// The user's text of a database opened read-only (readOnlyReason gives `reason`): it can be read
// but nothing in it can be changed, and a file of an older `version` is read as it is, without
// the upgrade.
std::string readOnlyMessage(const std::filesystem::path& file, const std::string& reason, const std::string& version);

} // namespace zentrix::store
