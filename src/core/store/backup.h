#pragma once

#include "app/log.h"
#include "store/database.h"
#include "util/dates.h"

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
// written under a temporary name in the target's folder and renamed over `target` when complete;
// a failure leaves an earlier `target` as it was and throws CopyError naming the file.
void copyDatabase(Database& db, const std::string& key, const std::filesystem::path& target);

// The name of a copy made at `when` by hand: "db-yyyy-mm-dd-hhmmss.db".
std::string copyFileName(const util::Date& day, int hour, int minute, int second);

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

// Replaces the content of the open database `db` by the copy in `source`. The copy must open with
// `key` and be a database of this program of a known version; an older one is brought up to the
// current version first (on a temporary file; `source` itself is only read). The database as it
// was is copied to `asideFolder` first. A file that is no copy is refused with CopyError and
// nothing changes.
RestoreResult restoreDatabase(Database& db, const std::string& key, const std::filesystem::path& source,
                              const std::filesystem::path& asideFolder, app::Log& log);

} // namespace zentrix::store
