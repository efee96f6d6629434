#include "cli_util.h"

#include "app/farm_year.h"
#include "util/number_text.h"

namespace zentrix::cli {

app::FarmYear farmYearOfClient(store::Database& db, const std::string& clientArg)
{
    const long long client = toInt(clientArg, "KLIENT");
    try {
        return app::farmYearOfClient(db, static_cast<std::int64_t>(client));
    } catch (const app::FarmYearError& e) {
        throw CliError{e.what(), 1};
    }
}

std::string twoDecimals(double v)
{
    return util::figureText(v, 2);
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

std::vector<Assignment> assignments(const Context& ctx, std::size_t first, bool atLeastOne)
{
    const auto pos = ctx.positional();
    if (atLeastOne && pos.size() <= first)
        throw CliError{"Oczekiwano POLE=WARTOŚĆ.", 64};
    std::vector<Assignment> out;
    for (std::size_t i = first; i < pos.size(); ++i) {
        auto a = splitAssignment(pos[i]);
        if (!a || a->field.empty())
            throw CliError{"Oczekiwano POLE=WARTOŚĆ, otrzymano: " + pos[i], 64};
        out.push_back(std::move(*a));
    }
    return out;
}

CliError planError(const plan::PlanError& e)
{
    std::string message = e.what();
    if (!e.column().empty())
        message += " [" + e.column() + "]";
    return CliError{message, 1};
}

plan::ApplicationKind applicationKindArg(const Context& ctx, const std::string& what)
{
    const auto k = ctx.arg(0, "natural|mineral");
    if (k == "natural")
        return plan::ApplicationKind::Natural;
    if (k == "mineral")
        return plan::ApplicationKind::Mineral;
    throw CliError{what + ": natural albo mineral, otrzymano: " + k, 64};
}

std::string fieldCaption(std::string_view label, std::string_view unit)
{
    std::string out;
    for (char c : label) {
        if (c == '|')
            out += " – ";
        else
            out += c;
    }
    if (!unit.empty() && label.find("(" + std::string(unit)) == std::string_view::npos)
        out += " [" + std::string(unit) + "]";
    return out;
}

} // namespace zentrix::cli
