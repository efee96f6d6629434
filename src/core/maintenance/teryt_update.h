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
inline constexpr std::string_view kFileStagedText = "Plik przesłany!";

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

// Empties t_load_csv and stages every unit line of the file (fields 0 to 5, header skipped), in
// one transaction. A line with fewer than six fields, or a code that is not a number, refuses the
// whole file (nothing staged, t_load_csv as it was). Returns the lines staged.
int stageTercFile(store::Database& db, const std::filesystem::path& file);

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
    int changes = 0;     // units added or renamed
    bool failed = false; // the merge broke off and was rolled back
};

// The merge of what t_load_csv holds; every log line goes to hooks.log as it is written and into
// the result.
MergeResult mergeTerc(store::Database& db, const MergeHooks& hooks = {});

} // namespace zentrix::maintenance
