#include "store/database.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <system_error>

#include <unistd.h>

namespace zentrix::store {

namespace {

std::atomic<app::Log*> engineLog{nullptr};

// The translated failures, by the engine's primary result code.
const char* translatedText(int code)
{
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return "Baza danych jest zajęta: inny program (okno programu albo zentrix-cli) zapisuje do "
               "tego samego pliku i nie skończył w ciągu kilku sekund. Spróbuj ponownie za chwilę.";
    case SQLITE_NOTADB:
        return "Plik nie jest bazą danych programu albo jest zaszyfrowany innym kluczem.";
    case SQLITE_CORRUPT:
        return "Plik bazy danych jest uszkodzony.";
    case SQLITE_READONLY:
        return "Nie można zapisać bazy danych: plik albo jego folder jest tylko do odczytu.";
    case SQLITE_FULL:
        return "Nie można zapisać bazy danych: brak miejsca na dysku.";
    case SQLITE_IOERR:
        return "Błąd odczytu albo zapisu pliku bazy danych na dysku.";
    case SQLITE_CANTOPEN:
        return "Nie można otworzyć pliku bazy danych.";
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return "Brak uprawnień do pliku bazy danych.";
    case SQLITE_NOMEM:
        return "Za mało pamięci na operację na bazie danych.";
    default:
        return nullptr;
    }
}

std::string engineMessage(sqlite3* db, int rc)
{
    if (db) {
        const char* msg = sqlite3_errmsg(db);
        if (msg && *msg)
            return msg;
    }
    return sqlite3_errstr(rc);
}

// The key pragma cannot take a bound value: this is the one place it is quoted.
std::string quoteLiteral(std::string_view text)
{
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "''";
        else
            out += c;
    }
    out += '\'';
    return out;
}

std::string quoteIdentifier(std::string_view name)
{
    std::string out = "\"";
    for (char c : name) {
        if (c == '"')
            out += "\"\"";
        else
            out += c;
    }
    out += '"';
    return out;
}

} // namespace

std::string engineFailureText(int code, const std::string& engineText)
{
    if (const char* text = translatedText(code))
        return text;
    return engineText;
}

void setEngineLog(app::Log* log)
{
    engineLog.store(log);
}

DatabaseError::DatabaseError(int code, const std::string& engineText)
    : std::runtime_error(engineFailureText(code, engineText)), code_(code), engineText_(engineText)
{
    if (translatedText(code)) {
        if (app::Log* log = engineLog.load())
            log->write(app::errorLine(className(), engineText));
    }
}

Database Database::open(const std::filesystem::path& path, const std::string& key, Mode mode)
{
    std::error_code ec;
    if (mode != Mode::Create && !std::filesystem::is_regular_file(path, ec))
        throw MissingDatabaseError(path);

    sqlite3* raw = nullptr;
    const int flags = mode == Mode::ReadOnly
                          ? SQLITE_OPEN_READONLY
                          : SQLITE_OPEN_READWRITE | (mode == Mode::Create ? SQLITE_OPEN_CREATE : 0);
    int rc = sqlite3_open_v2(path.string().c_str(), &raw, flags, nullptr);
    if (rc != SQLITE_OK) {
        std::string msg = engineMessage(raw, rc);
        sqlite3_close(raw);
        throw DatabaseError(rc, msg);
    }
    Database db(raw, path);
    db.readOnly_ = mode == Mode::ReadOnly;
    // Another process (the window, a batch of commands) may hold the file: wait for it.
    db.setBusyTimeout(kBusyTimeout);
    // The key first, then the cipher, then anything else.
    {
        std::string sql = "PRAGMA key = " + quoteLiteral(key) + ";";
        struct Wipe {
            std::string& s;
            ~Wipe() { wipe(s); }
        } wiped{sql};
        db.execScript(sql);
    }
    db.execScript("PRAGMA cipher = 'aes-128-cbc';");
    db.key_ = key;
    // Reading the schema proves the key; a wrong key or a damaged file fails here and nothing
    // has been written to the file.
    db.execScript("SELECT count(*) FROM sqlite_master;");
    db.execScript("PRAGMA foreign_keys = OFF;");
    // The rollback journal is kept between transactions (its header zeroed at each commit)
    // instead of being created and deleted each time: the same durability, and a save of one
    // parcel no longer waits for the file system to create and remove a file. A new database
    // (the shipped file being built) keeps the default, so no journal is left beside it.
    if (mode == Mode::OpenExisting)
        db.execScript("PRAGMA journal_mode = PERSIST;");
    return db;
}

std::optional<std::string> readOnlyReason(const std::filesystem::path& path)
{
    const auto why = [](int error, const char* what) -> std::string {
        return error == EROFS ? "dysk, na którym leży, jest tylko do odczytu" : what;
    };
    if (::access(path.c_str(), W_OK) != 0 && errno != ENOENT)
        return why(errno, "plik jest tylko do odczytu");
    std::filesystem::path folder = path.parent_path();
    if (folder.empty())
        folder = ".";
    if (::access(folder.c_str(), W_OK) != 0 && errno != ENOENT)
        return why(errno, "folder, w którym leży, jest tylko do odczytu");
    return std::nullopt;
}

Database Database::openMemory()
{
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        std::string msg = engineMessage(raw, rc);
        sqlite3_close(raw);
        throw DatabaseError(rc, msg);
    }
    return Database(raw, {});
}

Database::Database(Database&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), path_(std::move(other.path_)), readOnly_(other.readOnly_),
      key_(other.key_)
{
    other.forgetKey();
}

void wipe(std::string& text) noexcept
{
    volatile char* p = text.data();
    for (std::size_t i = 0; i < text.size(); ++i)
        p[i] = 0;
    text.clear();
}

void Database::forgetKey() noexcept
{
    // Overwritten before it is freed, so the password does not linger in freed memory.
    wipe(key_);
}

void Database::rekey(const std::string& newKey)
{
    if (newKey.empty())
        throw DatabaseError(SQLITE_MISUSE, "empty key");
    {
        std::string sql = "PRAGMA rekey = " + quoteLiteral(newKey) + ";";
        struct Wipe {
            std::string& s;
            ~Wipe() { wipe(s); }
        } wiped{sql};
        execScript(sql);
    }
    // The engine's pragma does not report a failure: a fresh connection with the new key tells
    // whether the file took it.
    sqlite3* check = nullptr;
    int rc = sqlite3_open_v2(path_.string().c_str(), &check, SQLITE_OPEN_READONLY, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(check, static_cast<int>(kBusyTimeout.count()));
        std::string sql = "PRAGMA key = " + quoteLiteral(newKey) +
                          "; PRAGMA cipher = 'aes-128-cbc'; SELECT count(*) FROM sqlite_master;";
        rc = sqlite3_exec(check, sql.c_str(), nullptr, nullptr, nullptr);
        wipe(sql);
    }
    const std::string msg = rc == SQLITE_OK ? std::string() : engineMessage(check, rc);
    sqlite3_close(check);
    if (rc != SQLITE_OK)
        throw DatabaseError(rc, msg);
    forgetKey();
    key_ = newKey;
}

Database& Database::operator=(Database&& other) noexcept
{
    if (this != &other) {
        if (db_)
            sqlite3_close_v2(db_);
        db_ = std::exchange(other.db_, nullptr);
        path_ = std::move(other.path_);
        readOnly_ = other.readOnly_;
        forgetKey();
        key_ = other.key_;
        other.forgetKey();
    }
    return *this;
}

Database::~Database()
{
    forgetKey();
    if (db_)
        sqlite3_close_v2(db_);
}

void Database::execScript(const std::string& sql)
{
    char* err = nullptr;
    int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        std::string msg = err ? err : engineMessage(db_, rc);
        sqlite3_free(err);
        throw DatabaseError(rc, msg);
    }
}

Statement Database::prepare(std::string_view sql)
{
    return Statement(db_, sql);
}

void Database::setBusyTimeout(std::chrono::milliseconds timeout)
{
    sqlite3_busy_timeout(db_, static_cast<int>(timeout.count()));
}

std::int64_t Database::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(db_);
}

int Database::changes() const
{
    return sqlite3_changes(db_);
}

bool Database::tableExists(std::string_view table)
{
    auto n = scalar<std::int64_t>(
        "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE", table);
    return n && *n > 0;
}

std::vector<std::pair<std::string, std::string>> Database::columns(std::string_view table)
{
    // The table name cannot be bound in a pragma; it is checked against the schema first.
    if (!tableExists(table))
        return {};
    Statement st(db_, "PRAGMA table_info(" + quoteIdentifier(table) + ")");
    std::vector<std::pair<std::string, std::string>> out;
    while (st.step())
        out.emplace_back(st.getText(1), st.getText(2));
    return out;
}

// ---------------------------------------------------------------------------------------------

Statement::Statement(sqlite3* db, std::string_view sql) : db_(db)
{
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt_, &tail);
    if (rc != SQLITE_OK) {
        std::string msg = engineMessage(db_, rc);
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        throw DatabaseError(rc, msg);
    }
    if (!stmt_)
        throw DatabaseError(SQLITE_MISUSE, "empty statement");
}

Statement::Statement(Statement&& other) noexcept
    : db_(other.db_), stmt_(std::exchange(other.stmt_, nullptr))
{
}

Statement& Statement::operator=(Statement&& other) noexcept
{
    if (this != &other) {
        sqlite3_finalize(stmt_);
        db_ = other.db_;
        stmt_ = std::exchange(other.stmt_, nullptr);
    }
    return *this;
}

Statement::~Statement()
{
    sqlite3_finalize(stmt_);
}

void Statement::fail(int rc) const
{
    throw DatabaseError(rc, engineMessage(db_, rc));
}

Statement& Statement::bind(int index, std::nullptr_t)
{
    if (int rc = sqlite3_bind_null(stmt_, index); rc != SQLITE_OK)
        fail(rc);
    return *this;
}

Statement& Statement::bind(int index, int value)
{
    if (int rc = sqlite3_bind_int(stmt_, index, value); rc != SQLITE_OK)
        fail(rc);
    return *this;
}

Statement& Statement::bind(int index, std::int64_t value)
{
    if (int rc = sqlite3_bind_int64(stmt_, index, value); rc != SQLITE_OK)
        fail(rc);
    return *this;
}

Statement& Statement::bind(int index, double value)
{
    if (int rc = sqlite3_bind_double(stmt_, index, value); rc != SQLITE_OK)
        fail(rc);
    return *this;
}

Statement& Statement::bind(int index, std::string_view value)
{
    if (int rc = sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()),
                                   SQLITE_TRANSIENT);
        rc != SQLITE_OK)
        fail(rc);
    return *this;
}

int Statement::parameterIndex(std::string_view name) const
{
    std::string n(name);
    int idx = sqlite3_bind_parameter_index(stmt_, n.c_str());
    if (idx == 0)
        throw DatabaseError(SQLITE_RANGE, "no parameter " + n);
    return idx;
}

bool Statement::step()
{
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    std::string msg = engineMessage(db_, rc);
    sqlite3_reset(stmt_);
    throw DatabaseError(rc, msg);
}

void Statement::run()
{
    while (step()) {
    }
}

void Statement::reset()
{
    sqlite3_reset(stmt_);
}

void Statement::clearBindings()
{
    sqlite3_clear_bindings(stmt_);
}

int Statement::columnCount() const
{
    return sqlite3_column_count(stmt_);
}

std::string Statement::columnName(int col) const
{
    const char* n = sqlite3_column_name(stmt_, col);
    return n ? n : "";
}

bool Statement::isNull(int col) const
{
    return sqlite3_column_type(stmt_, col) == SQLITE_NULL;
}

std::int64_t Statement::getInt64(int col) const
{
    return sqlite3_column_int64(stmt_, col);
}

int Statement::getInt(int col) const
{
    return sqlite3_column_int(stmt_, col);
}

double Statement::getDouble(int col) const
{
    return sqlite3_column_double(stmt_, col);
}

std::string Statement::getText(int col) const
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
    if (!p)
        return {};
    return std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col)));
}

std::optional<double> Statement::getOptDouble(int col) const
{
    return get<double>(col);
}

std::optional<std::int64_t> Statement::getOptInt64(int col) const
{
    return get<std::int64_t>(col);
}

std::optional<std::string> Statement::getOptText(int col) const
{
    return get<std::string>(col);
}

bool Statement::readonly() const
{
    return sqlite3_stmt_readonly(stmt_) != 0;
}

// ---------------------------------------------------------------------------------------------

Savepoint::Savepoint(Database& db, std::string name) : db_(db), name_(std::move(name))
{
    // Savepoint names come from code only; keep them plain identifiers.
    if (name_.empty() || !std::all_of(name_.begin(), name_.end(), [](unsigned char c) {
            return std::isalnum(c) || c == '_';
        }))
        throw std::invalid_argument("bad savepoint name");
    outermost_ = sqlite3_get_autocommit(db_.handle()) != 0;
    if (outermost_)
        db_.execScript("BEGIN IMMEDIATE;");
    try {
        db_.execScript("SAVEPOINT " + name_ + ";");
    } catch (...) {
        if (outermost_)
            sqlite3_exec(db_.handle(), "ROLLBACK;", nullptr, nullptr, nullptr);
        throw;
    }
}

Savepoint::~Savepoint()
{
    if (done_)
        return;
    // Undone by rolling back to the savepoint and ending the (then empty) transaction, as before
    // the write lock was taken at the start: statements still reading go on reading.
    try {
        db_.execScript("ROLLBACK TO " + name_ + "; RELEASE " + name_ + ";");
        if (outermost_)
            db_.execScript("COMMIT;");
    } catch (...) {
        // The engine may have ended the transaction itself (a full disk); otherwise nothing
        // sensible is left to do in a destructor but to give it up.
        if (outermost_ && !sqlite3_get_autocommit(db_.handle()))
            sqlite3_exec(db_.handle(), "ROLLBACK;", nullptr, nullptr, nullptr);
    }
}

void Savepoint::commit()
{
    db_.execScript("RELEASE " + name_ + ";");
    if (outermost_) {
        try {
            db_.execScript("COMMIT;");
        } catch (...) {
            // The commit could not take the file (another reader for too long, a full disk): the
            // unit is undone as a whole.
            sqlite3_exec(db_.handle(), "ROLLBACK;", nullptr, nullptr, nullptr);
            done_ = true;
            throw;
        }
    }
    done_ = true;
}

} // namespace zentrix::store
