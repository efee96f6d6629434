#include "plan/figures_state.h"

#include "catalogues/coefficient_set.h"
#include "herd/herd_fields.h"
#include "herd/storage_sizing.h"
#include "plan/parcel_fields.h"
#include "util/number_text.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

namespace zentrix::plan {

using store::Database;

namespace {

constexpr const char* kStateTable = "t_figures_state";
// Local time as the documents print it.
constexpr const char* kNow = "strftime('%d.%m.%Y %H:%M', 'now', 'localtime')";
// The seed's reason for farm-years with data from before the records.
constexpr const char* kUnknownReason = "nie wiadomo, z jakim zestawem współczynników je obliczono";

// How a farm table's row names its farm-year.
enum class Scope {
    Own,      // the row's id_info and id_year
    Parcel,   // through t_plan_nawozovy (id_plan_nawozovy)
    Contract, // through t_contract (id_contract)
};

// A table whose changes make figures out of date. Table and column names come from this fixed
// list and from the descriptor tables of the code, never from input.
struct Watched {
    std::string table;
    Scope scope;
    const char* reason;
    // The columns whose change counts; empty: every column.
    std::vector<std::string> columns;
    // Columns of `columns` never to count (the recalculations' results), when `columns` is empty.
    std::vector<std::string> results;
};

std::vector<std::string> herdInputs()
{
    std::vector<std::string> out{"id_info", "id_year"};
    for (const auto& f : herd::herdFields())
        if (f.access == herd::FieldAccess::Entered)
            out.emplace_back(f.column);
    return out;
}

std::vector<std::string> parcelInputs()
{
    std::vector<std::string> out{"id_info", "id_year"};
    for (const auto& f : parcelFields())
        if (f.access == ParcelFieldAccess::Entered || f.access == ParcelFieldAccess::Imported)
            out.emplace_back(f.column);
    return out;
}

std::vector<std::string> storageInputs()
{
    std::vector<std::string> out{"id_info", "id_year"};
    for (const auto& f : herd::storageFields())
        out.emplace_back(f.column);
    return out;
}

const std::vector<Watched>& farmTables()
{
    static const std::vector<Watched> tables{
        {"t_obrot_stada", Scope::Own, "obrót stada", herdInputs(), {}},
        {"t_plan_nawozovy", Scope::Own, "działki planu nawożenia", parcelInputs(), {}},
        {"t_plan_nawozovy_natural_detail", Scope::Parcel, "nawożenie działek nawozami naturalnymi", {}, {}},
        {"t_plan_nawozovy_mineral_detail", Scope::Parcel, "nawożenie działek nawozami mineralnymi", {},
         {"col_naw_mineral_tn_pow"}},
        {"t_list_natural", Scope::Own, "nawozy naturalne gospodarstwa", {},
         {"col_inv", "col_p", "saldo", "Proc_saldo"}},
        {"t_list_mineral_nitr_fert", Scope::Own, "nawozy mineralne gospodarstwa", {},
         {"col_inv", "saldo", "Proc_saldo"}},
        {"t_plita_obornika", Scope::Own, "odpowiedzi wymiarowania płyty i zbiorników", storageInputs(), {}},
        {"t_contract", Scope::Own, "umowy", {}, {}},
        {"t_contract_detail", Scope::Contract, "pozycje umów", {}, {}},
    };
    return tables;
}

// The reference tables and catalogues every farm-year's figures read.
std::vector<std::string> referenceTables()
{
    std::vector<std::string> out;
    for (const auto& t : catalogues::setTables())
        if (std::find(out.begin(), out.end(), t.table) == out.end())
            out.push_back(t.table);
    for (const char* t : {"t_group_animal", "t_list_natural_sprav", "t_list_mineral_sprav", "t_max_n_all",
                          "t_quantity_n_after_legumes", "t_term", "t_natural_fert"})
        if (std::find(out.begin(), out.end(), std::string(t)) == out.end())
            out.emplace_back(t);
    return out;
}

constexpr const char* kReferenceReason = "współczynniki lub katalogi";
constexpr const char* kSetReason = "wczytano inny zestaw współczynników";
constexpr const char* kClientReason = "ustawienia mieszania nawozów lub obrotu stada klienta";

std::string triggerName(const std::string& table, const char* op)
{
    return "t_figures_stale_" + table + "_" + op;
}

// The farm-year of the changed row, as two expressions over `row` (NEW or OLD).
std::pair<std::string, std::string> farmYearOf(Scope scope, const std::string& row)
{
    switch (scope) {
    case Scope::Own:
        return {row + ".id_info", row + ".id_year"};
    case Scope::Parcel:
        return {"(SELECT id_info FROM t_plan_nawozovy WHERE id = " + row + ".id_plan_nawozovy)",
                "(SELECT id_year FROM t_plan_nawozovy WHERE id = " + row + ".id_plan_nawozovy)"};
    case Scope::Contract:
        return {"(SELECT id_info FROM t_contract WHERE id = " + row + ".id_contract)",
                "(SELECT id_year FROM t_contract WHERE id = " + row + ".id_contract)"};
    }
    return {};
}

// "OLD.a IS NOT NEW.a OR …" over the columns.
std::string anyChanged(const std::vector<std::string>& columns)
{
    std::string out;
    for (const auto& c : columns)
        out += (out.empty() ? "" : " OR ") + ("OLD." + c + " IS NOT NEW." + c);
    return out.empty() ? "0" : out;
}

std::string columnList(const std::vector<std::string>& columns)
{
    std::string out;
    for (const auto& c : columns)
        out += (out.empty() ? "" : ", ") + c;
    return out;
}

// The columns of a table that count: the listed ones it has, or all but the results.
std::vector<std::string> countedColumns(Database& db, const Watched& w)
{
    std::vector<std::string> have;
    for (const auto& [name, type] : db.columns(w.table))
        have.push_back(name);
    const auto has = [&](const std::string& c) {
        return std::any_of(have.begin(), have.end(), [&](const std::string& h) {
            return std::equal(h.begin(), h.end(), c.begin(), c.end(),
                              [](char a, char b) { return std::tolower(a) == std::tolower(b); });
        });
    };
    std::vector<std::string> out;
    if (!w.columns.empty()) {
        for (const auto& c : w.columns)
            if (has(c))
                out.push_back(c);
        return out;
    }
    for (const auto& c : have)
        if (std::find(w.results.begin(), w.results.end(), c) == w.results.end())
            out.push_back(c);
    return out;
}

std::string markFarmYear(const std::pair<std::string, std::string>& fy, const char* reason)
{
    return "INSERT OR IGNORE INTO t_figures_state (id_info, id_year) VALUES (" + fy.first + ", " + fy.second +
           "); UPDATE t_figures_state SET stale_since = " + kNow + ", stale_reason = '" + reason +
           "' WHERE id_info = " + fy.first + " AND id_year = " + fy.second + " AND stale_since IS NULL; ";
}

std::string notAlreadyStale(const std::pair<std::string, std::string>& fy)
{
    return "NOT EXISTS (SELECT 1 FROM t_figures_state WHERE id_info = " + fy.first + " AND id_year = " +
           fy.second + " AND stale_since IS NOT NULL)";
}

std::string markEveryFarmYear(const char* reason)
{
    return std::string("UPDATE t_figures_state SET stale_since = ") + kNow + ", stale_reason = '" + reason +
           "' WHERE stale_since IS NULL; ";
}

struct Trigger {
    std::string name;
    std::string sql;
};

std::vector<Trigger> triggers(Database& db)
{
    std::vector<Trigger> out;
    for (const auto& w : farmTables()) {
        if (!db.tableExists(w.table))
            continue;
        const auto counted = countedColumns(db, w);
        const auto fresh = farmYearOf(w.scope, "NEW");
        const auto old = farmYearOf(w.scope, "OLD");
        out.push_back({triggerName(w.table, "ins"),
                       "CREATE TRIGGER " + triggerName(w.table, "ins") + " AFTER INSERT ON " + w.table +
                           " WHEN " + notAlreadyStale(fresh) + " BEGIN " + markFarmYear(fresh, w.reason) + "END"});
        out.push_back({triggerName(w.table, "upd"),
                       "CREATE TRIGGER " + triggerName(w.table, "upd") + " AFTER UPDATE OF " + columnList(counted) +
                           " ON " + w.table + " WHEN (" + anyChanged(counted) + ") AND (" + notAlreadyStale(fresh) +
                           " OR " + notAlreadyStale(old) + ") BEGIN " +
                           markFarmYear(fresh, w.reason) + markFarmYear(old, w.reason) + "END"});
        out.push_back({triggerName(w.table, "del"),
                       "CREATE TRIGGER " + triggerName(w.table, "del") + " AFTER DELETE ON " + w.table + " WHEN " +
                           notAlreadyStale(old) + " BEGIN " + markFarmYear(old, w.reason) + "END"});
    }
    for (const auto& table : referenceTables()) {
        if (!db.tableExists(table))
            continue;
        std::vector<std::string> all;
        for (const auto& [name, type] : db.columns(table))
            all.push_back(name);
        out.push_back({triggerName(table, "ins"), "CREATE TRIGGER " + triggerName(table, "ins") +
                                                      " AFTER INSERT ON " + table + " BEGIN " +
                                                      markEveryFarmYear(kReferenceReason) + "END"});
        out.push_back({triggerName(table, "upd"), "CREATE TRIGGER " + triggerName(table, "upd") +
                                                      " AFTER UPDATE ON " + table + " WHEN (" + anyChanged(all) +
                                                      ") BEGIN " + markEveryFarmYear(kReferenceReason) + "END"});
        out.push_back({triggerName(table, "del"), "CREATE TRIGGER " + triggerName(table, "del") +
                                                      " AFTER DELETE ON " + table + " BEGIN " +
                                                      markEveryFarmYear(kReferenceReason) + "END"});
    }
    if (db.tableExists("t_coef_set")) {
        out.push_back({triggerName("t_coef_set", "ins"), "CREATE TRIGGER " + triggerName("t_coef_set", "ins") +
                                                             " AFTER INSERT ON t_coef_set BEGIN " +
                                                             markEveryFarmYear(kSetReason) + "END"});
        out.push_back({triggerName("t_coef_set", "upd"),
                       "CREATE TRIGGER " + triggerName("t_coef_set", "upd") +
                           " AFTER UPDATE OF name, vintage ON t_coef_set WHEN (" +
                           anyChanged({"name", "vintage"}) + ") BEGIN " + markEveryFarmYear(kSetReason) + "END"});
    }
    if (db.tableExists("t_info")) {
        std::vector<std::string> flags;
        for (const auto& [name, type] : db.columns("t_info"))
            for (const char* f : {"Ob_mix", "Gnca_mix", "Pomiot_mix", "Odch_mix", "Ob_s_view"})
                if (name == f)
                    flags.push_back(name);
        if (!flags.empty())
            out.push_back({triggerName("t_info", "upd"),
                           "CREATE TRIGGER " + triggerName("t_info", "upd") + " AFTER UPDATE OF " +
                               columnList(flags) + " ON t_info WHEN (" + anyChanged(flags) +
                               ") BEGIN UPDATE t_figures_state SET stale_since = " + kNow + ", stale_reason = '" +
                               kClientReason + "' WHERE id_info = NEW.id AND stale_since IS NULL; END"});
    }
    return out;
}

// The farm-years that hold any data.
void seedFarmYears(Database& db)
{
    std::string sources;
    for (const auto& w : farmTables())
        if (w.scope == Scope::Own && db.tableExists(w.table))
            sources += (sources.empty() ? "" : " UNION ") + ("SELECT id_info, id_year FROM " + w.table);
    if (sources.empty())
        return;
    db.exec("INSERT OR IGNORE INTO t_figures_state (id_info, id_year, stale_since, stale_reason) "
            "SELECT id_info, id_year, " + std::string(kNow) + ", ?1 FROM (" + sources +
                ") WHERE id_info IS NOT NULL AND id_year IS NOT NULL",
            kUnknownReason);
}

// FNV-1a, 64 bits.
struct Fingerprint {
    std::uint64_t h = 14695981039346656037ULL;
    void add(std::string_view s)
    {
        for (unsigned char c : s) {
            h ^= c;
            h *= 1099511628211ULL;
        }
        h ^= 0x1f; // a separator no text holds
        h *= 1099511628211ULL;
    }
    std::string hex() const
    {
        char buf[17];
        std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
        return buf;
    }
};

FiguresState readState(store::Statement& st)
{
    FiguresState s;
    s.farmYear = {st.getInt64(0), st.getInt64(1)};
    s.clientName = st.getOptText(2).value_or("");
    s.year = st.getOptText(3).value_or("");
    s.computedAt = st.getOptText(4);
    s.set.name = st.getOptText(5).value_or("");
    s.set.vintage = st.getOptText(6).value_or("");
    s.set.changed = static_cast<int>(st.getOptInt64(7).value_or(0));
    s.set.fingerprint = st.getOptText(8).value_or("");
    s.staleSince = st.getOptText(9);
    s.staleReason = st.getOptText(10).value_or("");
    // A record made by a change before any computation is out of date from that change on.
    if (!s.computedAt && !s.staleSince)
        s.staleSince = std::string();
    return s;
}

constexpr const char* kStateSelect =
    "SELECT s.id_info, s.id_year, i.name_firm, y.year, s.computed_at, s.set_name, s.set_vintage, s.set_changed, "
    "s.set_fingerprint, s.stale_since, s.stale_reason FROM t_figures_state s "
    "LEFT JOIN t_info i ON i.id = s.id_info LEFT JOIN t_year y ON y.id = s.id_year ";

} // namespace

SetStamp currentSetStamp(Database& db)
{
    const auto info = catalogues::setInfo(db);
    SetStamp stamp{info.name, info.vintage, info.changed, {}};
    Fingerprint f;
    for (const auto& v : catalogues::exportSet(db).values) {
        f.add(v.table);
        f.add(std::to_string(v.rowId));
        f.add(v.column);
        f.add(v.value ? util::shortestDecimalText(*v.value) : std::string());
    }
    stamp.fingerprint = f.hex();
    return stamp;
}

const SetStamp& SetStampCache::current(Database& db)
{
    const auto version = db.scalar<std::int64_t>("PRAGMA data_version");
    if (!version_ || !version || *version != *version_) {
        stamp_ = currentSetStamp(db);
        version_ = version;
    }
    return stamp_;
}

void ensureFiguresState(Database& db)
{
    const bool haveTable = db.tableExists(kStateTable);
    auto wanted = triggers(db);
    // The triggers as the file holds them: one missing or of an earlier wording is made anew.
    std::map<std::string, std::string> present;
    {
        auto st = db.prepare(
            "SELECT name, sql FROM sqlite_master WHERE type = 'trigger' AND name LIKE 't_figures_stale_%'");
        while (st.step())
            present.emplace(st.getText(0), st.getOptText(1).value_or(""));
    }
    const auto same = [&](const Trigger& t) {
        const auto it = present.find(t.name);
        return it != present.end() && it->second == t.sql;
    };
    if (haveTable && std::all_of(wanted.begin(), wanted.end(), same))
        return;

    store::Savepoint unit(db, "figures_state");
    if (!haveTable) {
        db.execScript("CREATE TABLE t_figures_state (id_info INTEGER NOT NULL, id_year INTEGER NOT NULL, "
                      "computed_at TEXT, set_name TEXT, set_vintage TEXT, set_changed INTEGER, set_fingerprint TEXT, "
                      "stale_since TEXT, stale_reason TEXT, PRIMARY KEY (id_info, id_year));");
        seedFarmYears(db);
    }
    for (const auto& t : wanted) {
        if (same(t))
            continue;
        if (present.count(t.name))
            db.execScript("DROP TRIGGER \"" + t.name + "\";"); // a name of the program's own list
        db.execScript(t.sql);
    }
    unit.commit();
}

void markComputed(Database& db, app::FarmYear farmYear, const SetStamp& stamp)
{
    db.exec("INSERT OR IGNORE INTO t_figures_state (id_info, id_year) VALUES (?1, ?2)", farmYear.clientId,
            farmYear.yearId);
    db.exec("UPDATE t_figures_state SET computed_at = " + std::string(kNow) +
                ", set_name = ?3, set_vintage = ?4, set_changed = ?5, set_fingerprint = ?6, stale_since = NULL, "
                "stale_reason = NULL WHERE id_info = ?1 AND id_year = ?2",
            farmYear.clientId, farmYear.yearId, stamp.name, stamp.vintage, stamp.changed, stamp.fingerprint);
}

std::optional<FiguresState> figuresState(Database& db, app::FarmYear farmYear)
{
    if (!db.tableExists(kStateTable))
        return std::nullopt;
    auto st = db.prepare(std::string(kStateSelect) + "WHERE s.id_info = ?1 AND s.id_year = ?2");
    st.bindAll(farmYear.clientId, farmYear.yearId);
    if (!st.step())
        return std::nullopt;
    return readState(st);
}

std::vector<FiguresState> figuresStates(Database& db, std::optional<std::int64_t> clientId)
{
    std::vector<FiguresState> out;
    if (!db.tableExists(kStateTable))
        return out;
    auto st = db.prepare(std::string(kStateSelect) +
                         "WHERE ?1 IS NULL OR s.id_info = ?1 ORDER BY s.id_info, y.year, s.id_year");
    st.bindAll(clientId);
    while (st.step())
        out.push_back(readState(st));
    return out;
}

std::vector<std::int64_t> clientsWithStaleFigures(Database& db)
{
    std::vector<std::int64_t> out;
    if (!db.tableExists(kStateTable))
        return out;
    auto st = db.prepare("SELECT DISTINCT id_info FROM t_figures_state "
                         "WHERE stale_since IS NOT NULL OR computed_at IS NULL ORDER BY id_info");
    while (st.step())
        out.push_back(st.getInt64(0));
    return out;
}

namespace {

// " od 13.12.2026 10:15 (zmieniono: obrót stada)", or " (nie obliczono)" for a farm-year never
// computed as a whole.
std::string staleDetail(const FiguresState& state)
{
    std::string out;
    if (state.staleSince && !state.staleSince->empty())
        out += " od " + *state.staleSince;
    if (!state.staleReason.empty())
        out += " (zmieniono: " + state.staleReason + ")";
    else if (!state.computedAt)
        out += " (nie obliczono)";
    return out;
}

} // namespace

std::string stateText(const FiguresState& state)
{
    if (state.current())
        return std::string(kCurrentText);
    return std::string(kStaleText) + staleDetail(state);
}

std::string computedLine(const FiguresState& state)
{
    if (!state.computedAt)
        return "Nie obliczono";
    const std::string day = state.computedAt->substr(0, 10);
    std::string out = "Obliczono " + day + " według zestawu " + (state.set.name.empty() ? "bez nazwy" : state.set.name);
    if (!state.set.vintage.empty())
        out += " (rocznik " + state.set.vintage + ")";
    return out;
}

std::string staleBarText(const FiguresState& state)
{
    return "Obliczenia nieaktualne" + staleDetail(state);
}

} // namespace zentrix::plan
