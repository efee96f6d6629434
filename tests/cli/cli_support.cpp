#include "cli_support.h"

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>

namespace zentrix::clitest {

std::string shellQuote(const std::string& s)
{
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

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
    return runCommand(cwd, shellQuote(ZENTRIX_CLI), args);
}

Run runCommand(const std::filesystem::path& cwd, const std::string& program, const std::vector<std::string>& args)
{
    std::string cmd = "cd " + shellQuote(cwd.string()) + " && " + program;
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

void execCli(const std::vector<std::string>& args)
{
    std::vector<std::string> argv{ZENTRIX_CLI};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> raw;
    for (auto& a : argv)
        raw.push_back(a.data());
    raw.push_back(nullptr);
    ::execv(raw[0], raw.data());
    ::_exit(127);
}

Run runCliWithFileLimit(const std::filesystem::path& cwd, const std::vector<std::string>& args, long maxFileBytes)
{
    const std::string out = (cwd / "out.txt").string();
    const std::string err = (cwd / "err.txt").string();
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(cwd.c_str()) != 0)
            ::_exit(126);
        const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (o < 0 || e < 0)
            ::_exit(126);
        ::dup2(o, 1);
        ::dup2(e, 2);
        // Past the limit a write fails with EFBIG instead of the signal ending the program.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{static_cast<rlim_t>(maxFileBytes), static_cast<rlim_t>(maxFileBytes)};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        execCli(args);
    }
    int raw = 0;
    ::waitpid(pid, &raw, 0);
    Run r;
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

Run Sandbox::cliWithFileLimit(std::vector<std::string> args, long maxFileBytes) const
{
    args.insert(args.begin(), {"--db", db().string()});
    return runCliWithFileLimit(dir, args, maxFileBytes);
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
