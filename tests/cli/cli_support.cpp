#include "cli_support.h"

#include <sys/wait.h>

#include <fstream>
#include <random>
#include <sstream>

namespace zentrix::clitest {

namespace {
std::string shellQuote(const std::string& s)
{
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}
} // namespace

std::string readText(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        out.push_back(line);
    }
    return out;
}

Run runCli(const std::filesystem::path& cwd, const std::vector<std::string>& args)
{
    std::string cmd = "cd " + shellQuote(cwd.string()) + " && " + shellQuote(ZENTRIX_CLI);
    for (const auto& a : args)
        cmd += " " + shellQuote(a);
    cmd += " >out.txt 2>err.txt";
    Run r;
    const int raw = std::system(cmd.c_str());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = readText(cwd / "out.txt");
    r.err = readText(cwd / "err.txt");
    return r;
}

Sandbox::Sandbox()
{
    std::random_device rd;
    dir = std::filesystem::temp_directory_path() / ("zentrix-cli-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(ZENTRIX_SHIPPED_DB, db());
}

Sandbox::~Sandbox()
{
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

Run Sandbox::cli(std::vector<std::string> args) const
{
    args.insert(args.begin(), {"--db", db().string()});
    return runCli(dir, args);
}

store::Database Sandbox::open() const
{
    return store::Database::open(db(), kKey);
}

std::int64_t Sandbox::addClient(std::int64_t yearId, std::optional<int> obSView) const
{
    auto d = open();
    d.exec("INSERT INTO t_info (name_firm, code_firm, id_year, Ob_s_view) VALUES ('TEST', '123456789', ?1, ?2)",
           yearId, obSView);
    return d.lastInsertRowId();
}

} // namespace zentrix::clitest
