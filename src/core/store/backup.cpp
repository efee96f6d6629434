#include "store/backup.h"

#include "store/upgrade.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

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

std::string notACopy(const fs::path& source, const std::string& why)
{
    return "Plik \"" + source.string() + "\" nie jest kopią bazy danych programu (" + why +
           "). Baza danych nie została zmieniona.";
}

constexpr const char* kUnchanged = " Baza danych nie została zmieniona.";

// "yyyy-mm-dd-hhmmss" of the moment.
std::string momentText()
{
    const auto now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[80]; // room for any value the fields may hold
    std::snprintf(text, sizeof text, "%04d-%02d-%02d-%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

// The copy of the file of `db` as it stands, to `folder`/`name` under a name of its own. The
// caller holds the file against writers (a transaction of `db`).
fs::path copyFileOf(const Database& db, const fs::path& folder, const std::string& name)
{
    util::makePrivateFolder(folder);
    util::AtomicFile file(folder / name, util::AtomicFile::Existing::KeepAndNumber);
    // Read through the engine's own descriptor of the file: opening and closing another one would
    // drop the locks the engine holds on it (they belong to the process, not the descriptor).
    sqlite3_file* raw = nullptr;
    if (sqlite3_file_control(db.handle(), "main", SQLITE_FCNTL_FILE_POINTER, &raw) != SQLITE_OK || !raw ||
        !raw->pMethods)
        throw util::FileWriteError("Nie można odczytać pliku bazy danych \"" + db.path().string() + "\".",
                                   "nie można odczytać pliku bazy danych");
    sqlite3_int64 size = 0;
    if (raw->pMethods->xFileSize(raw, &size) != SQLITE_OK)
        throw util::FileWriteError("Nie można odczytać pliku bazy danych \"" + db.path().string() + "\".",
                                   "nie można odczytać pliku bazy danych");
    std::vector<char> buffer(1 << 16);
    for (sqlite3_int64 at = 0; at < size;) {
        const int n = static_cast<int>(std::min<sqlite3_int64>(static_cast<sqlite3_int64>(buffer.size()), size - at));
        if (raw->pMethods->xRead(raw, buffer.data(), n, at) != SQLITE_OK)
            throw util::FileWriteError("Nie można odczytać pliku bazy danych \"" + db.path().string() + "\".",
                                       "błąd odczytu pliku bazy danych");
        file.write(buffer.data(), static_cast<std::size_t>(n));
        at += n;
    }
    file.commit();
    return file.target();
}

std::string quoteName(const std::string& name)
{
    std::string out = "\"";
    for (const char c : name)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// Copies the rows of `table` from `from` into the same table of `to`, each value as the engine's
// own value, whatever its type; throws DatabaseError.
void copyRows(sqlite3* from, sqlite3* to, const std::string& table)
{
    struct Finalize {
        sqlite3_stmt* st = nullptr;
        ~Finalize() { sqlite3_finalize(st); }
    } read, write;
    const std::string select = "SELECT * FROM " + quoteName(table);
    if (sqlite3_prepare_v2(from, select.c_str(), -1, &read.st, nullptr) != SQLITE_OK)
        throw DatabaseError(sqlite3_errcode(from), sqlite3_errmsg(from));
    const int columns = sqlite3_column_count(read.st);
    std::string insert = "INSERT INTO " + quoteName(table) + " VALUES (";
    for (int c = 0; c < columns; ++c)
        insert += c ? ",?" : "?";
    insert += ")";
    if (sqlite3_prepare_v2(to, insert.c_str(), -1, &write.st, nullptr) != SQLITE_OK)
        throw DatabaseError(sqlite3_errcode(to), sqlite3_errmsg(to));
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(read.st)) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c)
            sqlite3_bind_value(write.st, c + 1, sqlite3_column_value(read.st, c));
        if (sqlite3_step(write.st) != SQLITE_DONE)
            throw DatabaseError(sqlite3_errcode(to), sqlite3_errmsg(to));
        sqlite3_reset(write.st);
    }
    if (rc != SQLITE_DONE)
        throw DatabaseError(sqlite3_errcode(from), sqlite3_errmsg(from));
}

// Replaces every table, index, trigger and view of `db` (in its open transaction) by those of
// `from`, with their rows.
void replaceContent(Database& db, Database& from)
{
    struct Object {
        std::string type, name, sql;
    };
    std::vector<Object> old, fresh;
    {
        auto st = db.prepare("SELECT type, name, '' FROM sqlite_master WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                             "AND type IN ('table', 'view') ORDER BY type = 'table'");
        while (st.step())
            old.push_back({st.getText(0), st.getText(1), {}});
    }
    for (const auto& o : old)
        db.execScript((o.type == "view" ? "DROP VIEW " : "DROP TABLE ") + quoteName(o.name) + ";");
    {
        auto st = from.prepare("SELECT type, name, sql FROM sqlite_master WHERE sql IS NOT NULL AND "
                               "name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid");
        while (st.step())
            fresh.push_back({st.getText(0), st.getText(1), st.getText(2)});
    }
    for (const auto& o : fresh)
        if (o.type == "table")
            db.execScript(o.sql + ";");
    for (const auto& o : fresh) {
        if (o.type != "table")
            continue;
        copyRows(from.handle(), db.handle(), o.name);
    }
    if (from.tableExists("sqlite_sequence") && db.tableExists("sqlite_sequence")) {
        db.execScript("DELETE FROM sqlite_sequence;");
        auto st = from.prepare("SELECT name, seq FROM sqlite_sequence");
        while (st.step())
            db.exec("INSERT INTO sqlite_sequence (name, seq) VALUES (?1, ?2)", st.getText(0), st.getInt64(1));
    }
    for (const auto& o : fresh)
        if (o.type != "table")
            db.execScript(o.sql + ";");
    const auto version = from.scalar<std::int64_t>("PRAGMA user_version").value_or(0);
    db.execScript("PRAGMA user_version = " + std::to_string(version) + ";");
}

} // namespace

fs::path copyDatabase(Database& db, const std::string& key, const fs::path& target, util::AtomicFile::Existing existing)
{
    try {
        const fs::path real = util::resolveWriteTarget(target);
        if (real.has_parent_path())
            util::makePrivateFolders(real.parent_path());
        util::AtomicFile file(target, existing);
        {
            auto copy = Database::open(file.temporaryPath(), key, Database::Mode::Create);
            // The whole file is flushed to disk by the safe save; a kill leaves only its temporary file.
            copy.execScript("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;");
            backupPages(copy.handle(), db.handle());
            // Reading the copy back through its key proves it whole.
            copy.execScript("SELECT count(*) FROM sqlite_master;");
        }
        file.commit();
        return file.target();
    } catch (const util::FileWriteError& e) {
        throw CopyError("Nie udało się zapisać kopii bazy danych do pliku \"" + target.string() + "\": " +
                        (e.cause().empty() ? std::string(e.what()) : e.cause() + "."));
    } catch (const std::exception& e) {
        throw CopyError("Nie udało się zapisać kopii bazy danych do pliku \"" + target.string() + "\": " + e.what());
    }
}

fs::path copiesFolder(const fs::path& database)
{
    return database.parent_path() / "kopie";
}

fs::path copyBeforeUpgrade(const Database& db, const std::string& version)
{
    const fs::path folder = copiesFolder(db.path());
    const std::string moment = momentText();
    const std::string head = "przed-aktualizacja-" + db.path().stem().string() + "-" +
                             (version.empty() ? std::string("0") : version) + "-";
    // One copy per database, starting version and day: a step that keeps failing does not copy
    // the database again at every start (the first copy is the file as it was before any).
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string found = it->path().filename().string();
        if (found.rfind(head + moment.substr(0, 10) + "-", 0) == 0 && it->is_regular_file(ec))
            return it->path();
    }
    const std::string name = head + moment + ".db";
    // A read transaction keeps writers of other processes off the file while its bytes are read.
    sqlite3* handle = db.handle();
    const bool own = sqlite3_get_autocommit(handle) != 0 &&
                     sqlite3_exec(handle, "BEGIN; SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr) == SQLITE_OK;
    struct End {
        sqlite3* handle;
        bool own;
        ~End()
        {
            if (own)
                sqlite3_exec(handle, "ROLLBACK;", nullptr, nullptr, nullptr);
        }
    } end{handle, own};
    try {
        return copyFileOf(db, folder, name);
    } catch (const util::FileWriteError& e) {
        std::error_code ignored;
        const fs::path shown = fs::absolute(folder, ignored);
        throw BackupError(shown.empty() ? folder : shown, e.cause().empty() ? e.what() : e.cause());
    }
}

void removeAbandonedFiles(const fs::path& database) noexcept
{
    util::removeAbandonedTemporaries(database.has_parent_path() ? database.parent_path() : fs::path("."));
    util::removeAbandonedTemporaries(copiesFolder(database));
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
    try {
        util::makePrivateFolder(folder);
    } catch (const util::FileWriteError& e) {
        throw CopyError(e.what());
    }
    copyDatabase(db, key, target, util::AtomicFile::Existing::KeepAndNumber);
    for (const auto& old : dailyRetention(folder, today).dropped)
        fs::remove(old, ec);
    return target;
}

namespace {

// Whole megabytes, rounded up (what is needed) or down (what is free).
std::string megabytes(unsigned long long bytes, bool up = true)
{
    return std::to_string((bytes + (up ? (1 << 20) - 1 : 0)) >> 20) + " MB";
}

// Free bytes for this user on the disk of `folder`, or nothing when it cannot be told.
std::optional<unsigned long long> freeBytes(const fs::path& folder)
{
    struct statvfs vs {};
    if (::statvfs(folder.c_str(), &vs) != 0)
        return std::nullopt;
    return static_cast<unsigned long long>(vs.f_bavail) * vs.f_frsize;
}

// Refuses a restore the disks have no room for: the work copy of the file offered, the growth of
// the database and its journal beside the database, the copy of the database as it was in the
// copies folder.
void checkRoom(const fs::path& database, const fs::path& asideFolder, unsigned long long offered)
{
    std::error_code ec;
    const unsigned long long current = fs::file_size(database, ec);
    const fs::path dataFolder = database.has_parent_path() ? database.parent_path() : fs::path(".");
    struct stat data {}, aside {};
    const bool asideKnown = ::stat(fs::exists(asideFolder, ec) ? asideFolder.c_str() : dataFolder.c_str(), &aside) == 0;
    const bool sameDisk = !asideKnown || (::stat(dataFolder.c_str(), &data) == 0 && data.st_dev == aside.st_dev);
    unsigned long long besideDatabase = offered + (offered > current ? offered - current : 0) + current;
    if (sameDisk)
        besideDatabase += current;
    auto check = [&](const fs::path& folder, unsigned long long needed) {
        const auto free = freeBytes(folder);
        if (free && *free < needed)
            throw CopyError("Za mało miejsca na dysku w folderze \"" + folder.string() + "\": przywrócenie potrzebuje " +
                            megabytes(needed) + ", wolnych jest " + megabytes(*free, false) + "." + kUnchanged);
    };
    check(dataFolder, besideDatabase);
    if (!sameDisk)
        check(asideFolder, current);
}

// The first line of the engine's integrity check of `copy`, "ok" for a sound file.
std::string integrity(Database& copy)
{
    auto st = copy.prepare("PRAGMA integrity_check(1)");
    return st.step() ? st.getOptText(0).value_or("?") : "?";
}

} // namespace

RestoreResult restoreDatabase(Database& db, const std::string& key, const fs::path& source,
                              const fs::path& asideFolder, app::Log& log, const PasswordSource& askCopyPassword)
{
    removeAbandonedFiles(db.path());
    util::removeAbandonedTemporaries(asideFolder);

    // 1. The file offered, where it lies and only read: a regular file that opens with the key
    //    and holds this program's tables of a known version.
    struct stat st {};
    if (::stat(source.c_str(), &st) != 0)
        throw CopyError("Nie ma pliku \"" + source.string() + "\"." + kUnchanged);
    if (!S_ISREG(st.st_mode))
        throw CopyError(notACopy(source, S_ISDIR(st.st_mode) ? "to jest folder" : "to nie jest zwykły plik"));
    // A database file, encrypted or not, is a whole number of pages (512 bytes at the least): a file
    // of another shape is no copy, and no password is asked for it.
    if (st.st_size == 0 || st.st_size % 512 != 0)
        throw CopyError(notACopy(source, "to nie jest plik bazy danych"));
    RestoreResult result;
    std::optional<Database> offered;
    try {
        // A copy made under the database's own password opens with it; one of the program's key
        // or of another password goes through the opening of a protected file.
        if (db.key() != key) {
            try {
                offered.emplace(Database::open(source, db.key(), Database::Mode::ReadOnly));
            } catch (const DatabaseError&) {
            }
        }
        if (!offered)
            offered.emplace(openWithPassword(source, key, Database::Mode::ReadOnly, askCopyPassword));
    } catch (const PasswordError& e) {
        if (std::string(e.what()) == kPasswordNeededText)
            throw CopyError(notACopy(source, "nie otwiera się kluczem programu ani hasłem bazy danych; jeśli kopia "
                                             "ma własne hasło, podaj je"));
        throw CopyError("Nieprawidłowe hasło kopii \"" + source.string() + "\"." + kUnchanged);
    } catch (const std::exception&) {
        throw CopyError(notACopy(source, "nie otwiera się kluczem programu"));
    }
    try {
        if (!offered->tableExists("t_options") || !offered->tableExists("t_info"))
            throw CopyError(notACopy(source, "brak tabel programu"));
        result.version = readVersion(*offered);
    } catch (const CopyError&) {
        throw;
    } catch (const std::exception& e) {
        throw CopyError(notACopy(source, e.what()));
    }
    const auto& known = knownVersions();
    if (std::find(known.begin(), known.end(), result.version) == known.end())
        throw CopyError(notACopy(source, "nieznana wersja bazy danych \"" + result.version + "\""));

    // 2. Room for the work.
    checkRoom(db.path(), asideFolder, static_cast<unsigned long long>(st.st_size));

    // 3. Every page of it sound.
    std::string sound;
    try {
        sound = integrity(*offered);
    } catch (const std::exception& e) {
        sound = e.what();
    }
    if (sound != "ok")
        throw CopyError("Plik \"" + source.string() + "\" jest uszkodzony i nie może zastąpić bazy danych (" + sound +
                        ")." + kUnchanged);

    // 4. The work copy beside the database (the offered file stays as it is), brought up to the
    //    current version. It is never kept: its temporary file goes when the restore ends.
    const fs::path dataFolder = db.path().has_parent_path() ? db.path().parent_path() : fs::path(".");
    const auto prepareFailed = [&](const std::string& why) {
        return CopyError("Nie udało się przygotować przywrócenia w folderze \"" + dataFolder.string() + "\": " + why +
                         (!why.empty() && why.back() == '.' ? "" : ".") + kUnchanged);
    };
    std::optional<util::AtomicFile> workFile;
    std::optional<Database> work;
    try {
        workFile.emplace(db.path(), util::AtomicFile::Existing::KeepAndNumber);
        // Under the database's own key: its rows are the database's.
        work.emplace(Database::open(workFile->temporaryPath(), db.key(), Database::Mode::Create));
        backupPages(work->handle(), offered->handle());
    } catch (const util::FileWriteError& e) {
        throw prepareFailed(e.cause().empty() ? e.what() : e.cause());
    } catch (const std::exception& e) {
        throw prepareFailed(e.what());
    }
    offered.reset();
    UpgradeOptions options;
    options.backup = false;
    try {
        updateDataDb(*work, log, options);
    } catch (const std::exception& e) {
        throw CopyError(upgradeFailedMessage(readVersion(*work), e.what()) + "." + kUnchanged);
    }
    if (const auto reached = readVersion(*work); reached != kCurrentVersion)
        throw CopyError(versionNotReachedMessage(reached) + "." + kUnchanged);

    // 5. Under the write lock, from the copy of the database as it was to the last row replaced:
    //    no other process writes in between.
    try {
        Savepoint lock(db, "restore");
        db.execScript("SELECT count(*) FROM sqlite_master;");
        try {
            result.setAside = copyFileOf(db, asideFolder, "przed-przywroceniem-" + db.path().stem().string() + "-" +
                                                              momentText() + ".db");
        } catch (const util::FileWriteError& e) {
            throw CopyError("Nie udało się zapisać kopii obecnej bazy danych w folderze \"" + asideFolder.string() +
                            "\": " + (e.cause().empty() ? e.what() : e.cause()) + "." + kUnchanged);
        }
        try {
            replaceContent(db, *work);
            lock.commit();
        } catch (const std::exception& e) {
            throw CopyError("Nie udało się przywrócić bazy danych z pliku \"" + source.string() + "\": " + e.what() +
                            kUnchanged + " Jej kopia jest w pliku \"" + result.setAside.string() + "\".");
        }
    } catch (const DatabaseError& e) {
        // The lock itself: another process held the file too long.
        throw CopyError(std::string(e.what()) + kUnchanged);
    }
    return result;
}

} // namespace zentrix::store
