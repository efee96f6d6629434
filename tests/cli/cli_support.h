#pragma once

#include <filesystem>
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

// A fresh folder with a copy of the shipped database as db.db.
struct Sandbox {
    Sandbox();
    ~Sandbox();
    std::filesystem::path dir;
    std::filesystem::path db() const { return dir / "db.db"; }
    Run cli(std::vector<std::string> args) const; // with --db db.db
};

std::string readText(const std::filesystem::path& p);
std::vector<std::string> lines(const std::string& text);

} // namespace zentrix::clitest
