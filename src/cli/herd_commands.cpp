// Herd turnover from the command line: the same edit buffer and rules as the herd tab and the
// row dialog.
//
// Questions the window asks are answered by --yes; without it the command asks nothing, changes
// nothing, prints the question with a note on stderr and exits 1 (herd-delete, herd-copy-prev).
// A value refused by the rules (unknown or computed field, a system the animal type does not
// allow, a bad or negative number) prints its message on stderr, naming the field by its label
// and column, and exits 1 before anything is stored. A figure that waits for a coefficient of
// the animal type is shown as "brak danych".

#include "Cli.h"
#include "cli_util.h"

#include "herd/herd_messages.h"
#include "herd/herd_row.h"
#include "herd/herd_rules.h"
#include "herd/herd_store.h"

#include <algorithm>
#include <string>
#include <vector>

namespace zentrix::cli {

namespace {

// Assigns the fields in the order given, stores the row and prints its id.
int applyAndPost(Context& ctx, herd::HerdRow& row, const std::vector<Assignment>& list)
{
    for (const auto& a : list)
        row.set(a.field, a.value);
    ctx.out << row.post().id << '\n';
    return 0;
}

// Runs a command body, turning the rules' refusals into the command's failure.
template <typename F>
int guarded(F&& body)
{
    try {
        return body();
    } catch (const herd::HerdError& e) {
        throw CliError{e.commandLineMessage(), 1};
    }
}

void requireYes(const Context& ctx, std::string_view question)
{
    if (!answeredYes(ctx))
        throw CliError{std::string(question) + "\nBez potwierdzenia (--yes) niczego nie zmieniono.", 1};
}

// The fields a user types in a herd row.
std::vector<FieldGroup> herdFieldHelp()
{
    FieldGroup group;
    for (const auto& f : herd::herdFields())
        if (f.access == herd::FieldAccess::Entered)
            group.fields.push_back({std::string(f.column), fieldCaption(herd::fieldTitle(f.field), f.unit)});
    return {group};
}

int herdAdd(Context& ctx)
{
    const auto clientId = toInt(ctx.arg(0, "KLIENT"), "KLIENT");
    const auto typeId = toInt(ctx.arg(1, "TYP"), "TYP");
    const auto list = assignments(ctx, 2);
    auto db = ctx.openDatabase();
    return guarded([&] {
        auto row = herd::HerdRow::create(db, herd::currentFarmYear(db, clientId));
        row.applyType(typeId);
        for (const auto& a : list)
            row.set(a.field, a.value);
        const auto id = row.post().id;
        ctx.out << id << '\n';
        // What was added, also when no field was given (a row of the type with empty values).
        std::string given;
        for (const auto& a : list)
            given += (given.empty() ? "" : ", ") + a.field + "=" + a.value;
        ctx.out << "Dodano wiersz obrotu stada " << id << " klienta " << clientId << ": " << row.type().name
                << " (typ " << typeId << "); wpisane wartości: " << (given.empty() ? "brak" : given)
                << ". Zmiana: zentrix-cli herd-edit " << id << " POLE=WARTOŚĆ\n";
        return 0;
    });
}

int herdEdit(Context& ctx)
{
    const auto rowId = toInt(ctx.arg(0, "WIERSZ"), "WIERSZ");
    const auto list = assignments(ctx, 1);
    if (list.empty())
        throw CliError{"Brak argumentu: POLE=WARTOŚĆ", 64};
    auto db = ctx.openDatabase();
    return guarded([&] {
        auto row = herd::HerdRow::load(db, rowId);
        return applyAndPost(ctx, row, list);
    });
}

int herdDelete(Context& ctx)
{
    const auto rowId = toInt(ctx.arg(0, "WIERSZ"), "WIERSZ");
    requireYes(ctx, herd::kDeleteHerdRowQuestion);
    auto db = ctx.openDatabase();
    return guarded([&] {
        const auto row = herd::HerdRow::load(db, rowId);
        herd::deleteHerdRow(db, row.farmYear(), rowId);
        return 0;
    });
}

int herdCopyPrev(Context& ctx)
{
    const auto clientId = toInt(ctx.arg(0, "KLIENT"), "KLIENT");
    requireYes(ctx, herd::kCopyPreviousYearQuestion);
    auto db = ctx.openDatabase();
    return guarded([&] {
        const auto result = herd::copyFromPreviousYear(db, herd::currentFarmYear(db, clientId));
        if (result.outcome == herd::CopyOutcome::Refused)
            throw CliError{std::string(herd::kCopyPreviousYearRefusedText), 1};
        // Without a previous year the window stops silently; here the count of copied rows is 0.
        ctx.out << result.change.rows << '\n';
        return 0;
    });
}

int herdShow(Context& ctx)
{
    const auto rowId = toInt(ctx.arg(0, "WIERSZ"), "WIERSZ");
    auto db = ctx.openDatabase();
    return guarded([&] {
        const auto row = herd::HerdRow::load(db, rowId);
        ctx.out << "id\t" << rowId << '\n'
                << "id_info\t" << row.farmYear().clientId << '\n'
                << "id_year\t" << row.farmYear().yearId << '\n';
        for (const auto& f : herd::herdFields()) {
            const auto v = row.get(f.field);
            if (!row.missingCoefficients(f.field).empty())
                ctx.out << f.column << '\t' << herd::kMissingValueText << '\n';
            else
                ctx.out << f.column << '\t' << (v ? util::polishNumberText(*v) : std::string()) << '\n';
        }
        return 0;
    });
}

// "label (column), …" of the coefficients a row's figures wait for.
std::string missingCoefficientList(const herd::HerdRow& row)
{
    std::vector<herd::TypeCoefficient> all;
    for (const auto& f : herd::herdFields())
        for (auto c : row.missingCoefficients(f.field))
            if (std::find(all.begin(), all.end(), c) == all.end())
                all.push_back(c);
    std::sort(all.begin(), all.end());
    std::string out;
    for (auto c : all) {
        const auto& info = herd::coefficientInfo(c);
        if (!out.empty())
            out += ", ";
        out += std::string(info.label) + " (" + std::string(info.column) + ")";
    }
    return out;
}

int herdRecalc(Context& ctx)
{
    const auto clientId = toInt(ctx.arg(0, "KLIENT"), "KLIENT");
    auto db = ctx.openDatabase();
    return guarded([&] {
        const auto farmYear = herd::currentFarmYear(db, clientId);
        const auto result = herd::recalculateHerd(db, farmYear);
        ctx.out << "Przeliczono wiersze obrotu stada: " << result.rows << ", zmienione: " << result.changed << '\n'
                << "Wiersze bez potrzebnych współczynników: " << result.missing.rows << '\n';
        for (const auto& row : herd::HerdRow::loadAll(db, farmYear)) {
            if (!row.lacksCoefficients())
                continue;
            ctx.out << "wiersz " << row.id().value_or(0) << " (" << row.type().name << "): "
                    << herd::kMissingValueText << ": " << missingCoefficientList(row) << '\n';
        }
        return 0;
    });
}

const Registration reg_herd_add(
    "herd-add", "herd-add KLIENT TYP [POLE=WARTOŚĆ ...]  dodaje wiersz obrotu stada w bieżącym roku klienta (TYP: id typu "
    "zwierząt)",
    herdAdd, {}, "herd-add 1 3 stan_na_pocz=10 Il_mies_grup=12", herdFieldHelp);
const Registration reg_herd_edit("herd-edit", "herd-edit WIERSZ POLE=WARTOŚĆ ...  zmienia wiersz obrotu stada",
                                 herdEdit, {}, "herd-edit 1 stan_na_pocz=12", herdFieldHelp);
const Registration reg_herd_delete("herd-delete", "herd-delete WIERSZ --yes      usuwa wiersz obrotu stada",
                                   herdDelete, {kYesFlag});
const Registration reg_herd_copy_prev("herd-copy-prev",
                                      "herd-copy-prev KLIENT --yes   ładuje obrót stada z poprzedniego roku",
                                      herdCopyPrev, {kYesFlag});
const Registration reg_herd_recalc(
    "herd-recalc",
    "herd-recalc KLIENT            przelicza obrót stada bieżącego roku klienta z obecnymi współczynnikami",
    herdRecalc);
const Registration reg_herd_show("herd-show", "herd-show WIERSZ             pokazuje wiersz obrotu stada", herdShow);

} // namespace

} // namespace zentrix::cli
