#include "maintenance/teryt_update.h"

#include "app/clients.h"
#include "util/csv_reader.h"
#include "util/text.h"

#include <algorithm>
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

bool isCode(std::string_view t)
{
    return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<int> code(std::string_view t)
{
    int v = 0;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (t.empty() || ec != std::errc() || p != t.data() + t.size())
        return std::nullopt;
    return v;
}

const std::string kRule(46, '-');

// A staged line, codes as numbers (empty ones as nothing).
struct Unit {
    std::optional<int> woj, pow, gmi, rodz;
    std::string name;
};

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
};

// One unit change in a savepoint of its own: a failing statement is skipped without a word.
template <typename... Args>
bool unitChange(Database& db, std::string_view sql, Args&&... args)
{
    try {
        store::Savepoint unit(db, "terc_unit");
        db.exec(sql, std::forward<Args>(args)...);
        unit.commit();
        return true;
    } catch (const store::DatabaseError&) {
        return false;
    }
}

class Merge {
public:
    Merge(Database& db, const MergeHooks& hooks, MergeResult& result) : db_(db), hooks_(hooks), result_(result) {}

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

    void levelEnd(int changes, const char* noChanges)
    {
        if (hooks_.levelDone)
            hooks_.levelDone();
        if (changes == 0)
            log(noChanges);
        log(kRule);
        result_.changes += changes;
    }

    void voivodeships(const std::vector<Unit>& units)
    {
        std::vector<const Unit*> lines;
        for (const auto& u : units)
            if (u.woj && !u.pow && !u.gmi)
                lines.push_back(&u);
        log("Sprawdzanie aktualności katalogu „Województwa”");
        log("Liczba Województw: " + std::to_string(lines.size()));
        log("Kontrola zgodności...");
        progress(0, static_cast<int>(lines.size()));
        std::map<int, Stored> stored;
        auto st = db_.prepare("SELECT id, name_woj, code_woj FROM t_Woj ORDER BY id");
        while (st.step())
            stored.emplace(st.getInt(2), Stored{st.getInt64(0), st.getOptText(1).value_or("")});
        int changes = 0;
        for (const Unit* u : lines) {
            const auto it = stored.find(*u->woj);
            if (it != stored.end()) {
                if (sameNameIgnoringCase(it->second.name, u->name))
                    continue;
                if (unitChange(db_, "UPDATE t_Woj SET name_woj = ?1 WHERE id = ?2", u->name, it->second.id)) {
                    log("Zastąpienie województwa " + inQuotes(it->second.name) + " przez " + inQuotes(u->name));
                    it->second.name = u->name;
                    ++changes;
                }
            } else if (unitChange(db_, "INSERT INTO t_Woj (name_woj, code_woj) VALUES (?1, ?2)", u->name, *u->woj)) {
                log("Dodano województwo " + inQuotes(u->name));
                stored.emplace(*u->woj, Stored{db_.lastInsertRowId(), u->name});
                ++changes;
            }
        }
        levelEnd(changes, "W spisie Województw nie zaszły żadne zmiany!");
    }

    void counties(const std::vector<Unit>& units)
    {
        std::vector<const Unit*> lines;
        for (const auto& u : units)
            if (u.woj && u.pow && !u.gmi)
                lines.push_back(&u);
        log("Sprawdzanie aktualności katalogu „Powiaty”");
        log("Liczba Powiatów: " + std::to_string(lines.size()));
        log("Kontrola zgodności...");
        progress(0, static_cast<int>(lines.size()));
        std::map<std::pair<int, int>, Stored> stored;
        auto st = db_.prepare("SELECT id, name, code_woj, code_pow FROM t_Pow ORDER BY id");
        while (st.step())
            stored.emplace(std::pair{st.getInt(2), st.getInt(3)}, Stored{st.getInt64(0), st.getOptText(1).value_or("")});
        int changes = 0;
        for (const Unit* u : lines) {
            const auto key = std::pair{*u->woj, *u->pow};
            const auto it = stored.find(key);
            if (it != stored.end()) {
                if (sameNameIgnoringCase(it->second.name, u->name))
                    continue;
                if (unitChange(db_, "UPDATE t_Pow SET name = ?1 WHERE id = ?2", u->name, it->second.id)) {
                    log("Zastąpienie powiatu " + inQuotes(it->second.name) + " przez " + inQuotes(u->name));
                    it->second.name = u->name;
                    ++changes;
                }
            } else if (unitChange(db_, "INSERT INTO t_Pow (name, code_woj, code_pow) VALUES (?1, ?2, ?3)", u->name,
                                  *u->woj, *u->pow)) {
                log("Dodano powiat " + inQuotes(u->name));
                stored.emplace(key, Stored{db_.lastInsertRowId(), u->name});
                ++changes;
            }
        }
        levelEnd(changes, "W spisie Powiatów nie zaszły żadne zmiany!");
    }

    void communes(const std::vector<Unit>& units)
    {
        std::vector<const Unit*> lines;
        for (const auto& u : units)
            if (u.woj && u.pow && u.gmi)
                lines.push_back(&u);
        log("Sprawdzanie aktualności katalogu „Gminy”");
        log("Liczba Gmin: " + std::to_string(lines.size()));
        log("Kontrola zgodności...");
        const int total = static_cast<int>(lines.size());
        progress(0, total);
        using Key = std::tuple<int, int, int, int>;
        std::map<Key, Stored> stored;
        auto st = db_.prepare("SELECT id, Name, code_woj, code_pow, code_gmina, code_gmina2 FROM t_Gmina ORDER BY id");
        while (st.step())
            stored.emplace(Key{st.getInt(2), st.getInt(3), st.getInt(4), st.getInt(5)},
                           Stored{st.getInt64(0), st.getOptText(1).value_or("")});
        int changes = 0;
        int done = 0;
        for (const Unit* u : lines) {
            progress(++done, total);
            const int rodz = u->rodz.value_or(0);
            const Key key{*u->woj, *u->pow, *u->gmi, rodz};
            const auto it = stored.find(key);
            if (it != stored.end()) {
                const auto renamed = renamedCommune(it->second.name, u->name);
                if (!renamed)
                    continue;
                if (unitChange(db_, "UPDATE t_Gmina SET Name = ?1 WHERE id = ?2", *renamed, it->second.id)) {
                    log("Zastąpienie gmina " + inQuotes(it->second.name) + " przez " + inQuotes(*renamed));
                    it->second.name = *renamed;
                    ++changes;
                }
                continue;
            }
            const std::string name = communeName(u->name, rodz);
            if (unitChange(db_,
                           "INSERT INTO t_Gmina (Name, code_woj, code_pow, code_gmina, code_gmina2, date_beg, date_end) "
                           "VALUES (?1, ?2, ?3, ?4, ?5, '01.03', '25.10')",
                           name, *u->woj, *u->pow, *u->gmi, u->rodz)) {
                log("Dodano gminę " + inQuotes(name));
                stored.emplace(key, Stored{db_.lastInsertRowId(), name});
                ++changes;
            }
        }
        levelEnd(changes, "W spisie Gmin nie zaszły żadne zmiany!");
    }

private:
    Database& db_;
    const MergeHooks& hooks_;
    MergeResult& result_;
};

} // namespace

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

int stageTercFile(Database& db, const std::filesystem::path& file)
{
    util::CsvReader reader(';');
    try {
        reader.open(file);
    } catch (const util::CsvError& e) {
        throw TercFileError(std::string("Błąd odczytu z pliku!\n") + e.what());
    }
    std::vector<TercProblem> problems;
    static const char* const kCodeNames[] = {"WOJ", "POW", "GMI", "RODZ"};
    for (const auto& r : reader.records()) {
        if (r.fields.size() < static_cast<std::size_t>(kTercFields)) {
            problems.push_back({r.line, problemText(r.line, "za mało pól (" + std::to_string(r.fields.size()) +
                                                                ", potrzeba " + std::to_string(kTercFields) + ")")});
            continue;
        }
        std::string bad;
        for (int i = 0; i < 4; ++i) {
            const auto& f = r.fields[static_cast<std::size_t>(i)];
            if ((i == 0 || !f.empty()) && !isCode(f))
                bad += (bad.empty() ? "" : ", ") + std::string(kCodeNames[i]) + " \"" + f + "\" nie jest kodem";
        }
        if (!bad.empty())
            problems.push_back({r.line, problemText(r.line, bad)});
    }
    if (!problems.empty())
        throw TercFileError(std::move(problems));

    store::Savepoint unit(db, "terc_staging");
    db.exec("DELETE FROM t_load_csv");
    auto ins = db.prepare("INSERT INTO t_load_csv (woj, pow, gmi, rodz, nazwa, nazwa_dod) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    for (const auto& r : reader.records()) {
        ins.reset();
        // As text: the columns' integer affinity stores the codes as numbers and keeps an empty
        // field empty.
        ins.bindAll(r.fields[0], r.fields[1], r.fields[2], r.fields[3], r.fields[4], r.fields[5]);
        ins.run();
    }
    unit.commit();
    return reader.rowCount();
}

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
        if (stored.size() > word.size() + 1 &&
            sameNameIgnoringCase(stored.substr(stored.size() - word.size()), word) &&
            stored[stored.size() - word.size() - 1] == ' ') {
            base = stored.substr(0, stored.size() - word.size() - 1);
            suffix = std::string(stored.substr(base.size()));
            break;
        }
    }
    if (suffix.empty() && !stored.empty() && stored.back() == ' ') {
        base = stored.substr(0, stored.find_last_not_of(' ') + 1);
        suffix = " ";
    }
    if (sameNameIgnoringCase(base, nazwa))
        return std::nullopt;
    return std::string(nazwa) + suffix;
}

MergeResult mergeTerc(Database& db, const MergeHooks& hooks)
{
    MergeResult result;
    Merge merge(db, hooks, result);
    try {
        store::Savepoint all(db, "terc_merge");
        const auto units = stagedUnits(db);
        merge.voivodeships(units);
        merge.counties(units);
        merge.communes(units);
        all.commit();
    } catch (const std::exception& e) {
        if (hooks.levelDone)
            hooks.levelDone();
        result.failed = true;
        result.changes = 0;
        merge.log(std::string("Aktualizacja przerwana: ") + e.what());
        merge.log("Żadna zmiana nie została zapisana; dane TERYT pozostały bez zmian.");
    }
    return result;
}

} // namespace zentrix::maintenance
