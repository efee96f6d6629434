// Group changes on the command line: the same core functions as the dialogs "Masowa zmiana
// danych" of the plan and register tabs.
//
//   parcels-set KLIENT --parcels ID,ID,... plon_t=... id_uprawa=... id_type_plant=...
//   parcels-set KLIENT --parcels ID,ID,... [id_kat_gleby=...] [id_z_pH=...] [id_z_P2O5=...] [id_z_K2O=...] [id_z_Mg=...]
//   group-add natural|mineral KLIENT --parcels ID,ID,... FERT_ID DAWKA DATA TERMIN [--fact] [--full]
//   group-change natural|mineral KLIENT --rows ID,ID,... [--term T --date D] [--fert ID] [--dose X] [--fact] [--full]
//   group-delete natural|mineral KLIENT --rows ID,ID,... --yes
//
// Each prints how many parcels or rows it changed and, on a second line, how many incomplete
// parcels it skipped. A refused value changes nothing and exits 1; values a recalculation could
// not compute are listed on stderr.

#include "Cli.h"
#include "cli_util.h"

#include "plan/application_checks.h"
#include "plan/group_changes.h"
#include "plan/plan_messages.h"

#include <iostream>
#include <string>
#include <vector>

namespace zentrix::cli {

namespace {

// "--parcels 1,2,3" / "--rows 4,5".
std::vector<std::int64_t> idList(const Context& ctx, const std::string& option, const char* what)
{
    const auto text = ctx.option(option);
    if (!text || text->empty())
        throw CliError{std::string("Brak opcji ") + option + " " + what, 64};
    std::vector<std::int64_t> out;
    std::size_t start = 0;
    while (start <= text->size()) {
        const auto end = std::min(text->find(',', start), text->size());
        out.push_back(toInt(text->substr(start, end - start), what));
        start = end + 1;
    }
    return out;
}

util::Date dateArg(const std::string& text)
{
    const auto d = util::parseDate(text);
    if (!d)
        throw CliError{"Nieprawidłowa data \"" + text + "\" (oczekiwano dd.mm.rrrr).", 1};
    return *d;
}

void printOutcome(Context& ctx, const plan::GroupOutcome& out, const char* what)
{
    ctx.out << what << ": " << out.changed << '\n';
    ctx.out << "Pominięto działek niekompletnych: " << out.skipped << '\n';
    if (!out.report.complete())
        ctx.err << plan::recalcReportText(out.report, true);
}

int parcelsSet(Context& ctx)
{
    const auto clientArg = ctx.arg(0, "KLIENT");
    const auto parcels = idList(ctx, "--parcels", "ID,ID,...");
    plan::ParcelGroupValues values;
    bool cropField = false, soilField = false;
    for (const auto& assignment : assignments(ctx, 1)) {
        const Assignment* a = &assignment;
        const auto field = plan::parcelFieldByName(a->field);
        using F = plan::ParcelField;
        auto key = [&] { return std::optional<std::int64_t>(toInt(a->value, a->field.c_str())); };
        if (field == F::PlonT) {
            values.yieldText = a->value;
            cropField = true;
        } else if (field == F::IdUprawa) {
            values.crop = key();
            cropField = true;
        } else if (field == F::IdTypePlant) {
            values.plantKind = key();
            cropField = true;
        } else if (field == F::IdKatGleby) {
            values.soilCategory = key();
            soilField = true;
        } else if (field == F::IdZPH) {
            values.ph = key();
            soilField = true;
        } else if (field == F::IdZP2O5) {
            values.p2o5 = key();
            soilField = true;
        } else if (field == F::IdZK2O) {
            values.k2o = key();
            soilField = true;
        } else if (field == F::IdZMg) {
            values.mg = key();
            soilField = true;
        } else {
            throw CliError{"Pole " + a->field + " nie jest zmieniane grupowo; dozwolone: plon_t, id_uprawa, "
                           "id_type_plant albo id_kat_gleby, id_z_pH, id_z_P2O5, id_z_K2O, id_z_Mg",
                           64};
        }
    }
    if (cropField == soilField)
        throw CliError{"Podaj plon_t, id_uprawa i id_type_plant albo kolumny gleby (id_kat_gleby, id_z_pH, "
                       "id_z_P2O5, id_z_K2O, id_z_Mg), nie jedno i drugie.",
                       64};
    values.mode = cropField ? plan::ParcelGroupMode::CropAndYield : plan::ParcelGroupMode::Soil;
    auto db = ctx.openDatabase();
    const auto fy = farmYearOfClient(db, clientArg);
    return guardedPlan([&] {
        printOutcome(ctx, plan::updateParcels(db, fy, parcels, values), "Zmieniono działek");
        return 0;
    });
}

int groupAdd(Context& ctx)
{
    plan::GroupApplicationValues values;
    values.kind = applicationKindArg(ctx, "Rodzaj nawozu");
    const auto clientArg = ctx.arg(1, "KLIENT");
    const auto parcels = idList(ctx, "--parcels", "ID,ID,...");
    values.fertilizer = toInt(ctx.arg(2, "NAWÓZ"), "NAWÓZ");
    values.amountText = ctx.arg(3, "DAWKA");
    values.date = dateArg(ctx.arg(4, "DATA"));
    values.term = static_cast<int>(toInt(ctx.arg(5, "TERMIN"), "TERMIN"));
    values.factDate = ctx.flag("--fact");
    values.fullDate = ctx.flag("--full");
    auto db = ctx.openDatabase();
    const auto fy = farmYearOfClient(db, clientArg);
    return guardedPlan([&] {
        if (const auto question = plan::groupAddQuestion(db, fy, parcels, values); question && !answeredYes(ctx))
            throw CliError{*question + "\nBez potwierdzenia (--yes) niczego nie zmieniono.", 1};
        printOutcome(ctx, plan::addApplications(db, fy, parcels, values), "Dodano wpisów");
        return 0;
    });
}

int groupChange(Context& ctx)
{
    plan::GroupApplicationValues values;
    values.kind = applicationKindArg(ctx, "Rodzaj nawozu");
    const auto clientArg = ctx.arg(1, "KLIENT");
    const auto rows = idList(ctx, "--rows", "ID,ID,...");
    const auto term = ctx.option("--term");
    const auto date = ctx.option("--date");
    if (date && !term)
        throw CliError{"Opcja --date wymaga opcji --term.", 64};
    if (term)
        values.term = static_cast<int>(toInt(*term, "--term"));
    if (date)
        values.date = dateArg(*date);
    if (const auto fert = ctx.option("--fert"))
        values.fertilizer = toInt(*fert, "--fert");
    if (const auto dose = ctx.option("--dose")) {
        if (dose->empty())
            throw CliError{"Pusta wartość opcji --dose", 64};
        values.amountText = *dose;
    }
    values.factDate = ctx.flag("--fact");
    values.fullDate = ctx.flag("--full");
    auto db = ctx.openDatabase();
    const auto fy = farmYearOfClient(db, clientArg);
    return guardedPlan([&] {
        if (const auto question = plan::groupChangeQuestion(db, fy, rows, values); question && !answeredYes(ctx))
            throw CliError{*question + "\nBez potwierdzenia (--yes) niczego nie zmieniono.", 1};
        printOutcome(ctx, plan::changeApplications(db, fy, rows, values), "Zmieniono wpisów");
        return 0;
    });
}

int groupDelete(Context& ctx)
{
    const auto kind = applicationKindArg(ctx, "Rodzaj nawozu");
    const auto clientArg = ctx.arg(1, "KLIENT");
    const auto rows = idList(ctx, "--rows", "ID,ID,...");
    if (!answeredYes(ctx))
        throw CliError{std::string(plan::deleteRowsQuestion(kind)) + "\nBez potwierdzenia (--yes) niczego nie zmieniono.",
                       1};
    auto db = ctx.openDatabase();
    const auto fy = farmYearOfClient(db, clientArg);
    return guardedPlan([&] {
        printOutcome(ctx, plan::deleteApplications(db, fy, kind, rows, true), "Usunięto wpisów");
        return 0;
    });
}

const Registration reg_parcels_set(
    "parcels-set",
    "parcels-set KLIENT --parcels ID,ID,... plon_t=... id_uprawa=... id_type_plant=... | id_kat_gleby=... "
    "id_z_pH=... id_z_P2O5=... id_z_K2O=... id_z_Mg=...  zmienia grupę działek i je przelicza",
    parcelsSet, {}, "parcels-set 1 --parcels 1 plon_t=6 id_uprawa=1 id_type_plant=1");
const Registration reg_group_add(
    "group-add",
    "group-add natural|mineral KLIENT --parcels ID,ID,... NAWÓZ DAWKA DATA TERMIN [--fact] [--full] [--yes]  dodaje "
    "dawkę nawozu każdej wybranej działce (--yes: także ponad saldo, 170 kg N/ha lub 100 % pokrycia)",
    groupAdd, {"--fact", "--full", kYesFlag}, "group-add mineral 1 --parcels 1 1 100 15.03.2025 2");
const Registration reg_group_change(
    "group-change",
    "group-change natural|mineral KLIENT --rows ID,ID,... [--term T --date D] [--fert ID] [--dose X] [--fact] "
    "[--full] [--yes]  zmienia wybrane wpisy rejestru nawozów (--yes: także ponad saldo, 170 kg N/ha lub 100 % "
    "pokrycia)",
    groupChange, {"--fact", "--full", kYesFlag}, "group-change natural 1 --rows 1 --dose 15");
const Registration reg_group_delete("group-delete",
                                    "group-delete natural|mineral KLIENT --rows ID,ID,... --yes  usuwa wybrane wpisy "
                                    "rejestru nawozów",
                                    groupDelete, {kYesFlag}, "group-delete natural 1 --rows 1 --yes");

} // namespace

} // namespace zentrix::cli
