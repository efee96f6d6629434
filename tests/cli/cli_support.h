#pragma once

#include "store/database.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zentrix::clitest {

struct Run {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs zentrix-cli with `args` in the folder `cwd` (its log.txt lands there).
Run runCli(const std::filesystem::path& cwd, const std::vector<std::string>& args);
// `s` as one word of the shell, in single quotes.
std::string shellQuote(const std::string& s);
// Runs `program` (a shell word list already quoted, e.g. "env HOME=… /x/zentrix-cli") with `args`
// in `cwd`, its output caught in out.txt and err.txt there.
Run runCommand(const std::filesystem::path& cwd, const std::string& program, const std::vector<std::string>& args);
// In a forked child: replaces the process with zentrix-cli and `args` (exits 127 if it cannot).
[[noreturn]] void execCli(const std::vector<std::string>& args);
// The same with the size of every file it writes limited to `maxFileBytes` (as on a full disk,
// each write past it fails).
Run runCliWithFileLimit(const std::filesystem::path& cwd, const std::vector<std::string>& args,
                        long maxFileBytes);

// The key of the shipped database.
inline const std::string kKey = "_Kalvinbrok_6150#";

// A fresh folder with a copy of the shipped database as db.db.
struct Sandbox {
    Sandbox();
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;
    std::filesystem::path dir;
    std::filesystem::path db() const { return dir / "db.db"; }
    Run cli(std::vector<std::string> args) const; // with --db db.db
    Run cliWithFileLimit(std::vector<std::string> args, long maxFileBytes) const;

    // The copy opened, to prepare rows before a command or read what it stored.
    store::Database open() const;
    // A client (TEST, number 123456789) working on year `yearId`, with the simplified-processing
    // flag Ob_s_view (empty leaves the column NULL); returns its id.
    std::int64_t addClient(std::int64_t yearId, std::optional<int> obSView = std::nullopt) const;
};

std::string readText(const std::filesystem::path& p);
std::vector<std::string> lines(const std::string& text);

} // namespace zentrix::clitest
