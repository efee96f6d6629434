#pragma once

// Helpers the farm commands share: the client's current farm-year, numbers as the commands print
// them, "POLE=WARTOŚĆ" arguments and the --yes answer.

#include "Cli.h"

#include "app/context.h"
#include "plan/applications.h"
#include "plan/plan_messages.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zentrix::cli {

// The farm-year a client works on, from the argument KLIENT (the core's lookup). Throws CliError
// (status 1) when there is no such client or it has no year of the year table chosen.
app::FarmYear farmYearOfClient(store::Database& db, const std::string& clientArg);

// A number with two decimals and a decimal point ("12.50"); nothing gives an empty text.
std::string twoDecimals(double v);
std::string twoDecimals(const std::optional<double>& v);

// One "POLE=WARTOŚĆ" argument split at its first '='.
struct Assignment {
    std::string field;
    std::string value;
};
// Nothing when the text has no '='.
std::optional<Assignment> splitAssignment(const std::string& text);
// The "POLE=WARTOŚĆ" arguments from positional argument `first` on. CliError (status 64) for an
// argument without '=' or without a name, and for none at all when `atLeastOne`.
std::vector<Assignment> assignments(const Context& ctx, std::size_t first, bool atLeastOne = false);

// A field's caption for `help`: its label (a two-level title "A|B" as "A – B") and its unit in
// brackets.
std::string fieldCaption(std::string_view label, std::string_view unit = {});

// The first argument, "natural" or "mineral"; CliError (status 64) naming `what` otherwise.
plan::ApplicationKind applicationKindArg(const Context& ctx, const std::string& what);

// A refusal of the plan's rules as the command's failure (status 1), the column in brackets.
CliError planError(const plan::PlanError& e);
// Runs a command body, turning the plan's refusals into the command's failure.
template <typename F>
int guardedPlan(F&& body)
{
    try {
        return body();
    } catch (const plan::PlanError& e) {
        throw planError(e);
    }
}

// The option that answers the window's Yes/No question with Yes.
inline constexpr const char* kYesFlag = "--yes";
inline bool answeredYes(const Context& ctx)
{
    return ctx.flag(kYesFlag);
}

} // namespace zentrix::cli
