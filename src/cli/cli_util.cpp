#include "cli_util.h"

#include <cstdio>

namespace zentrix::cli {

app::FarmYear farmYearOfClient(store::Database& db, const std::string& clientArg)
{
    const long long client = toInt(clientArg, "KLIENT");
    const bool exists = db.scalar<std::int64_t>("SELECT EXISTS (SELECT 1 FROM t_info WHERE id = ?1)",
                                                static_cast<std::int64_t>(client))
                            .value_or(0) != 0;
    if (!exists)
        throw CliError{"Nie ma klienta o identyfikatorze " + clientArg, 1};
    const auto year = db.scalar<std::int64_t>("SELECT id_year FROM t_info WHERE id = ?1",
                                              static_cast<std::int64_t>(client));
    if (!year)
        throw CliError{"Klient " + clientArg + " nie ma wybranego roku", 1};
    return {client, *year};
}

std::string twoDecimals(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

std::string twoDecimals(const std::optional<double>& v)
{
    return v ? twoDecimals(*v) : std::string();
}

std::optional<Assignment> splitAssignment(const std::string& text)
{
    const auto eq = text.find('=');
    if (eq == std::string::npos)
        return std::nullopt;
    return Assignment{text.substr(0, eq), text.substr(eq + 1)};
}

} // namespace zentrix::cli
