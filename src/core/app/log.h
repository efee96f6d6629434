#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace zentrix::app {

// Where the program's log lines go.
class Log {
public:
    virtual ~Log() = default;
    virtual void write(std::string_view message) = 0;
};

// The append-only log file: one line "dd.mm.yyyy hh:mm:ss message" with CRLF, UTF-8 without a
// byte-order mark. A failure to write is ignored.
class FileLog : public Log {
public:
    explicit FileLog(std::filesystem::path path = "log.txt") : path_(std::move(path)) {}
    void write(std::string_view message) override;
    const std::filesystem::path& path() const noexcept { return path_; }

private:
    std::filesystem::path path_;
};

// The log line of a failed guarded step: "<class> error, message: <text>".
std::string errorLine(std::string_view className, std::string_view message);

} // namespace zentrix::app
