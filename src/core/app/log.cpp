#include "app/log.h"

#include "util/dates.h"

#include <cstdio>

namespace zentrix::app {

void FileLog::write(std::string_view message)
{
    std::FILE* f = std::fopen(path_.c_str(), "ab");
    if (!f)
        return;
    std::string line = util::nowText();
    line += ' ';
    line += message;
    line += "\r\n";
    std::fwrite(line.data(), 1, line.size(), f);
    std::fclose(f);
}

std::string errorLine(std::string_view className, std::string_view message)
{
    std::string line(className);
    line += " error, message: ";
    line += message;
    return line;
}

} // namespace zentrix::app
