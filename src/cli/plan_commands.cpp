// The fertilization plan and register on the command line: the same edit buffers, rules and
// recalculations as the tabs "Plan nawożenia" and "Rejestr nawożenia" and their dialogs.
//
// Questions the window asks are answered by --yes; without it a command that needs the answer
// prints the question on stderr, changes nothing and exits 1. A value refused by the rules prints
// its message (with the column name) on stderr and exits 1 before anything is stored. A command
// that creates a row prints only its new id. Values that a recalculation could not compute are
// listed on stderr (they are stored empty, "brak danych"); the rows stay stored and the command
// exits 0. `parcel-show` prints a result
// never computed as "brak danych" and ends with one `uwaga=` line per thing counted as 0.

#include "Cli.h"
#include "cli_util.h"

#include "herd/herd_rules.h"
#include "plan/application_checks.h"
#include "plan/applications.h"
#include "plan/farm_fertilizers.h"
#include "plan/parcel_row.h"
#include "plan/parcels.h"
#include "plan/plan_messages.h"
#include "plan/recalculation.h"

#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

namespace zentrix::cli {

namespace {

// Throws CliError with status 1 when --yes was not given. The parcel and fertilizer delete
// commands, and parcel-copy-prev, call it before opening the database; saves call it before
// row.save(). Either way a refusal leaves the store unchanged.
void requireYes(const Context& ctx, std::string_view question)
{
    if (!answeredYes(ctx))
        throw CliError{std::string(question) + "\nBez potwierdzenia (--yes) niczego nie zmieniono.", 1};
}

// Prints only an incomplete report, and only on stderr; the caller's exit status is not affected.
void printReport(const Context& ctx, const plan::RecalcReport& report)
{
    if (!report.complete())
        ctx.err << plan::recalcReportText(report, true);
}

// A missing value becomes an empty string; a present one is written with util::polishNumberText.
std::string number(const std::optional<double>& v)
{
    return v ? util::polishNumberText(*v) : std::string();
}

// Reads positional argument i and converts it with toInt, with `what` naming the argument in both
// calls.
std::int64_t id(const Context& ctx, std::size_t i, const char* what)
{
    return toInt(ctx.arg(i, what), what);
}

// ---- Parcels ------------------------------------------------------------------------------------

int saveParcel(Context& ctx, plan::ParcelRow& row, const std::vector<Assignment>& list)
{
    // Every assignment goes into the edit buffer before any check, so the yield question sees the
    // final values.
    for (const auto& a : list)
        row.set(a.field, a.value);
    // The yield question needs --yes only when the row was actually modified; otherwise the row
    // saves without being asked.
    if (const auto question = row.yieldQuestion(); question && row.isModified())
        requireYes(ctx, *question);
    // The outcome carries the row id and the recalculation report. The id goes to stdout first,
    // then any incomplete report to stderr, and the status is 0.
    const auto outcome = row.save();
    ctx.out << outcome.id << '\n';
    printReport(ctx, outcome.report);
    return 0;
}

// KLIENT and the assignments are taken before the database is opened. The new row belongs to the
// client's farm-year, and an empty assignment list is accepted here.
int parcelAdd(Context& ctx)
{
    const auto clientArg = ctx.arg(0, "KLIENT");
    const auto list = assignments(ctx, 1);
    auto db = ctx.openDatabase();
    const auto fy = farmYearOfClient(db, clientArg);
    // Creation and save run inside guardedPlan, as do the other row loads and saves in this file.
    return guardedPlan([&] {
        auto row = plan::ParcelRow::create(db, fy);
        return saveParcel(ctx, row, list);
    });
}

// Unlike parcel-add, editing needs at least one POLE=WARTOŚĆ; without one it is a usage error with
// status 64, raised before the database opens.
int parcelEdit(Context& ctx)
{
    const auto parcel = id(ctx, 0, "DZIAŁKA");
    const auto list = assignments(ctx, 1);
    if (list.empty())
        throw CliError{"Brak argumentu: POLE=WARTOŚĆ", 64};
    auto db = ctx.openDatabase();
    return guardedPlan([&] {
        auto row = plan::ParcelRow::load(db, parcel);
        return saveParcel(ctx, row, list);
    });
}

// Output is key=value lines: the parcel id, its client and year ids, then one line per field in
// plan::parcelFields order. After those come an optional ostrzeżenie= line and zero or more uwaga=
// lines.
int parcelShow(Context& ctx)
{
    const auto parcel = id(ctx, 0, "DZIAŁKA");
    auto db = ctx.openDatabase();
    return guardedPlan([&] {
        const auto row = plan::ParcelRow::load(db, parcel);
        ctx.out << "id=" << parcel << '\n'
                << "id_info=" << row.farmYear().clientId << '\n'
                << "id_year=" << row.farmYear().yearId << '\n';
        for (const auto& f : plan::parcelFields()) {
            ctx.out << f.column << '=';
            // Text fields print their value or nothing. A missing number prints kNoDataText only
            // for result fields; an entered field that is missing prints empty.
            if (f.kind == plan::ParcelFieldKind::Text)
                ctx.out << row.text(f.field).value_or("");
            else if (!row.number(f.field) && plan::isResultField(f.field))
                ctx.out << plan::kNoDataText;
            else
                ctx.out << number(row.number(f.field));
            ctx.out << '\n';
        }
        // The requirement above the maximum dose, then what the recalculation counts as 0 of the
        // farm's own data.
        if (const auto r = plan::loadParcelRecord(db, parcel))
            if (const auto warning = plan::requirementAboveMaximumText(*r); !warning.empty())
                ctx.out << "ostrzeżenie=" << warning << '\n';
        // One line per note returned by parcelNotes; none are printed when the list is empty.
        for (const auto& note : plan::parcelNotes(db, parcel))
            ctx.out << "uwaga=" << note << '\n';
        return 0;
    });
}

// A text column prints its text or nothing, and a present number prints with two decimals. A
// missing number is left to parcelCellText.
std::string cell(const plan::ParcelRecord& r, const plan::GridColumn& c)
{
    const auto v = plan::parcelCellValue(r, c.name);
    if (!v.isNumber)
        return v.text.value_or("");
    if (!v.number)
        return plan::parcelCellText(r, c); // "brak danych" for a result never computed
    return twoDecimals(*v.number);
}

// Writes a tab-separated grid: the id column and visible column titles, one line per parcel, and a
// Razem footer. The footer sums only footerSum columns and leaves other cells empty. A last line
// gives the farm's natural nitrogen.
int parcels(Context& ctx)
{
    auto db = ctx.openDatabase();
    const auto fy = farmYearOfClient(db, ctx.arg(0, "KLIENT"));
    const auto rows = plan::loadParcels(db, fy);
    // Hidden columns are filtered once here so that the header, every row and the footer use the
    // same list and stay aligned.
    std::vector<plan::GridColumn> columns;
    for (const auto& c : plan::planGridColumns())
        if (c.visible)
            columns.push_back(c);
    ctx.out << "id";
    for (const auto& c : columns)
        ctx.out << '\t' << c.title;
    ctx.out << '\n';
    for (const auto& r : rows) {
        ctx.out << r.id;
        for (const auto& c : columns)
            ctx.out << '\t' << cell(r, c);
        ctx.out << '\n';
    }
    ctx.out << "Razem";
    for (const auto& c : columns)
        ctx.out << '\t' << (c.footerSum ? twoDecimals(plan::footerSum(rows, c.name)) : std::string());
    ctx.out << '\n';
    ctx.out << plan::farmNaturalNitrogenLine(plan::farmNaturalNitrogen(db, fy)) << '\n';
    return 0;
}

// The --yes check runs before the database is opened. Loading the row first refuses an unknown
// parcel and gives deleteParcel the parcel's farm-year.
int parcelDelete(Context& ctx)
{
    const auto parcel = id(ctx, 0, "DZIAŁKA");
    requireYes(ctx, plan::kDeleteParcelQuestion);
    auto db = ctx.openDatabase();
    return guardedPlan([&] {
        const auto row = plan::ParcelRow::load(db, parcel);
        plan::deleteParcel(db, row.farmYear(), parcel, true);
        return 0;
    });
}

int parcelDeleteAll(Context& ctx)
{
    const auto clientArg = ctx.arg(0, "KLIENT");
    requireYes(ctx, plan::kDeleteAllParcelsQuestion);
    auto db = ctx.openDatabase();
    const auto fy = farmYearOfClient(db, clientArg);
    // Prints the count that deleteAllParcels returns.
    ctx.out << plan::deleteAllParcels(db, fy) << '\n';
    return 0;
}

int parcelCopyPrev(Context& ctx)
{
    const auto clientArg = ctx.arg(0, "KLIENT");
    requireYes(ctx, plan::kCopyPreviousYearQuestion);
    auto db = ctx.openDatabase();
    const auto fy = farmYearOfClient(db, clientArg);
    const auto result = plan::copyParcelsFromPreviousYear(db, fy);
    // Only a Refused outcome fails, with status 1; every other outcome prints the count of copied
    // parcels.
    if (result.outcome == plan::CopyOutcome::Refused)
        throw CliError{std::string(plan::kCopyPreviousYearRefusedText), 1};
    // Without a previous year the window ends silently; here the count of copied parcels is 0.
    ctx.out << result.parcels << '\n';
    return 0;
}

// One line per crop group: its name and its area in hectares, written with plan::polishNumber.
int sowing(Context& ctx)
{
    auto db = ctx.openDatabase();
    const auto fy = farmYearOfClient(db, ctx.arg(0, "KLIENT"));
    for (const auto& g : plan::sowingSummary(db, fy))
        ctx.out << g.crop << " - " << plan::polishNumber(g.area) << " (ha)\n";
    return 0;
}

// Recalculates one parcel and writes nothing on stdout. Only an incomplete report reaches stderr.
int recalcParcelCmd(Context& ctx)
{
    const auto parcel = id(ctx, 0, "DZIAŁKA");
    auto db = ctx.openDatabase();
    return guardedPlan([&] {
        printReport(ctx, plan::recalcParcel(db, parcel));
        return 0;
    });
}

int recalcRegisterCmd(Context& ctx)
{
    auto db = ctx.openDatabase();
    const auto fy = farmYearOfClient(db, ctx.arg(0, "KLIENT"));
    plan::RecalcProgress progress;
    // The progress line rewrites itself with a carriage return, so it is drawn only when stderr is
    // a terminal. Otherwise progress is passed empty.
    if (isatty(STDERR_FILENO)) {
        progress = [&](int done, int total) {
            ctx.err << "\rPrzeliczanie działek: " << done << " z " << total << std::flush;
            // When done reaches total, for example 12 of 12, a newline closes the progress line so
            // that later stderr output starts on its own line.
            if (done == total)
                ctx.err << '\n';
        };
    }
    const auto report = plan::recalcRegister(db, fy, progress);
    // Prints the report's parcel count, then any incomplete-result text on stderr.
    ctx.out << report.parcels << '\n';
    printReport(ctx, report);
    return 0;
}

// ---- Farm mineral fertilizers -------------------------------------------------------------------

int mineralSave(Context& ctx, plan::MineralFertilizerRow& row, const std::vector<Assignment>& list)
{
    // The name first: choosing a catalogue name copies its contents, which the other values may override.
    for (const auto& a : list)
        if (a.field == "Name")
            row.set(a.field, a.value);
    // Every other field is set after Name, in the order typed.
    for (const auto& a : list)
        if (a.field != "Name")
            row.set(a.field, a.value);
    // The flag answers every question save asks in the same way: yes with --add-to-catalogue, no
    // without it.
    const bool add = ctx.flag("--add-to-catalogue");
    const auto saved = row.save([add](std::string_view) { return add; });
    ctx.out << saved << '\n';
    return 0;
}

int mineralAdd(Context& ctx)
{
    const auto clientArg = ctx.arg(0, "KLIENT");
    const auto list = assignments(ctx, 1);
    auto db = ctx.openDatabase();
    const auto fy = farmYearOfClient(db, clientArg);
    return guardedPlan([&] {
        auto row = plan::MineralFertilizerRow::create(db, fy);
        return mineralSave(ctx, row, list);
    });
}

// Unlike parcel-edit, an empty assignment list is accepted, and the loaded row is saved as it is.
int mineralEdit(Context& ctx)
{
    const auto clientArg = ctx.arg(0, "KLIENT");
    const auto fertilizer = id(ctx, 1, "ID");
    const auto list = assignments(ctx, 2);
    auto db = ctx.openDatabase();
    const auto fy = farmYearOfClient(db, clientArg);
    return guardedPlan([&] {
        auto row = plan::MineralFertilizerRow::load(db, fy, fertilizer);
        return mineralSave(ctx, row, list);
    });
}

int mineralDelete(Context& ctx)
{
    const auto clientArg = ctx.arg(0, "KLIENT");
    const auto fertilizer = id(ctx, 1, "ID");
    requireYes(ctx, plan::kDeleteFertilizerQuestion);
    auto db = ctx.openDatabase();
    const auto fy = farmYearOfClient(db, clientArg);
    // Deleted returns 0, and Refused exits 1 with the in-use text. Cancelled and NotFound both
    // fall through to the not-found message, also with status 1.
    switch (plan::deleteMineralFertilizer(db, fy, fertilizer, true)) {
    case plan::FertilizerDeleteResult::Deleted: return 0;
    case plan::FertilizerDeleteResult::Refused: throw CliError{std::string(plan::kFertilizerInUseText), 1};
    case plan::FertilizerDeleteResult::Cancelled:
    case plan::FertilizerDeleteResult::NotFound: break;
    }
    throw CliError{"Nie ma nawozu mineralnego o identyfikatorze " + std::to_string(fertilizer), 1};
}

// The header lists every visible column title, but each row prints a fixed sequence: id, name and
// nine numbers with two decimals. Both must keep the same order when either list changes.
int mineralList(Context& ctx)
{
    auto db = ctx.openDatabase();
    const auto fy = farmYearOfClient(db, ctx.arg(0, "KLIENT"));
    ctx.out << "id";
    for (const auto& c : plan::mineralGridColumns())
        if (c.visible)
            ctx.out << '\t' << c.title;
    ctx.out << '\n';
    for (const auto& r : plan::loadMineralFertilizers(db, fy))
        ctx.out << r.id << '\t' << r.name << '\t' << twoDecimals(r.n) << '\t' << twoDecimals(r.p2o5) << '\t'
                << twoDecimals(r.k20) << '\t' << twoDecimals(r.mg) << '\t' << twoDecimals(r.cao) << '\t'
                << twoDecimals(r.col) << '\t' << twoDecimals(r.colInv) << '\t' << twoDecimals(r.procSaldo) << '\t'
                << twoDecimals(r.saldo) << '\n';
    return 0;
}

// ---- Farm natural fertilizers -------------------------------------------------------------------

int naturalSave(Context& ctx, plan::NaturalFertilizerRow& row, const std::vector<Assignment>& list)
{
    // Assignments are applied in the order typed, with no Name-first pass as for mineral
    // fertilizers.
    for (const auto& a : list)
        row.set(a.field, a.value);
    // Each question from save is answered by --yes. Without it the question is shown on stderr
    // with the answer Nie, and the save goes on with that answer, so the id is still printed.
    const bool yes = answeredYes(ctx);
    const auto outcome = row.save([&](std::string_view question) {
        if (!yes)
            ctx.err << question << " Nie (potwierdzenie: --yes)\n";
        return yes;
    });
    ctx.out << outcome.id << '\n';
    printReport(ctx, outcome.report);
    return 0;
}

int naturalAdd(Context& ctx)
{
    const auto clientArg = ctx.arg(0, "KLIENT");
    // --catalogue is required and checked before the database opens, with status 64; its value is
    // converted only inside guardedPlan.
    const auto catalogue = ctx.option("--catalogue");
    if (!catalogue)
        throw CliError{"Brak opcji --catalogue ID", 64};
    const auto list = assignments(ctx, 1);
    auto db = ctx.openDatabase();
    const auto fy = farmYearOfClient(db, clientArg);
    return guardedPlan([&] {
        auto row = plan::NaturalFertilizerRow::create(db, fy);
        // The catalogue is chosen before the assignments are applied, so typed values are written
        // over what the catalogue sets.
        row.chooseCatalogue(toInt(*catalogue, "--catalogue"));
        return naturalSave(ctx, row, list);
    });
}

int naturalEdit(Context& ctx)
{
    const auto clientArg = ctx.arg(0, "KLIENT");
    const auto fertilizer = id(ctx, 1, "ID");
    const auto list = assignments(ctx, 2);
    auto db = ctx.openDatabase();
    const auto fy = farmYearOfClient(db, clientArg);
    return guardedPlan([&] {
        auto row = plan::NaturalFertilizerRow::load(db, fy, fertilizer);
        // On edit --catalogue is optional. When given, it is applied before the assignments, as in
        // natural-add.
        if (const auto catalogue = ctx.option("--catalogue"))
            row.chooseCatalogue(toInt(*catalogue, "--catalogue"));
        return naturalSave(ctx, row, list);
    });
}

// ---- Applications -------------------------------------------------------------------------------

int applicationAdd(Context& ctx)
{
    // Positional arguments are 0 kind, 1 parcel, 2 fertilizer, 3 dose, 4 date and 5 term. All are
    // read before the database is opened.
    const auto kind = applicationKindArg(ctx, "Rodzaj dawki");
    const auto parcel = id(ctx, 1, "DZIAŁKA");
    const auto fertilizer = id(ctx, 2, "NAWÓZ");
    const auto dose = ctx.arg(3, "DAWKA");
    const auto date = ctx.arg(4, "DATA");
    const auto term = toInt(ctx.arg(5, "TERMIN"), "TERMIN");
    auto db = ctx.openDatabase();
    return guardedPlan([&] {
        // Term and fertilizer are set before the dose. The dose is set only when the row reports
        // it editable; otherwise DAWKA is read but not used.
        auto row = plan::ApplicationRow::create(db, kind, parcel);
        row.setTerm(static_cast<int>(term));
        row.setFertilizer(fertilizer);
        if (row.doseEditable())
            row.setDose(dose);
        row.setDate(date);
        row.setFactDate(ctx.flag("--fact"));
        row.setFullDate(ctx.flag("--full"));
        // Beyond the stock, above 170 kg N/ha from natural fertilizers or above 100 % coverage.
        if (const auto question = plan::saveQuestion(db, row))
            requireYes(ctx, *question);
        // The save happens only after any question has been answered with --yes.
        const auto outcome = row.save();
        ctx.out << outcome.id << '\n';
        printReport(ctx, outcome.report);
        return 0;
    });
}

// The deletion returns a recalculation report, printed only when incomplete.
int applicationDelete(Context& ctx)
{
    const auto kind = applicationKindArg(ctx, "Rodzaj dawki");
    const auto application = id(ctx, 1, "ID");
    requireYes(ctx, plan::kDeleteApplicationQuestion);
    auto db = ctx.openDatabase();
    return guardedPlan([&] {
        printReport(ctx, plan::deleteApplication(db, kind, application));
        return 0;
    });
}

int applications(Context& ctx)
{
    const auto parcel = id(ctx, 0, "DZIAŁKA");
    auto db = ctx.openDatabase();
    return guardedPlan([&] {
        // The loaded row is discarded; the call only makes an unknown parcel fail before any table
        // is printed.
        plan::ParcelRow::load(db, parcel); // an unknown parcel is refused
        ctx.out << "Dawka nawozu naturalnego\n"
                << "id\tData zastosowania nawozu\tTermin nawożenia\tNawóz\tPlanowany rodzaj nawozu naturalnego pod "
                   "uprawę\tZastosowana ilość w t/ha lub m3/ha\n";
        // In the natural table a dose without a fertilizer id prints 0 in the Nawóz column.
        for (const auto& a : plan::loadApplications(db, plan::ApplicationKind::Natural, parcel))
            ctx.out << a.id << '\t' << a.date << '\t' << a.termName << '\t' << (a.fertilizerId ? *a.fertilizerId : 0)
                    << '\t' << a.fertilizerName << '\t' << twoDecimals(a.dose) << '\n';
        ctx.out << "Dawka nawozu mineralnego\n"
                << "id\tData zastosowania nawozu\tTermin nawożenia\tNawóz\tNazwa nawozu\tZastosowana ilość w kg/ha\t"
                   "Zastosowana ilość w kg/pow.\n";
        // The mineral table has the same columns plus the dose on the whole parcel after the
        // per-hectare dose.
        for (const auto& a : plan::loadApplications(db, plan::ApplicationKind::Mineral, parcel))
            ctx.out << a.id << '\t' << a.date << '\t' << a.termName << '\t' << (a.fertilizerId ? *a.fertilizerId : 0)
                    << '\t' << a.fertilizerName << '\t' << twoDecimals(a.dose) << '\t' << twoDecimals(a.doseOnParcel)
                    << '\n';
        return 0;
    });
}

// The fields a user types in a parcel (required ones marked).
std::vector<FieldGroup> parcelFieldHelp()
{
    // Builds one group from the entered parcel fields. Each entry is a column name and a caption
    // with its unit; key fields append " (id z listy)" and required ones ", wymagane". A required
    // key field gets both, in that order.
    FieldGroup group;
    for (const auto field : plan::enteredParcelFields()) {
        const auto& f = plan::parcelFieldInfo(field);
        std::string caption = fieldCaption(f.label, f.unit);
        if (f.kind == plan::ParcelFieldKind::Key)
            caption += " (id z listy)";
        if (f.required)
            caption += ", wymagane";
        group.fields.push_back({std::string(f.column), caption});
    }
    return {group};
}

// Only editable fields are listed. Mineral and natural help share this, each with its own field
// table.
std::vector<FieldGroup> fertilizerFieldHelp(const std::vector<plan::FertFieldInfo>& fields)
{
    FieldGroup group;
    for (const auto& f : fields)
        if (f.editable)
            group.fields.push_back({std::string(f.column), fieldCaption(f.label, f.unit)});
    return {group};
}
std::vector<FieldGroup> mineralFieldHelp()
{
    return fertilizerFieldHelp(plan::mineralFertilizerFields());
}
std::vector<FieldGroup> naturalFieldHelp()
{
    return fertilizerFieldHelp(plan::naturalFertilizerFields());
}

// Each Registration pairs a command name with its usage text and handler. Where given, it also
// names the accepted flags, an example line and a field-help function.
const Registration reg_parcel_add("parcel-add",
                                  "parcel-add KLIENT POLE=WARTOŚĆ ... [--yes]  dodaje działkę rolną i ją przelicza (--yes: także "
                                  "z plonem ponad plon spotykany w praktyce)", parcelAdd, {kYesFlag}, "parcel-add 1 rol_dz=A nom_dz=123/4 pow_h_real=2,5 pow_h=2,5 id_uprawa=1 plon_t=6 id_type_plant=1 "
                                  "id_kat_gleby=3 id_z_pH=3 id_z_P2O5=3 id_z_K2O=3 id_z_Mg=3", parcelFieldHelp);
const Registration reg_parcel_edit("parcel-edit", "parcel-edit DZIAŁKA POLE=WARTOŚĆ ... [--yes]  zmienia działkę i ją "
                                   "przelicza (--yes: także z plonem ponad plon spotykany w praktyce)",
                                   parcelEdit, {kYesFlag}, "parcel-edit 1 plon_t=6", parcelFieldHelp);
// parcel-show, parcels, sowing and the two recalc commands are registered without flags.
const Registration reg_parcel_show("parcel-show", "parcel-show DZIAŁKA           pokazuje wszystkie kolumny działki i uwagi do obliczeń",
                                   parcelShow);
const Registration reg_parcels("parcels", "parcels KLIENT                plan nawożenia (działki rolne)", parcels);
// The delete and copy commands list the yes flag because requireYes needs it before anything
// changes.
const Registration reg_parcel_delete("parcel-delete", "parcel-delete DZIAŁKA --yes   usuwa działkę z jej dawkami",
                                     parcelDelete, {kYesFlag});
const Registration reg_parcel_delete_all("parcel-delete-all",
                                         "parcel-delete-all KLIENT --yes  usuwa wszystkie działki bieżącego roku",
                                         parcelDeleteAll, {kYesFlag});
const Registration reg_parcel_copy_prev("parcel-copy-prev",
                                        "parcel-copy-prev KLIENT --yes  ładuje działki z poprzedniego roku",
                                        parcelCopyPrev, {kYesFlag});
const Registration reg_sowing("sowing", "sowing KLIENT                 wyniki siewu", sowing);
const Registration reg_recalc_parcel("recalc-parcel", "recalc-parcel DZIAŁKA         przelicza działkę",
                                     recalcParcelCmd);
const Registration reg_recalc_register("recalc-register",
                                       "recalc-register KLIENT        przelicza rejestr nawożenia (wszystkie działki)",
                                       recalcRegisterCmd);
// mineral-add and mineral-edit both accept --add-to-catalogue, which mineralSave reads for every
// question save asks.
const Registration reg_mineral_add(
    "mineral-add",
    "mineral-add KLIENT Name=... [POLE=WARTOŚĆ ...] [--add-to-catalogue]  dodaje nawóz mineralny gospodarstwa",
    mineralAdd, {"--add-to-catalogue"}, "mineral-add 1 Name=\"SALETRA AMONOWA\" N=34 col=500", mineralFieldHelp);
const Registration reg_mineral_edit("mineral-edit", "mineral-edit KLIENT ID POLE=WARTOŚĆ ...  zmienia nawóz mineralny",
                                    mineralEdit, {"--add-to-catalogue"}, "mineral-edit 1 1 col=600", mineralFieldHelp);
const Registration reg_mineral_delete("mineral-delete", "mineral-delete KLIENT ID --yes  usuwa nawóz mineralny",
                                      mineralDelete, {kYesFlag}, "mineral-delete 1 1 --yes");
const Registration reg_mineral_list("mineral-list", "mineral-list KLIENT           nawozy mineralne z saldem",
                                    mineralList);
// natural-add lists no flags; --catalogue is read by naturalAdd as an option with a value.
const Registration reg_natural_add("natural-add",
                                   "natural-add KLIENT --catalogue ID [POLE=WARTOŚĆ ...]  dodaje nawóz naturalny z katalogu",
                                   naturalAdd, {}, "natural-add 1 --catalogue 14001 col_natural=200 col_Azot_tn=3", naturalFieldHelp);
const Registration reg_natural_edit(
    "natural-edit",
    "natural-edit KLIENT ID POLE=WARTOŚĆ ... [--yes]  zmienia nawóz naturalny (--yes: przelicza rejestr)", naturalEdit,
    {kYesFlag}, "natural-edit 1 912345 col_natural=120 --yes", naturalFieldHelp);
// application-add accepts --fact and --full, passed to setFactDate and setFullDate, and the yes
// flag for saveQuestion.
const Registration reg_application_add(
    "application-add",
    "application-add natural|mineral DZIAŁKA NAWÓZ DAWKA DATA TERMIN [--fact] [--full] [--yes]  dodaje dawkę "
    "nawozu (--yes: także ponad saldo, 170 kg N/ha lub 100 % pokrycia)",
    applicationAdd, {"--fact", "--full", kYesFlag}, "application-add natural 1 912345 20 15.03.2025 2");
const Registration reg_application_delete("application-delete",
                                          "application-delete natural|mineral ID --yes  usuwa dawkę nawozu",
                                          applicationDelete, {kYesFlag}, "application-delete natural 1 --yes");
const Registration reg_applications("applications", "applications DZIAŁKA          dawki nawozów działki",
                                    applications, {}, "applications 1");

} // namespace

} // namespace zentrix::cli
