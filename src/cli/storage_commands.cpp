// The storage sizing on the command line.
//
// `storage KLIENT [--answers POLE=WARTOŚĆ ...]` shows the tab (an empty or 0 height becomes 2),
// assigns the answers in the order given (POLE is a column: chk_1, chk_2, chk_4, chk_5, chk_6,
// chk_7, chk_9, W, G2, G3, H1, H3, U1, U2, U3; an empty WARTOŚĆ clears the answer; a decimal comma
// is accepted; assigning U1 also assigns U2, so give U2 after U1 to differ) and runs "Zapisz i
// przelicz", then prints the answers and the eighteen results; a refused height goes to stderr
// with status 1 and nothing is stored. Each answer is read by the same core setter as the window's
// (a yes/no answer takes 0 or 1, numbers within the field's range); a refused one prints the
// message naming the field by its label, the column in brackets, with status 64.
// `storage-show KLIENT` shows the tab without storing anything: the answers (an empty or 0 height
// shown as 2), the stored results and whether they are still those of the current herd and answers.
// A result that needs a reference value the data lacks prints "brak danych", and the missing
// values (table, row, column) follow the results.
// `storage-coefs [TABELA]` lists the storage coefficients (t_container_volume_coef) and the
// nitrogen equivalents (t_nitr_fert_by_time), "brak danych" where a value is missing;
// `storage-coef-set TABELA ID POLE=WARTOŚĆ ...` changes them (an empty WARTOŚĆ clears the value).

#include "Cli.h"
#include "cli_util.h"
#include "util/number_text.h"

#include "herd/herd_rules.h"
#include "herd/storage_coefficients.h"
#include "herd/storage_sizing.h"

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
    if (f.yesNo())
        return *v == 1.0 ? "1" : "0";
    return util::polishNumberText(*v);
}

std::string resultText(const std::optional<double>& v)
{
    return v ? twoDecimals(*v) : std::string(herd::kNoDataText);
}

void printSizing(std::ostream& out, store::Database& db, const herd::StorageSizing& s, bool upToDate)
{
    out << herd::kStorageNote << '\n';
    for (const auto& f : herd::storageFields())
        out << f.column << '=' << answerText(f, s.get(f.field)) << '\t' << f.question << '\n';
    const auto& r = s.results();
    for (int column = 0; column < 5; ++column)
        for (int row = 0; row < 3; ++row) {
            const auto result = herd::tableResult(row, column);
            out << herd::resultColumn(result) << '=' << resultText(r[result]) << '\t'
                << herd::kStorageRowTitles[static_cast<std::size_t>(row)] << " | "
                << herd::kStorageColumnTitles[static_cast<std::size_t>(column)] << '\n';
        }
    for (int i = 0; i < 3; ++i) {
        const auto result = herd::periodResult(i);
        out << herd::resultColumn(result) << '=' << resultText(r[result]) << '\t'
            << herd::kStoragePeriodTitles[static_cast<std::size_t>(i)] << '\n';
    }
    if (!s.methodNote().empty())
        out << s.methodNote() << '\n';
    for (const auto& m : r.allMissing())
        // The adviser's names, the database's in brackets.
        out << "Brak danych: " << herd::adviserText(herd::placeOf(db, m)) << " [" << herd::internalName(m) << "]\n";
    out << "Wyniki aktualne: " << (upToDate ? "tak" : "nie") << '\n';
}

// The command line adds the column name to the message naming the field by its label.
CliError inputError(const herd::StorageInputError& e)
{
    return CliError{std::string(e.what()) + " [" + e.column() + "]", 64};
}

int storageShow(Context& ctx)
{
    auto db = ctx.openDatabase();
    const auto fy = farmYearOfClient(db, ctx.arg(0, "KLIENT"));
    auto sizing = herd::StorageSizing::load(db, fy);
    sizing.show();
    printSizing(ctx.out, db, sizing, !sizing.editing() && herd::storageResultsUpToDate(db, fy));
    return 0;
}

int storage(Context& ctx)
{
    auto db = ctx.openDatabase();
    const auto fy = farmYearOfClient(db, ctx.arg(0, "KLIENT"));
    auto sizing = herd::StorageSizing::load(db, fy);
    sizing.show();
    for (const auto& a : assignments(ctx, 1)) {
        try {
            sizing.setText(a.field, a.value);
        } catch (const herd::StorageInputError& e) {
            throw inputError(e);
        }
    }
    const auto outcome = sizing.saveAndRecalculate(db);
    if (outcome.refused)
        throw CliError{outcome.message, 1};
    printSizing(ctx.out, db, sizing, herd::storageResultsUpToDate(db, fy));
    return 0;
}

herd::CoefficientTable tableArg(const std::string& name)
{
    const auto table = herd::coefficientTableByName(name);
    if (!table)
        throw CliError{"Nieznana tabela \"" + name + "\" (t_container_volume_coef, t_nitr_fert_by_time).", 64};
    return *table;
}

void printCoefficients(std::ostream& out, store::Database& db, herd::CoefficientTable table)
{
    const auto& info = herd::coefficientTable(table);
    out << info.title << " (" << info.name << ")\n";
    for (const auto& row : herd::loadCoefficients(db, table)) {
        out << "id=" << row.id;
        if (table == herd::CoefficientTable::NitrogenEquivalents)
            out << "\tname_ist_nitr=" << row.name << "\trodzaj=" << row.kind;
        else {
            std::string groups;
            for (const auto& g : row.groups)
                groups += (groups.empty() ? "" : ", ") + g;
            out << "\tgrupy=" << groups;
        }
        for (std::size_t i = 0; i < info.numbers.size(); ++i) {
            const auto& v = row.values[i];
            out << '\t' << info.numbers[i].column << '=' << (v ? util::polishNumberText(*v) : std::string(herd::kNoDataText));
        }
        out << '\n';
    }
}

int storageCoefs(Context& ctx)
{
    auto db = ctx.openDatabase();
    const auto pos = ctx.positional();
    if (!pos.empty()) {
        printCoefficients(ctx.out, db, tableArg(pos[0]));
        return 0;
    }
    for (auto table : herd::kCoefficientTables)
        printCoefficients(ctx.out, db, table);
    return 0;
}

int storageCoefSet(Context& ctx)
{
    auto db = ctx.openDatabase();
    const auto table = tableArg(ctx.arg(0, "TABELA"));
    const auto id = toInt(ctx.arg(1, "ID"), "ID");
    const auto values = assignments(ctx, 2, true);
    store::Savepoint unit(db, "storage_coef_set");
    for (const auto& a : values) {
        try {
            herd::setCoefficient(db, table, id, a.field, a.value);
        } catch (const herd::StorageInputError& e) {
            throw inputError(e);
        }
    }
    unit.commit();
    printCoefficients(ctx.out, db, table);
    return 0;
}

std::vector<FieldGroup> coefficientFieldHelp()
{
    std::vector<FieldGroup> out;
    for (auto table : herd::kCoefficientTables) {
        const auto& info = herd::coefficientTable(table);
        FieldGroup group{std::string(info.name) + " (" + info.title + ")", {}};
        for (const auto& c : info.numbers)
            if (c.editable)
                group.fields.push_back({c.column, fieldCaption(c.label, c.unit)});
        out.push_back(std::move(group));
    }
    return out;
}

std::vector<FieldGroup> answerFieldHelp()
{
    FieldGroup group;
    for (const auto& f : herd::storageFields())
        group.fields.push_back({f.column, fieldCaption(f.label, f.unit) + (f.yesNo() ? " (1 tak, 0 nie)" : "")});
    return {group};
}

const Registration reg_storage_coefs(
    "storage-coefs",
    "storage-coefs [TABELA]        współczynniki wymiarów płyt i zbiorników (t_container_volume_coef) "
    "i równoważniki nawozowe azotu (t_nitr_fert_by_time); brak danych, gdzie brakuje wartości",
    storageCoefs);
const Registration reg_storage_coef_set(
    "storage-coef-set",
    "storage-coef-set TABELA ID POLE=WARTOŚĆ ...  zmienia współczynniki (przecinek lub kropka; puste czyści)",
    storageCoefSet, {}, "storage-coef-set t_container_volume_coef 1 coef_po=3,5", coefficientFieldHelp);

const Registration reg_storage(
    "storage",
    "storage KLIENT [--answers POLE=WARTOŚĆ ...]  zapisuje odpowiedzi i przelicza (Zapisz i przelicz)",
    storage, {"--answers"}, "storage 1 --answers W=2,5 chk_4=1", answerFieldHelp);
const Registration reg_storage_show(
    "storage-show", "storage-show KLIENT           składowanie nawozów naturalnych: odpowiedzi i wyniki",
    storageShow);

} // namespace

} // namespace zentrix::cli
