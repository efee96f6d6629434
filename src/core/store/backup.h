#pragma once

#include "app/log.h"
#include "store/database.h"
#include "store/password.h"
#include "util/dates.h"
#include "util/file_write.h"

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace zentrix::store {

// A copy of the database could not be written, or a file offered for a restore was refused.
// The message is the user's Polish text; nothing of the database has changed.
class CopyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes an encrypted copy of the open database `db` to `target` with the engine's online backup
// (consistent while another process works on the file). The copy has the key `key`. It is
// written through the safe save (util/file_write.h): under a temporary name beside the file
// `target` leads to, readable by the owner only, and renamed over it when complete; a failure
// leaves an earlier file as it was and throws CopyError naming the file. With
// Existing::KeepAndNumber (a copy of the program's own) an existing file is never replaced: the
// copy takes the next free numbered name. Returns the file written.
std::filesystem::path copyDatabase(Database& db, const std::string& key, const std::filesystem::path& target,
                                   util::AtomicFile::Existing existing = util::AtomicFile::Existing::Replace);

// The name of a copy made at `when` by hand: "db-yyyy-mm-dd-hhmmss.db".
std::string copyFileName(const util::Date& day, int hour, int minute, int second);

// The copies folder of a database: "kopie" beside it.
std::filesystem::path copiesFolder(const std::filesystem::path& database);

// The copy of the file of `db` before an upgrade from `version` changes it, in the copies folder
// under a name of its own that carries the database's file name, the version and the moment:
// "przed-aktualizacja-<name>-<version>-yyyy-mm-dd-hhmmss.db" (numbered when taken). One per
// database, version and day: when that day's copy is there, it is returned and none is made.
// Written while the file is held for reading; a copy of the file's bytes, it keeps the file's key. Throws BackupError (store/upgrade.h) with the folder and
// the Polish cause.
std::filesystem::path copyBeforeUpgrade(const Database& db, const std::string& version);

// Removes what killed writers left in the database's folder and its copies folder (temporary
// files whose writer no longer runs). Best effort.
void removeAbandonedFiles(const std::filesystem::path& database) noexcept;

// The automatic copy of the day in `folder`: "db-yyyy-mm-dd.db". Nothing is written when the
// day's copy is there already; otherwise it is made and the older daily copies are thinned to
// those of the last 14 days (today included) and the last copy of every month. Returns the copy
// made, if any; files of other names in the folder are never touched.
std::optional<std::filesystem::path> makeDailyCopy(Database& db, const std::string& key,
                                                    const std::filesystem::path& folder, const util::Date& today);

// The daily copies of `folder` that the retention rule keeps or drops on `today`.
struct Retention {
    std::vector<std::filesystem::path> kept;
    std::vector<std::filesystem::path> dropped;
};
Retention dailyRetention(const std::filesystem::path& folder, const util::Date& today);

struct RestoreResult {
    std::string version;               // of the file restored, before its upgrade
    std::filesystem::path setAside;    // the copy of the database as it was before
};

// Replaces the content of the open database `db` by the copy in `source`. Before anything is
// written the copy is checked where it lies, only read: it must be a regular file that opens with
// `key` and is a database of this program of a known version, there must be room on the disk for
// the work, and the engine's integrity check must pass. A refused file throws CopyError with the
// Polish cause and nothing changes. An older copy is brought up to the current version on a
// temporary file. Then the database's write lock is taken and held from the copy of the database
// as it was (to `asideFolder`, under a name no other copy has) until its content is replaced,
// in one transaction: a write of another process is in that copy or comes after the restore.
//
// `key` is the program's key. The copy is opened with the key of `db` (a copy made under the same
// password), then with the program's key, then with each password `askCopyPassword` gives (a
// copy of another password); a wrong one refuses the file. The restored rows then live under the
// key of `db`: the database keeps its own password.
RestoreResult restoreDatabase(Database& db, const std::string& key, const std::filesystem::path& source,
                              const std::filesystem::path& asideFolder, app::Log& log,
                              const PasswordSource& askCopyPassword = {});

} // namespace zentrix::store
