#include "store/backup.h"

#include "store/upgrade.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <system_error>

namespace zentrix::store {

namespace fs = std::filesystem;

namespace {

// Days since 1970-01-01 of a civil date.
long daysFromCivil(const util::Date& d)
{
    const int y = d.year - (d.month <= 2 ? 1 : 0);
    const long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned mp = static_cast<unsigned>(d.month + (d.month > 2 ? -3 : 9));
    const unsigned doy = (153 * mp + 2) / 5 + static_cast<unsigned>(d.day) - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long>(doe) - 719468;
}

std::string isoDate(const util::Date& d)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year, d.month, d.day);
    return text;
}

// The day of a daily copy's name "db-yyyy-mm-dd.db", or nothing for any other name.
std::optional<util::Date> dailyCopyDay(const fs::path& file)
{
    const std::string name = file.filename().string();
    if (name.size() != 16 || name.rfind("db-", 0) != 0 || name.substr(13) != ".db" || name[7] != '-' ||
        name[10] != '-')
        return std::nullopt;
    for (std::size_t i : {3u, 4u, 5u, 6u, 8u, 9u, 11u, 12u})
        if (name[i] < '0' || name[i] > '9')
            return std::nullopt;
    const util::Date d{std::stoi(name.substr(3, 4)), std::stoi(name.substr(8, 2)), std::stoi(name.substr(11, 2))};
    if (!util::isValid(d))
        return std::nullopt;
    return d;
}

// Copies the whole of `from` into `to` with the online backup; throws the engine's text.
void backupPages(sqlite3* to, sqlite3* from)
{
    sqlite3_backup* b = sqlite3_backup_init(to, "main", from, "main");
    if (!b)
        throw DatabaseError(sqlite3_errcode(to), sqlite3_errmsg(to));
    int rc = SQLITE_OK;
    do {
        rc = sqlite3_backup_step(b, -1);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
            sqlite3_sleep(50);
    } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
    sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE)
        throw DatabaseError(rc, sqlite3_errcode(to) != SQLITE_OK ? sqlite3_errmsg(to) : sqlite3_errstr(rc));
}

void removeQuietly(const fs::path& p)
{
    std::error_code ec;
    fs::remove(p, ec);
    fs::path journal = p;
    journal += "-journal";
    fs::remove(journal, ec);
}

fs::path partialName(const fs::path& target, const char* suffix)
{
    fs::path p = target;
    p += suffix;
    return p;
}

std::string notACopy(const fs::path& source, const std::string& why)
{
    return "Plik \"" + source.string() + "\" nie jest kopią bazy danych programu (" + why +
           "). Baza danych nie została zmieniona.";
}

} // namespace

void copyDatabase(Database& db, const std::string& key, const fs::path& target)
{
    const fs::path partial = partialName(target, ".part");
    const auto fail = [&](const std::string& why) {
        removeQuietly(partial);
        return CopyError("Nie udało się zapisać kopii bazy danych do pliku \"" + target.string() + "\": " + why);
    };
    std::error_code ec;
    if (!target.parent_path().empty())
        fs::create_directories(target.parent_path(), ec);
    if (ec)
        throw fail(ec.message());
    removeQuietly(partial);
    try {
        auto copy = Database::open(partial, key, Database::Mode::Create);
        backupPages(copy.handle(), db.handle());
        // Reading the copy back through its key proves it whole.
        copy.execScript("SELECT count(*) FROM sqlite_master;");
    } catch (const std::exception& e) {
        throw fail(e.what());
    }
    fs::rename(partial, target, ec);
    if (ec)
        throw fail(ec.message());
}

std::string copyFileName(const util::Date& day, int hour, int minute, int second)
{
    char time[16];
    std::snprintf(time, sizeof time, "%02d%02d%02d", hour, minute, second);
    return "db-" + isoDate(day) + "-" + time + ".db";
}

Retention dailyRetention(const fs::path& folder, const util::Date& today)
{
    std::map<long, fs::path> copies; // by day
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec))
            continue;
        if (const auto day = dailyCopyDay(it->path()))
            copies[daysFromCivil(*day)] = it->path();
    }
    // The last copy of each month: the latest day found of that year and month.
    std::map<int, long> lastOfMonth;
    for (const auto& [day, file] : copies) {
        const auto d = *dailyCopyDay(file);
        long& last = lastOfMonth[d.year * 12 + d.month];
        last = std::max(last, day);
    }
    const long now = daysFromCivil(today);
    Retention r;
    for (const auto& [day, file] : copies) {
        const auto d = *dailyCopyDay(file);
        const bool recent = day > now - 14 && day <= now;
        const bool monthly = lastOfMonth[d.year * 12 + d.month] == day;
        (recent || monthly ? r.kept : r.dropped).push_back(file);
    }
    return r;
}

std::optional<fs::path> makeDailyCopy(Database& db, const std::string& key, const fs::path& folder,
                                      const util::Date& today)
{
    const fs::path target = folder / ("db-" + isoDate(today) + ".db");
    std::error_code ec;
    if (fs::exists(target, ec))
        return std::nullopt;
    copyDatabase(db, key, target);
    for (const auto& old : dailyRetention(folder, today).dropped)
        fs::remove(old, ec);
    return target;
}

RestoreResult restoreDatabase(Database& db, const std::string& key, const fs::path& source,
                              const fs::path& asideFolder, app::Log& log)
{
    std::error_code ec;
    if (!fs::is_regular_file(source, ec))
        throw CopyError("Nie ma pliku \"" + source.string() + "\". Baza danych nie została zmieniona.");

    // The offered file is only read: the checks and the upgrade work on a copy of it.
    const fs::path work = partialName(db.path(), ".restore");
    removeQuietly(work);
    fs::copy_file(source, work, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        removeQuietly(work);
        throw CopyError("Nie udało się odczytać pliku \"" + source.string() + "\": " + ec.message() +
                        ". Baza danych nie została zmieniona.");
    }
    struct Cleanup {
        fs::path file;
        ~Cleanup() { removeQuietly(file); }
    } cleanup{work};

    RestoreResult result;
    std::optional<Database> copy;
    try {
        copy.emplace(Database::open(work, key));
    } catch (const std::exception&) {
        throw CopyError(notACopy(source, "nie otwiera się kluczem programu"));
    }
    if (!copy->tableExists("t_options") || !copy->tableExists("t_info"))
        throw CopyError(notACopy(source, "brak tabel programu"));
    try {
        result.version = readVersion(*copy);
    } catch (const std::exception& e) {
        throw CopyError(notACopy(source, e.what()));
    }
    const auto& known = knownVersions();
    if (std::find(known.begin(), known.end(), result.version) == known.end())
        throw CopyError(notACopy(source, "nieznana wersja bazy danych \"" + result.version + "\""));

    UpgradeOptions options;
    options.backup = false;
    try {
        updateDataDb(*copy, log, options);
    } catch (const std::exception& e) {
        throw CopyError(upgradeFailedMessage(readVersion(*copy), e.what()) + ". Baza danych nie została zmieniona.");
    }
    if (const auto reached = readVersion(*copy); reached != kCurrentVersion)
        throw CopyError(versionNotReachedMessage(reached) + ". Baza danych nie została zmieniona.");

    const auto now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const util::Date day{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
    result.setAside = asideFolder / ("przed-przywroceniem-" + copyFileName(day, local.tm_hour, local.tm_min, local.tm_sec));
    copyDatabase(db, key, result.setAside);

    try {
        backupPages(db.handle(), copy->handle());
    } catch (const std::exception& e) {
        throw CopyError("Nie udało się przywrócić bazy danych z pliku \"" + source.string() + "\": " + e.what() +
                        ". Poprzednia baza jest w pliku \"" + result.setAside.string() + "\".");
    }
    return result;
}

} // namespace zentrix::store
