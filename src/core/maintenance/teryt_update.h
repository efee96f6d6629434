#pragma once

// The update of the territorial units (t_Woj, t_Pow, t_Gmina) from the statistical office's TERC
// list: the file is staged into t_load_csv, then voivodeships, counties and communes are compared
// level by level; missing units are added, renamed ones get the new name, and every change is a
// line of the log. The merge is one transaction: a failure part-way leaves the tables as they were.

#include "store/database.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zentrix::maintenance {

inline constexpr std::string_view kUpdatePlaceCaption = "Aktualizacja danych TERYT";
inline constexpr std::string_view kUpdatePlaceQuestion = "Czy na pewno chcesz zaktualizować informacje o lokalizacji?";

inline constexpr const char* kPartialListText =
    "Plik nie zawiera pełnego wykazu jednostek: jednostki, których w nim brak, pozostają w użyciu.";

inline constexpr int kTercFields = 6; // WOJ, POW, GMI, RODZ, NAZWA, NAZWA_DOD

struct TercProblem {
    int line = 0;
    std::string text; // "wiersz 12: …"
};

// The file was not staged: it cannot be read, or lines are bad (each named in problems()).
class TercFileError : public std::runtime_error {
public:
    explicit TercFileError(std::vector<TercProblem> problems);
    explicit TercFileError(const std::string& message);
    const std::vector<TercProblem>& problems() const { return problems_; }

private:
    std::vector<TercProblem> problems_;
};

// Empties t_load_csv and stages every unit line of the file (fields 0 to 5 and STAN_NA, header
// skipped), in one transaction. Codes are WOJ two digits, POW and GMI two digits or empty, RODZ
// one digit (1–5, 8, 9) or empty, in the shapes of a voivodeship, county or commune line; STAN_NA
// is a date yyyy-mm-dd or empty. A line with fewer than six fields or any other code refuses the
// whole file (nothing staged, t_load_csv as it was). Returns the lines staged.
int stageTercFile(store::Database& db, const std::filesystem::path& file);

// The columns and the table the update keeps beside the units (the out-of-use mark of t_Woj,
// t_Pow and t_Gmina, the STAN_NA of the last list applied), added to a file that lacks them.
// A file gets the STAN_NA of the units the program ships when the record is first made.
void keepUnitSchema(store::Database& db);

// The STAN_NA of the units as the program ships them: the list of 2020-01-01 brought forward by
// the upgrade to 1.8.0 with units first listed on 2025-01-01 (the communes Szczawa and Grabówka).
inline constexpr std::string_view kShippedTercDate = "2025-01-01";

// The STAN_NA of the last list applied (nothing when the file has no record), and that of the
// staged file (its latest STAN_NA; nothing when it has none).
std::optional<std::string> appliedTercDate(store::Database& db);
std::optional<std::string> stagedTercDate(store::Database& db);

// The staged file is older than the units already applied: the merge would bring back older
// names. Both dates as yyyy-mm-dd.
class TercOlderError : public std::runtime_error {
public:
    TercOlderError(std::string fileDate, std::string appliedDate);
    const std::string& fileDate() const { return fileDate_; }
    const std::string& appliedDate() const { return appliedDate_; }

private:
    std::string fileDate_;
    std::string appliedDate_;
};

// Throws TercOlderError when the staged file's STAN_NA is older than the one recorded.
void checkTercDate(store::Database& db);

// "Plik TERC jest starszy (stan na …) niż dane już wczytane (stan na …)."
std::string olderFileText(const std::string& fileDate, const std::string& appliedDate);
// The window's second question with both dates.
std::string olderFileQuestion(const std::string& fileDate, const std::string& appliedDate);

// The name of a new commune: NAZWA and the word of its kind ("miejska" 1, "wiejska" 2, nothing but
// the space 3, "miasto" 4, "obszar wiejski" 5); other kinds take NAZWA alone.
std::string communeName(std::string_view nazwa, int rodz);

// A stored commune name compared with the file's NAZWA: nothing when they name the same commune
// (letter case ignored, with or without the kind word the stored name carries); otherwise the new
// name, NAZWA with that kind word kept.
std::optional<std::string> renamedCommune(std::string_view stored, std::string_view nazwa);

// Equal when compared ignoring letter case, Polish letters included.
bool sameNameIgnoringCase(std::string_view a, std::string_view b);

struct MergeHooks {
    std::function<void(const std::string& line)> log;
    // The comparison of a level runs (shown), advances (communes only) and ends (hidden).
    std::function<void(int done, int total)> progress;
    std::function<void()> levelDone;
};

struct MergeResult {
    std::vector<std::string> log;
    int changes = 0;     // units added, renamed, taken out of use or back into use
    int skipped = 0;     // lines of kind 8 and 9 (districts, delegatury): not communes
    bool complete = false; // the file was a full list, so units it lacks went out of use
    bool failed = false; // the merge broke off and was rolled back
};

struct MergeOptions {
    // Apply a file older than the units already applied (otherwise it is refused).
    bool allowOlder = false;
};

// The merge of what t_load_csv holds; every log line goes to hooks.log as it is written and into
// the result. Lines of kind 8 and 9 are skipped and counted. When the file is a full list (every
// stored voivodeship, counties under each voivodeship and communes under each county, the
// urban-rural commune beside each of its town and rural parts, the city commune beside its
// districts), a unit it no longer holds is marked out of use and one it holds again comes back
// into use. The STAN_NA of the file is recorded. A file older than the one recorded throws
// TercOlderError before anything changes, unless options.allowOlder.
MergeResult mergeTerc(store::Database& db, const MergeHooks& hooks = {}, const MergeOptions& options = {});

} // namespace zentrix::maintenance
