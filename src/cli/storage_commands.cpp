// The storage sizing on the command line.
//
// `storage KLIENT [--answers POLE=WARTOŚĆ ...]` shows the tab (an empty or 0 height becomes 2),
// assigns the answers in the order given (POLE is a column: chk_1, chk_2, chk_4, chk_5, chk_6,
// chk_7, chk_9, W, G2, G3, H1, H3, U1, U2, U3; an empty WARTOŚĆ clears the answer; a decimal comma
// is accepted; assigning U1 also assigns U2, so give U2 after U1 to differ) and runs "Zapisz i
// przelicz", then prints the answers and the eighteen results; a refused height goes to stderr
// with status 1 and nothing is stored.
// `storage-show KLIENT` shows the tab without storing anything: the answers (an empty or 0 height
// shown as 2), the stored results and whether they are still those of the current herd and answers.

#include "Cli.h"
#include "cli_util.h"

#include "herd/storage_sizing.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

namespace zentrix::cli {

namespace {

std::string answerText(const herd::StorageFieldInfo& f, const std::optional<double>& v)
{
    if (!v)
        return "";
    if (f.yesNo)
        return *v == 1.0 ? "1" : "0";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", *v);
    return buf;
}

void printSizing(std::ostream& out, const herd::StorageSizing& s, bool upToDate)
{
    out << herd::kStorageNote << '\n';
    for (const auto& f : herd::storageFields())
        out << f.column << '=' << answerText(f, s.get(f.field)) << '\t' << f.question << '\n';
    const auto& r = s.results();
    for (int column = 0; column < 5; ++column)
        for (int row = 0; row < 3; ++row)
            out << "X1_" << column * 3 + row + 1 << '=' << twoDecimals(r.at(row, column)) << '\t'
                << herd::kStorageRowTitles[static_cast<std::size_t>(row)] << " | "
                << herd::kStorageColumnTitles[static_cast<std::size_t>(column)] << '\n';
    const double periods[] = {r.x16, r.x17, r.x18};
    for (int i = 0; i < 3; ++i)
        out << "X_" << 16 + i << '=' << twoDecimals(periods[i]) << '\t'
            << herd::kStoragePeriodTitles[static_cast<std::size_t>(i)] << '\n';
    out << "Wyniki aktualne: " << (upToDate ? "tak" : "nie") << '\n';
}

std::optional<double> parseValue(const herd::StorageFieldInfo& f, std::string text)
{
    if (text.empty())
        return std::nullopt;
    std::replace(text.begin(), text.end(), ',', '.');
    double v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || p != text.data() + text.size() || !std::isfinite(v))
        throw CliError{std::string("Nieprawidłowa liczba (") + f.column + "): " + text, 64};
    if (f.yesNo && v != 0.0 && v != 1.0)
        throw CliError{std::string("Odpowiedź ") + f.column + " musi wynosić 0 lub 1: " + text, 64};
    return v;
}

int storageShow(Context& ctx)
{
    auto db = ctx.openDatabase();
    const auto fy = farmYearOfClient(db, ctx.arg(0, "KLIENT"));
    auto sizing = herd::StorageSizing::load(db, fy);
    sizing.show();
    printSizing(ctx.out, sizing, !sizing.editing() && herd::storageResultsUpToDate(db, fy));
    return 0;
}

int storage(Context& ctx)
{
    auto db = ctx.openDatabase();
    const auto pos = ctx.positional();
    const auto fy = farmYearOfClient(db, ctx.arg(0, "KLIENT"));
    auto sizing = herd::StorageSizing::load(db, fy);
    sizing.show();
    for (std::size_t i = 1; i < pos.size(); ++i) {
        const auto a = splitAssignment(pos[i]);
        if (!a)
            throw CliError{"Oczekiwano POLE=WARTOŚĆ: " + pos[i], 64};
        const auto field = herd::storageFieldByColumn(a->field);
        if (!field)
            throw CliError{"Nieznane pole: " + a->field, 64};
        sizing.set(*field, parseValue(herd::storageField(*field), a->value));
    }
    const auto outcome = sizing.saveAndRecalculate(db);
    if (outcome.refused)
        throw CliError{outcome.message, 1};
    printSizing(ctx.out, sizing, herd::storageResultsUpToDate(db, fy));
    return 0;
}

const Registration reg_storage(
    "storage",
    "storage KLIENT [--answers POLE=WARTOŚĆ ...]  zapisuje odpowiedzi i przelicza (Zapisz i przelicz)",
    storage, {"--answers"});
const Registration reg_storage_show(
    "storage-show", "storage-show KLIENT           składowanie nawozów naturalnych: odpowiedzi i wyniki",
    storageShow);

} // namespace

} // namespace zentrix::cli
