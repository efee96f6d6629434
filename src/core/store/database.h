#pragma once

#include "app/log.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace zentrix::store {

// The user's text of a failure of the engine: a Polish sentence for the common failures (a file
// that is not a database or has another key, a damaged file, a read-only file, a full disk, a
// file another program is writing), otherwise the engine's own text.
std::string engineFailureText(int code, const std::string& engineText);

// Where the engine's own texts of the translated failures are kept (the program's log); nowhere
// when not set. The window and the command line set it once at start.
void setEngineLog(app::Log* log);

// A failure reported by the database engine. what() is the user's text (engineFailureText); the
// engine's own text stays in engineText() and, for a translated failure, in the engine log.
class DatabaseError : public std::runtime_error {
public:
    DatabaseError(int code, const std::string& engineText);
    int code() const noexcept { return code_; }
    const std::string& engineText() const noexcept { return engineText_; }
    // The name written in log lines ("<class> error, message: <text>").
    static constexpr std::string_view className() { return "DatabaseError"; }

private:
    int code_;
    std::string engineText_;
};

// The database file named by the settings does not exist.
class MissingDatabaseError : public std::runtime_error {
public:
    explicit MissingDatabaseError(std::filesystem::path path)
        : std::runtime_error("missing database file " + path.string()), path_(std::move(path)) {}
    const std::filesystem::path& path() const noexcept { return path_; }

private:
    std::filesystem::path path_;
};

class Statement;

// The one connection of the process, over an encrypted file (AES-128-CBC).
class Database {
public:
    // ReadOnly opens an existing file only to read it: a file that cannot be written
    // (readOnlyReason), or a copy checked before a restore. Every write then fails with the
    // engine's read-only failure, and nothing of the file or its folder changes, not even the
    // journal setting.
    enum class Mode { OpenExisting, Create, ReadOnly };

    // Opens the file with the key; the key and the cipher are applied before any other statement,
    // then the file is read once so that a wrong key or a damaged file fails here, untouched.
    static Database open(const std::filesystem::path& path, const std::string& key,
                         Mode mode = Mode::OpenExisting);
    // A plain, unencrypted database in memory (tests of pure SQL helpers).
    static Database openMemory();

    Database(Database&& other) noexcept;
    Database& operator=(Database&& other) noexcept;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    ~Database();

    // Runs every statement of a script in turn; the first failing statement ends the script and
    // throws (the statements before it keep their effect).
    void execScript(const std::string& sql);

    // One statement with bound values; returns the number of changed rows.
    template <typename... Args>
    int exec(std::string_view sql, Args&&... args);

    Statement prepare(std::string_view sql);

    // The first column of the first row, or nothing when there is no row or it is NULL.
    template <typename T, typename... Args>
    std::optional<T> scalar(std::string_view sql, Args&&... args);

    // How long a statement waits for another connection (another process) that holds the file
    // before it fails with the busy text. Set to kBusyTimeout when the file is opened.
    void setBusyTimeout(std::chrono::milliseconds timeout);
    static constexpr std::chrono::milliseconds kBusyTimeout{10000};

    std::int64_t lastInsertRowId() const;
    int changes() const;
    bool tableExists(std::string_view table);
    // Column names with their declared types, in declaration order.
    std::vector<std::pair<std::string, std::string>> columns(std::string_view table);

    const std::filesystem::path& path() const noexcept { return path_; }
    sqlite3* handle() const noexcept { return db_; }
    // Opened with Mode::ReadOnly.
    bool readOnly() const noexcept { return readOnly_; }

    // The key that opened the file: the program's key or the adviser's own password. The engine
    // holds it for the connection's life as well; copies of the database are written with it.
    // Never logged or shown.
    const std::string& key() const noexcept { return key_; }

    // Re-encrypts the whole file with `newKey` in place (the engine's rekey: one write
    // transaction through the rollback journal, so a kill leaves the old key or the new one).
    // The file is then opened afresh with the new key to prove it; throws DatabaseError when the
    // engine could not do it, the file keeping its old key.
    void rekey(const std::string& newKey);

private:
    Database(sqlite3* db, std::filesystem::path path) : db_(db), path_(std::move(path)) {}
    void forgetKey() noexcept;
    sqlite3* db_ = nullptr;
    std::filesystem::path path_;
    bool readOnly_ = false;
    std::string key_;
};

// Overwrites a text (a password) before it is cleared.
void wipe(std::string& text) noexcept;

// Why the engine could not write the file, in the user's words ("plik jest tylko do odczytu"),
// or nothing when it can: the file itself may not be written, or its folder may not (the engine
// keeps its journal beside the file, the upgrade its copy and the program its log).
std::optional<std::string> readOnlyReason(const std::filesystem::path& path);

// A prepared statement; values are always bound, never pasted into the text.
class Statement {
public:
    Statement(sqlite3* db, std::string_view sql);
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    // Binding by 1-based position.
    Statement& bind(int index, std::nullptr_t);
    Statement& bind(int index, int value);
    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, double value);
    Statement& bind(int index, std::string_view value);
    Statement& bind(int index, const std::string& value) { return bind(index, std::string_view(value)); }
    Statement& bind(int index, const char* value) { return bind(index, std::string_view(value)); }
    template <typename T>
    Statement& bind(int index, const std::optional<T>& value)
    {
        return value ? bind(index, *value) : bind(index, nullptr);
    }
    // Binding by name (":name").
    template <typename T>
    Statement& bind(std::string_view name, T&& value)
    {
        return bind(parameterIndex(name), std::forward<T>(value));
    }

    template <typename... Args>
    Statement& bindAll(Args&&... args)
    {
        int i = 1;
        (bind(i++, std::forward<Args>(args)), ...);
        return *this;
    }

    // Advances to the next row; false when the statement is done.
    bool step();
    // Runs a statement that returns no rows.
    void run();
    void reset();
    void clearBindings();

    int columnCount() const;
    std::string columnName(int col) const;
    bool isNull(int col) const;
    std::int64_t getInt64(int col) const;
    int getInt(int col) const;
    double getDouble(int col) const;
    std::string getText(int col) const;
    std::optional<double> getOptDouble(int col) const;
    std::optional<std::int64_t> getOptInt64(int col) const;
    std::optional<std::string> getOptText(int col) const;
    bool readonly() const;

    template <typename T>
    std::optional<T> get(int col) const;

private:
    int parameterIndex(std::string_view name) const;
    [[noreturn]] void fail(int rc) const;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
};

template <typename T>
std::optional<T> Statement::get(int col) const
{
    if (isNull(col))
        return std::nullopt;
    if constexpr (std::is_same_v<T, double>)
        return getDouble(col);
    else if constexpr (std::is_same_v<T, std::string>)
        return getText(col);
    else if constexpr (std::is_integral_v<T>)
        return static_cast<T>(getInt64(col));
    else
        static_assert(sizeof(T) == 0, "unsupported column type");
}

template <typename... Args>
int Database::exec(std::string_view sql, Args&&... args)
{
    Statement st(db_, sql);
    st.bindAll(std::forward<Args>(args)...);
    st.run();
    return changes();
}

template <typename T, typename... Args>
std::optional<T> Database::scalar(std::string_view sql, Args&&... args)
{
    Statement st(db_, sql);
    st.bindAll(std::forward<Args>(args)...);
    if (!st.step())
        return std::nullopt;
    return st.get<T>(0);
}

// A unit of work: released by commit(), rolled back when it goes out of scope uncommitted. The
// outermost unit takes the file's write lock at once (BEGIN IMMEDIATE): a unit that first read and
// then wanted to write could otherwise not wait for another writer and would fail at once.
class Savepoint {
public:
    Savepoint(Database& db, std::string name = "unit");
    Savepoint(const Savepoint&) = delete;
    Savepoint& operator=(const Savepoint&) = delete;
    ~Savepoint();
    void commit();

private:
    Database& db_;
    std::string name_;
    bool outermost_ = false;
    bool done_ = false;
};

} // namespace zentrix::store
