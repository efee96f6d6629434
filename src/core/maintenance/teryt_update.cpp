/*
 * Updates the territorial-unit tables from a semicolon-separated TERC list in two steps.
 * stageTercFile checks every line and, only if none is faulty, replaces t_load_csv with the file's
 * lines; mergeTerc then reads them back as Units and runs voivodeships, counties and communes
 * through one Merge inside a single savepoint. Whether the staged lines form a full list decides
 * if units missing from the file are retired and retired ones restored. Each level maps stored
 * units by their codes, matches file lines against the map, and applies every change in its own
 * nested savepoint, logging each through the hooks and the result.
 */
#include "maintenance/teryt_update.h"

#include "app/clients.h"
#include "util/csv_reader.h"
#include "util/text.h"

#include <algorithm>
#include <array>
#include <set>
#include <charconv>
#include <map>
#include <tuple>

namespace zentrix::maintenance {

using store::Database;

namespace {

using util::inQuotes;

std::string problemText(int line, const std::string& what)
{
    return "wiersz " + std::to_string(line) + ": " + what;
}

// True only for exactly count ASCII digits.
bool digits(std::string_view t, std::size_t count)
{
    return t.size() == count && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Checks only the shape: four digits, dash, two digits, dash, two digits.
bool isDate(std::string_view t)
{
    return t.size() == 10 && t[4] == '-' && t[7] == '-' && digits(t.substr(0, 4), 4) && digits(t.substr(5, 2), 2) &&
           digits(t.substr(8, 2), 2);
}

// What is wrong with the codes and the date of a line, or nothing.
std::string lineFault(const std::vector<std::string>& f)
{
    // f must hold at least kTercFields fields; stageTercFile refuses shorter lines before calling
    // this.
    const std::string& woj = f[0];
    const std::string& pow = f[1];
    const std::string& gmi = f[2];
    const std::string& rodz = f[3];
    std::string bad;
    // Joins every fault with ", " so one line reports all its bad codes at once.
    auto add = [&](const std::string& what) { bad += (bad.empty() ? "" : ", ") + what; };
    // WOJ is required; POW, GMI and RODZ may be empty.
    if (!digits(woj, 2))
        add("WOJ " + inQuotes(woj) + " nie jest kodem dwucyfrowym");
    if (!pow.empty() && !digits(pow, 2))
        add("POW " + inQuotes(pow) + " nie jest kodem dwucyfrowym");
    if (!gmi.empty() && !digits(gmi, 2))
        add("GMI " + inQuotes(gmi) + " nie jest kodem dwucyfrowym");
    // RODZ must be a single digit among 1, 2, 3, 4, 5, 8 and 9; "6" or "12" is refused.
    if (!rodz.empty() && (!digits(rodz, 1) || std::string_view("1234589").find(rodz[0]) == std::string_view::npos))
        add("RODZ " + inQuotes(rodz) + " nie jest rodzajem jednostki (1–5, 8, 9)");
    // Shape rules run only when every code is well formed: a commune needs POW and RODZ, and RODZ
    // needs GMI; only the first broken rule is reported.
    if (bad.empty()) {
        if (!gmi.empty() && pow.empty())
            add("gmina bez kodu powiatu (POW)");
        else if (!gmi.empty() && rodz.empty())
            add("gmina bez rodzaju (RODZ)");
        else if (gmi.empty() && !rodz.empty())
            add("rodzaj (RODZ) podany bez kodu gminy (GMI)");
    }
    // STAN_NA is the optional field after the six required ones; it may be empty, otherwise it
    // must have the date shape.
    if (f.size() > static_cast<std::size_t>(kTercFields) && !f[kTercFields].empty() && !isDate(f[kTercFields]))
        add("STAN_NA " + inQuotes(f[kTercFields]) + " nie jest datą rrrr-mm-dd");
    return bad;
}

// The whole text must parse as a decimal int: "07" gives 7, while empty text, "7a" or an
// overflowing value give nullopt.
std::optional<int> code(std::string_view t)
{
    int v = 0;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (t.empty() || ec != std::errc() || p != t.data() + t.size())
        return std::nullopt;
    return v;
}

// Separator line of 46 dashes logged at the end of each level.
const std::string kRule(46, '-');

// A staged line, codes as numbers (empty ones as nothing).
struct Unit {
    // Empty codes stay nullopt; the level filters use that to tell voivodeship, county and commune
    // lines apart.
    std::optional<int> woj, pow, gmi, rodz;
    std::string name;
    // Kinds 8 and 9 carry a GMI code but are not communes; a missing rodz is unequal to both, so
    // such a line counts as a commune.
    bool commune() const { return gmi && rodz != 8 && rodz != 9; }
};

// Reads the staged lines in insertion order; each code is parsed from the stored text, so an empty
// or non-numeric value becomes nullopt.
std::vector<Unit> stagedUnits(Database& db)
{
    auto st = db.prepare("SELECT woj, pow, gmi, rodz, nazwa FROM t_load_csv ORDER BY rowid");
    std::vector<Unit> out;
    while (st.step()) {
        Unit u;
        u.woj = code(st.getOptText(0).value_or(""));
        u.pow = code(st.getOptText(1).value_or(""));
        u.gmi = code(st.getOptText(2).value_or(""));
        u.rodz = code(st.getOptText(3).value_or(""));
        u.name = st.getOptText(4).value_or("");
        out.push_back(std::move(u));
    }
    return out;
}

// A stored unit found by its codes.
struct Stored {
    std::int64_t id = 0;
    std::string name;
    bool outOfUse = false;
    // Set when a file line matched the unit or the merge just added it; after the pass, units
    // still unset are the ones a full list retires.
    bool inFile = false;
};

// A full list holds every stored voivodeship, counties under each of its voivodeships, communes
// under each of its counties, the urban-rural commune (kind 3) beside each town (4) and rural
// area (5), and the city commune (kind 1) beside the districts and delegatury (8, 9) of its
// county. The address variant of the register, which lacks the kind-3 lines, is not one.
bool isFullList(Database& db, const std::vector<Unit>& units)
{
    // First pass sorts lines by shape into voivodeship codes, county pairs, counties owning
    // communes or a kind-1 commune, and kind-3 communes by their full code.
    std::set<int> woj;
    std::set<std::pair<int, int>> pow, powWithCommunes, powWithCity;
    std::set<int> wojWithCounties;
    std::set<std::tuple<int, int, int>> urbanRural;
    for (const auto& u : units) {
        if (u.woj && !u.pow && !u.gmi)
            woj.insert(*u.woj);
        else if (u.woj && u.pow && !u.gmi) {
            pow.insert({*u.woj, *u.pow});
            wojWithCounties.insert(*u.woj);
        } else if (u.woj && u.pow && u.gmi) {
            powWithCommunes.insert({*u.woj, *u.pow});
            if (u.rodz == 3)
                urbanRural.insert({*u.woj, *u.pow, *u.gmi});
            if (u.rodz == 1)
                powWithCity.insert({*u.woj, *u.pow});
        }
    }
    // The list must name at least one voivodeship, and every listed voivodeship must own at least
    // one county.
    if (woj.empty() || woj != wojWithCounties)
        return false;
    for (const auto& p : pow)
        if (!powWithCommunes.count(p))
            return false;
    // Second pass: a town or rural part (4, 5) needs the kind-3 commune with the same three codes,
    // and a district or delegatura (8, 9) needs a kind-1 commune in the same county.
    for (const auto& u : units) {
        if (!u.gmi)
            continue;
        if ((u.rodz == 4 || u.rodz == 5) && !urbanRural.count({*u.woj, *u.pow, *u.gmi}))
            return false;
        if ((u.rodz == 8 || u.rodz == 9) && !powWithCity.count({*u.woj, *u.pow}))
            return false;
    }
    // Every voivodeship still in use in t_Woj must appear in the file; a retired one may be
    // absent.
    auto st = db.prepare("SELECT DISTINCT code_woj FROM t_Woj WHERE out_of_use = 0 AND code_woj IS NOT NULL");
    while (st.step())
        if (!woj.count(st.getInt(0)))
            return false;
    return true;
}

// One unit change in a savepoint of its own: a failing statement is skipped without a word.
template <typename... Args>
bool unitChange(Database& db, std::string_view sql, Args&&... args)
{
    // Only store::DatabaseError is swallowed; any other exception escapes to mergeTerc, which
    // abandons the whole merge.
    try {
        store::Savepoint unit(db, "terc_unit");
        db.exec(sql, std::forward<Args>(args)...);
        unit.commit();
        return true;
    } catch (const store::DatabaseError&) {
        return false;
    }
}

// One level of units (voivodeships, counties or communes) as the merge handles it.
struct Level {
    // Log texts plus table and column names for one level; the names are spliced into SQL text.
    const char* heading;
    const char* countLine;
    const char* noChanges;
    const char* table;
    const char* nameColumn;
    const char* keyColumns; // in the order of the key
    // Number of key columns read from the SELECT, starting at result column 3; it also selects
    // which INSERT a new unit uses.
    int keyLength;
    const char* added;      // "Dodano województwo "
    const char* replaced;   // "Zastąpienie województwa "
    const char* retired;    // "Wycofano z użycia województwo "
    const char* restored;   // "Przywrócono do użycia województwo "
};

const Level kVoivodeships{"Sprawdzanie aktualności katalogu „Województwa”", "Liczba Województw: ",
                          "W spisie Województw nie zaszły żadne zmiany!", "t_Woj", "name_woj", "code_woj", 1,
                          "Dodano województwo ", "Zastąpienie województwa ", "Wycofano z użycia województwo ",
                          "Przywrócono do użycia województwo "};
const Level kCounties{"Sprawdzanie aktualności katalogu „Powiaty”", "Liczba Powiatów: ",
                      "W spisie Powiatów nie zaszły żadne zmiany!", "t_Pow", "name", "code_woj, code_pow", 2,
                      "Dodano powiat ", "Zastąpienie powiatu ", "Wycofano z użycia powiat ",
                      "Przywrócono do użycia powiat "};
// Communes are keyed by four columns, the kind in code_gmina2 included, so one GMI code with two
// kinds makes two units.
const Level kCommunes{"Sprawdzanie aktualności katalogu „Gminy”", "Liczba Gmin: ",
                      "W spisie Gmin nie zaszły żadne zmiany!", "t_Gmina", "Name",
                      "code_woj, code_pow, code_gmina, code_gmina2", 4, "Dodano gminę ", "Zastąpienie gmina ",
                      "Wycofano z użycia gminę ", "Przywrócono do użycia gminę "};

using Key = std::array<int, 4>;

// Shares the database, hooks and result of one mergeTerc call; mergeTerc calls voivodeships,
// counties and communes in that order.
class Merge {
public:
    Merge(Database& db, const MergeHooks& hooks, MergeResult& result, bool fullList)
        : db_(db), hooks_(hooks), result_(result), fullList_(fullList)
    {
    }

    // Every log line goes into the result and, when set, to the hook as it is written.
    void log(const std::string& line)
    {
        result_.log.push_back(line);
        if (hooks_.log)
            hooks_.log(line);
    }

    void progress(int done, int total)
    {
        if (hooks_.progress)
            hooks_.progress(done, total);
    }

    void voivodeships(const std::vector<Unit>& units)
    {
        std::vector<const Unit*> lines;
        for (const auto& u : units)
            if (u.woj && !u.pow && !u.gmi)
                lines.push_back(&u);
        // Unused key positions are 0, matching the zeros the SELECT loop leaves beyond keyLength.
        level(kVoivodeships, lines, [](const Unit& u) { return Key{*u.woj, 0, 0, 0}; }, false);
    }

    void counties(const std::vector<Unit>& units)
    {
        std::vector<const Unit*> lines;
        for (const auto& u : units)
            if (u.woj && u.pow && !u.gmi)
                lines.push_back(&u);
        level(kCounties, lines, [](const Unit& u) { return Key{*u.woj, *u.pow, 0, 0}; }, false);
    }

    void communes(const std::vector<Unit>& units)
    {
        std::vector<const Unit*> lines;
        int skipped = 0;
        for (const auto& u : units) {
            if (u.woj && u.pow && u.gmi) {
                if (u.commune())
                    lines.push_back(&u);
                else
                    ++skipped;
            }
        }
        // Kinds 8 and 9 are only counted into the result, never merged.
        result_.skipped = skipped;
        // A missing kind becomes 0 in the key, so it matches only a stored row whose code_gmina2
        // is 0.
        level(kCommunes, lines, [](const Unit& u) { return Key{*u.woj, *u.pow, *u.gmi, u.rodz.value_or(0)}; }, true,
              skipped);
    }

private:
    template <typename KeyOf>
    void level(const Level& lv, const std::vector<const Unit*>& lines, KeyOf keyOf, bool communes, int skipped = 0)
    {
        // Progress is reported as 0 of total at the start; only the commune level advances it line
        // by line.
        log(lv.heading);
        log(lv.countLine + std::to_string(lines.size()));
        if (communes && skipped > 0)
            log("Pominięte jednostki rodzaju 8 i 9 (dzielnice, delegatury), które nie są gminami: " +
                std::to_string(skipped));
        log("Kontrola zgodności...");
        const int total = static_cast<int>(lines.size());
        progress(0, total);

        // Stored rows with a NULL key column are left out and so are never matched, renamed or
        // retired; among rows with equal keys emplace keeps the lowest id.
        std::map<Key, Stored> stored;
        std::string select = std::string("SELECT id, ") + lv.nameColumn + ", out_of_use, " + lv.keyColumns + " FROM " +
                             lv.table + " ORDER BY id";
        auto st = db_.prepare(select);
        while (st.step()) {
            bool complete = true;
            Key key{0, 0, 0, 0};
            for (int i = 0; i < lv.keyLength; ++i) {
                const auto v = st.getOptInt64(3 + i);
                if (!v)
                    complete = false;
                key[static_cast<std::size_t>(i)] = static_cast<int>(v.value_or(0));
            }
            if (complete)
                stored.emplace(key, Stored{st.getInt64(0), st.getOptText(1).value_or(""), st.getInt(2) != 0, false});
        }
        const std::string update = std::string("UPDATE ") + lv.table + " SET " + lv.nameColumn + " = ?1 WHERE id = ?2";
        const std::string setUse = std::string("UPDATE ") + lv.table + " SET out_of_use = ?1 WHERE id = ?2";

        int changes = 0;
        int done = 0;
        // Each file line either matches a stored key, where it may be restored and renamed, or is
        // inserted as a new unit.
        for (const Unit* u : lines) {
            if (communes)
                progress(++done, total);
            const Key key = keyOf(*u);
            const auto it = stored.find(key);
            if (it != stored.end()) {
                it->second.inFile = true;
                // Restoring needs a full list; with a partial list a matched retired unit stays
                // out of use but can still be renamed.
                if (it->second.outOfUse && fullList_ && unitChange(db_, setUse, 0, it->second.id)) {
                    log(lv.restored + inQuotes(it->second.name));
                    it->second.outOfUse = false;
                    ++changes;
                }
                std::optional<std::string> renamed;
                // Commune names go through renamedCommune so the stored kind word survives; other
                // levels compare whole names ignoring case and take the file's name as is.
                if (communes)
                    renamed = renamedCommune(it->second.name, u->name);
                else if (!sameNameIgnoringCase(it->second.name, u->name))
                    renamed = u->name;
                if (!renamed)
                    continue;
                // On a failed update neither the log nor the in-memory name changes.
                if (unitChange(db_, update, *renamed, it->second.id)) {
                    log(lv.replaced + inQuotes(it->second.name) + " przez " + inQuotes(*renamed));
                    it->second.name = *renamed;
                    ++changes;
                }
                continue;
            }
            // A new commune gets its kind word, e.g. NAZWA "Lipno" of kind 2 is stored as "Lipno
            // wiejska".
            const std::string name = communes ? communeName(u->name, u->rodz.value_or(0)) : u->name;
            bool added = false;
            // The commune insert binds rodz as an optional, the same value that formed the key.
            if (lv.keyLength == 1)
                added = unitChange(db_, "INSERT INTO t_Woj (name_woj, code_woj) VALUES (?1, ?2)", name, *u->woj);
            else if (lv.keyLength == 2)
                added = unitChange(db_, "INSERT INTO t_Pow (name, code_woj, code_pow) VALUES (?1, ?2, ?3)", name,
                                   *u->woj, *u->pow);
            else
                added = unitChange(db_,
                                   "INSERT INTO t_Gmina (Name, code_woj, code_pow, code_gmina, code_gmina2, date_beg, "
                                   "date_end) VALUES (?1, ?2, ?3, ?4, ?5, '01.03', '25.10')",
                                   name, *u->woj, *u->pow, *u->gmi, u->rodz);
            if (added) {
                log(lv.added + inQuotes(name));
                // Entered as inFile so the retiring pass skips it; a later line with the same key
                // is matched instead of inserted again.
                stored.emplace(key, Stored{db_.lastInsertRowId(), name, false, true});
                ++changes;
            }
        }
        // Runs after all lines, so only stored units no line matched and not already out of use
        // are retired.
        if (fullList_) {
            // Units the full list no longer holds stay for the clients that have them, but are
            // no longer offered.
            for (auto& [key, unit] : stored) {
                if (unit.inFile || unit.outOfUse)
                    continue;
                if (unitChange(db_, setUse, 1, unit.id)) {
                    log(lv.retired + inQuotes(unit.name));
                    unit.outOfUse = true;
                    ++changes;
                }
            }
        }
        // Called whether or not anything changed, before the closing log lines.
        if (hooks_.levelDone)
            hooks_.levelDone();
        if (changes == 0)
            log(lv.noChanges);
        log(kRule);
        // Changes add up over the three levels; mergeTerc sets them back to 0 on failure.
        result_.changes += changes;
    }

    Database& db_;
    const MergeHooks& hooks_;
    MergeResult& result_;
    bool fullList_;
};

} // namespace

// The message opens with the read-error heading and lists each problem on its own line; the base
// is built before problems_, so the lambda reads the vector before it is moved into the member.
TercFileError::TercFileError(std::vector<TercProblem> problems)
    : std::runtime_error([&] {
          std::string m = "Błąd odczytu z pliku!";
          for (const auto& p : problems)
              m += "\n" + p.text;
          return m;
      }()),
      problems_(std::move(problems))
{
}

TercFileError::TercFileError(const std::string& message) : std::runtime_error(message) {}

// Every line is checked before the database is touched, so a single bad line leaves t_load_csv as
// it was.
int stageTercFile(Database& db, const std::filesystem::path& file)
{
    util::CsvReader reader(';');
    try {
        // A failure to open becomes a TercFileError with the reader's text and an empty problem
        // list.
        reader.open(file);
    } catch (const util::CsvError& e) {
        throw TercFileError(std::string("Błąd odczytu z pliku!\n") + e.what());
    }
    std::vector<TercProblem> problems;
    for (const auto& r : reader.records()) {
        // Short lines are reported and kept away from lineFault, which indexes fields 0 to 3.
        if (r.fields.size() < static_cast<std::size_t>(kTercFields)) {
            problems.push_back({r.line, problemText(r.line, "za mało pól (" + std::to_string(r.fields.size()) +
                                                                ", potrzeba " + std::to_string(kTercFields) + ")")});
            continue;
        }
        const std::string bad = lineFault(r.fields);
        if (!bad.empty())
            problems.push_back({r.line, problemText(r.line, bad)});
    }
    if (!problems.empty())
        throw TercFileError(std::move(problems));

    // Clearing and refilling share one savepoint, committed only after every line is inserted.
    store::Savepoint unit(db, "terc_staging");
    db.exec("DELETE FROM t_load_csv");
    auto ins = db.prepare(
        "INSERT INTO t_load_csv (woj, pow, gmi, rodz, nazwa, nazwa_dod, stan_na) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    for (const auto& r : reader.records()) {
        // reset lets the one prepared statement be reused for each record.
        ins.reset();
        // As text: the columns' integer affinity stores the codes as numbers and keeps an empty
        // field empty.
        const std::string stanNa = r.fields.size() > static_cast<std::size_t>(kTercFields) ? r.fields[kTercFields] : "";
        ins.bindAll(r.fields[0], r.fields[1], r.fields[2], r.fields[3], r.fields[4], r.fields[5], stanNa);
        ins.run();
    }
    unit.commit();
    return reader.rowCount();
}

// Adds out_of_use to each unit table lacking it, matching column names case-insensitively through
// toUpperPolish; a table with no columns is skipped.
void keepUnitSchema(Database& db)
{
    for (const char* table : {"t_Woj", "t_Pow", "t_Gmina"}) {
        const auto columns = db.columns(table);
        if (columns.empty())
            continue;
        const bool has = std::any_of(columns.begin(), columns.end(),
                                     [](const auto& c) { return app::toUpperPolish(c.first) == "OUT_OF_USE"; });
        if (!has)
            db.exec(std::string("ALTER TABLE ") + table + " ADD COLUMN out_of_use INTEGER NOT NULL DEFAULT 0");
    }
    // The date table is made once and seeded with kShippedTercDate, giving checkTercDate a date to
    // compare against before any list has been applied.
    if (!db.tableExists("t_terc_stan")) {
        store::Savepoint unit(db, "terc_stan");
        db.exec("CREATE TABLE t_terc_stan (stan_na TEXT)");
        db.exec("INSERT INTO t_terc_stan (stan_na) VALUES (?1)", kShippedTercDate);
        unit.commit();
    }
}

std::optional<std::string> appliedTercDate(Database& db)
{
    if (!db.tableExists("t_terc_stan"))
        return std::nullopt;
    // yyyy-mm-dd text sorts like dates, so max gives the latest; empty dates are ignored.
    auto d = db.scalar<std::string>("SELECT max(stan_na) FROM t_terc_stan WHERE stan_na <> ''");
    return d;
}

std::optional<std::string> stagedTercDate(Database& db)
{
    return db.scalar<std::string>("SELECT max(stan_na) FROM t_load_csv WHERE stan_na <> ''");
}

TercOlderError::TercOlderError(std::string fileDate, std::string appliedDate)
    : std::runtime_error(olderFileText(fileDate, appliedDate)), fileDate_(std::move(fileDate)),
      appliedDate_(std::move(appliedDate))
{
}

std::string olderFileText(const std::string& fileDate, const std::string& appliedDate)
{
    return "Plik TERC jest starszy (stan na " + fileDate + ") niż dane już wczytane (stan na " + appliedDate +
           "). Jego wczytanie przywróciłoby dawne nazwy jednostek.";
}

std::string olderFileQuestion(const std::string& fileDate, const std::string& appliedDate)
{
    return olderFileText(fileDate, appliedDate) + "\nCzy mimo to wczytać starszy plik?";
}

void checkTercDate(Database& db)
{
    const auto applied = appliedTercDate(db);
    const auto staged = stagedTercDate(db);
    // String comparison orders yyyy-mm-dd dates correctly; when either date is absent nothing is
    // refused.
    if (applied && staged && *staged < *applied)
        throw TercOlderError(*staged, *applied);
}

// Kinds outside 1 to 5 return NAZWA unchanged; kind 3 gets only a trailing space.
std::string communeName(std::string_view nazwa, int rodz)
{
    const std::string n(nazwa);
    switch (rodz) {
    case 1: return n + " miejska";
    case 2: return n + " wiejska";
    case 3: return n + " ";
    case 4: return n + " miasto";
    case 5: return n + " obszar wiejski";
    default: return n;
    }
}

bool sameNameIgnoringCase(std::string_view a, std::string_view b)
{
    return app::toUpperPolish(std::string(a)) == app::toUpperPolish(std::string(b));
}

// A case-insensitive match of the whole stored name means no rename. Otherwise the stored name is
// split into a base and the kind word it ends with, trying the words in list order so "obszar
// wiejski" wins over "wiejski"; stored "Lipno wiejska" with NAZWA "Lipno" gives nothing, with
// NAZWA "Nowe Lipno" gives "Nowe Lipno wiejska".
std::optional<std::string> renamedCommune(std::string_view stored, std::string_view nazwa)
{
    if (sameNameIgnoringCase(stored, nazwa))
        return std::nullopt;
    // The kind words new communes get, and those earlier versions of the program stored.
    static const std::string_view kKindWords[] = {"obszar wiejski", "miejska", "wiejska", "miasto", "miejski",
                                                  "wiejski"};
    std::string_view base = stored;
    std::string suffix;
    for (const auto word : kKindWords) {
        // The stored name must be longer than the word plus its space, so a name that is only the
        // kind word is not split.
        if (stored.size() > word.size() + 1 &&
            sameNameIgnoringCase(stored.substr(stored.size() - word.size()), word) &&
            stored[stored.size() - word.size() - 1] == ' ') {
            base = stored.substr(0, stored.size() - word.size() - 1);
            suffix = std::string(stored.substr(base.size()));
            break;
        }
    }
    // A kind-3 name ends in spaces only; they are stripped from the base and one space is kept as
    // the suffix.
    if (suffix.empty() && !stored.empty() && stored.back() == ' ') {
        base = stored.substr(0, stored.find_last_not_of(' ') + 1);
        suffix = " ";
    }
    if (sameNameIgnoringCase(base, nazwa))
        return std::nullopt;
    return std::string(nazwa) + suffix;
}

// Schema upkeep and the date check run before the savepoint, so a TercOlderError reaches the
// caller instead of being logged as a failed merge.
MergeResult mergeTerc(Database& db, const MergeHooks& hooks, const MergeOptions& options)
{
    keepUnitSchema(db);
    if (!options.allowOlder)
        checkTercDate(db);
    MergeResult result;
    try {
        store::Savepoint all(db, "terc_merge");
        const auto units = stagedUnits(db);
        // One full-list decision governs restoring and retiring on all three levels.
        result.complete = isFullList(db, units);
        Merge merge(db, hooks, result, result.complete);
        merge.voivodeships(units);
        merge.counties(units);
        merge.communes(units);
        if (!result.complete)
            merge.log(kPartialListText);
        // The applied date is replaced only when the staged file carries a STAN_NA; otherwise the
        // old record stays.
        if (const auto date = stagedTercDate(db)) {
            db.exec("DELETE FROM t_terc_stan");
            db.exec("INSERT INTO t_terc_stan (stan_na) VALUES (?1)", *date);
        }
        all.commit();
    } catch (const std::exception& e) {
        if (hooks.levelDone)
            hooks.levelDone();
        result.failed = true;
        result.changes = 0;
        auto log = [&](const std::string& line) {
            result.log.push_back(line);
            if (hooks.log)
                hooks.log(line);
        };
        log(std::string("Aktualizacja przerwana: ") + e.what());
        log("Żadna zmiana nie została zapisana; dane TERYT pozostały bez zmian.");
    }
    return result;
}

} // namespace zentrix::maintenance
