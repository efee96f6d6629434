// The catalogues on the command line.
//
// `catalogue natural|mineral|groups [--search TEKST]` lists a catalogue (the search keeps the rows
// whose name or a listed number contains the text, without regard to letter case);
// `catalogue-add natural|mineral POLE=WARTOŚĆ ...` stores a new row and prints its id;
// `catalogue-edit natural|mineral ID POLE=WARTOŚĆ ...` changes a row; POLE is a column (name, N,
// P, K2O, MgO, Ca, id_group_ob_przed, id_type, id_natural_fert, id_term; Name, N, P2O5, K20, Mg,
// CaO), a number takes a decimal comma or point (empty clears it), a choice its id or its text.
// Either stores nothing when a value is refused. `catalogue-delete natural|mineral ID --yes`
// deletes a row ("Czy na pewno chcesz usunąć informacje?" is answered Yes only by --yes).
// `group-kind GRUPA 0|1` sets "Rodzaj nawozu" of an animal group (only 12, 13, 14, 15, 18, 19, 29).
// `reference TABELA` prints a reference table of the plan tab-separated, empty values as
// "brak danych"; `reference-set TABELA ID POLE=WARTOŚĆ ...` changes its values.

#include "Cli.h"
#include "cli_util.h"

#include "catalogues/catalogues.h"
#include "catalogues/reference_tables.h"
#include "herd/herd_rules.h"
#include "herd/storage_coefficients.h"

#include <iostream>
#include <string>

namespace zentrix::cli {

namespace {

using namespace zentrix::catalogues;

CliError catalogueError(const CatalogueError& e)
{
    const bool input = e.kind() != CatalogueError::Kind::UnknownRow && e.kind() != CatalogueError::Kind::NotAllowed;
    return CliError{std::string(e.what()) + (e.column().empty() ? "" : " [" + e.column() + "]"), input ? 64 : 1};
}

Catalogue catalogueArg(const std::string& name)
{
    const auto c = catalogueByName(name);
    if (!c)
        throw CliError{"Nieznany katalog \"" + name + "\" (natural, mineral).", 64};
    return *c;
}

std::string number(const std::optional<double>& v)
{
    return v ? util::polishNumberText(*v) : std::string();
}

void printCatalogue(std::ostream& out, store::Database& db, Catalogue catalogue, const std::string& search)
{
    const auto& info = catalogueInfo(catalogue);
    out << "id";
    for (const auto& f : info.fields)
        out << '\t' << f.dialogLabel;
    out << '\n';
    for (const auto& row : loadCatalogue(db, catalogue, search)) {
        out << row.id;
        for (const auto& f : info.fields) {
            out << '\t';
            if (f.kind == FieldKind::Name)
                out << row.name;
            else if (f.kind == FieldKind::Number) {
                // A natural fertilizer's N of 0 is a value the catalogue does not have (the farm's
                // own comes from the herd), as the window shows it; an empty value stays empty.
                const auto v = row.number(f.column);
                out << (v && catalogueValueUnknown(catalogue, f.column, v) ? std::string(herd::kNoDataText) : number(v));
            }
            else if (const auto chosen = row.choice(f.column)) {
                std::string text = std::to_string(*chosen);
                for (const auto& c : choices(db, catalogue, f.column))
                    if (c.id == *chosen)
                        text = c.text;
                out << text;
            }
        }
        out << '\n';
    }
}

int catalogueList(Context& ctx)
{
    auto db = ctx.openDatabase();
    const std::string name = ctx.arg(0, "KATALOG");
    const std::string search = ctx.option("--search").value_or("");
    if (name == "groups") {
        ctx.out << "id\tNazwa grupy\tRodzaj nawozu\n";
        const std::string needle = app::toUpperPolish(search);
        for (const auto& g : loadAnimalGroups(db))
            if (needle.empty() || app::toUpperPolish(g.name).find(needle) != std::string::npos)
                ctx.out << g.id << '\t' << g.name << '\t' << groupKindText(g) << '\n';
        return 0;
    }
    printCatalogue(ctx.out, db, catalogueArg(name), search);
    return 0;
}

void assign(CatalogueRecord& record, store::Database& db, const Context& ctx, std::size_t from)
{
    for (const auto& a : assignments(ctx, from, true))
        record.setText(db, a.field, a.value);
}

int catalogueAdd(Context& ctx)
{
    auto db = ctx.openDatabase();
    const auto catalogue = catalogueArg(ctx.arg(0, "KATALOG"));
    auto record = CatalogueRecord::create(catalogue);
    try {
        assign(record, db, ctx, 1);
        ctx.out << record.post(db) << '\n';
    } catch (const CatalogueError& e) {
        throw catalogueError(e);
    }
    return 0;
}

int catalogueEdit(Context& ctx)
{
    auto db = ctx.openDatabase();
    const auto catalogue = catalogueArg(ctx.arg(0, "KATALOG"));
    const auto id = toInt(ctx.arg(1, "ID"), "ID");
    try {
        auto record = CatalogueRecord::edit(db, catalogue, id);
        assign(record, db, ctx, 2);
        record.post(db);
    } catch (const CatalogueError& e) {
        throw catalogueError(e);
    }
    printCatalogue(ctx.out, db, catalogue, "");
    return 0;
}

int catalogueDelete(Context& ctx)
{
    auto db = ctx.openDatabase();
    const auto catalogue = catalogueArg(ctx.arg(0, "KATALOG"));
    const auto id = toInt(ctx.arg(1, "ID"), "ID");
    if (!loadCatalogueRow(db, catalogue, id))
        throw CliError{"Nie ma wiersza " + std::to_string(id) + " w katalogu.", 1};
    if (!answeredYes(ctx)) {
        ctx.err << kDeleteQuestion << " Nie (potwierdzenie: --yes)\n";
        return 1;
    }
    deleteCatalogueRow(db, catalogue, id);
    ctx.out << "Usunięto: " << id << '\n';
    return 0;
}

int groupKind(Context& ctx)
{
    auto db = ctx.openDatabase();
    const auto id = toInt(ctx.arg(0, "GRUPA"), "GRUPA");
    try {
        setGroupKind(db, id, ctx.arg(1, "0|1"));
    } catch (const CatalogueError& e) {
        throw catalogueError(e);
    }
    for (const auto& g : loadAnimalGroups(db))
        if (g.id == id)
            ctx.out << g.id << '\t' << g.name << '\t' << groupKindText(g) << '\n';
    return 0;
}

ReferenceTable referenceArg(const std::string& name)
{
    const auto t = referenceTableByName(name);
    if (!t) {
        std::string names;
        for (auto r : kAllReferenceTables)
            names += (names.empty() ? "" : ", ") + std::string(referenceTable(r).name);
        throw CliError{"Nieznana tabela \"" + name + "\" (" + names + ").", 64};
    }
    return *t;
}

void printReference(std::ostream& out, store::Database& db, ReferenceTable table)
{
    const auto& info = referenceTable(table);
    out << "id";
    if (info.nameColumn)
        out << '\t' << info.nameColumn;
    for (const auto& c : info.values)
        out << '\t' << c.column;
    out << '\n';
    for (const auto& row : loadReference(db, table)) {
        out << row.id;
        if (info.nameColumn)
            out << '\t' << row.name;
        for (std::size_t i = 0; i < info.values.size(); ++i) {
            const auto& v = row.values[i];
            out << '\t' << (v ? util::polishNumberText(*v) : std::string(herd::kNoDataText));
        }
        out << '\n';
    }
}

int reference(Context& ctx)
{
    auto db = ctx.openDatabase();
    printReference(ctx.out, db, referenceArg(ctx.arg(0, "TABELA")));
    return 0;
}

int referenceSet(Context& ctx)
{
    auto db = ctx.openDatabase();
    const auto table = referenceArg(ctx.arg(0, "TABELA"));
    const auto id = toInt(ctx.arg(1, "ID"), "ID");
    const auto values = assignments(ctx, 2, true);
    store::Savepoint unit(db, "reference_set");
    for (const auto& a : values) {
        try {
            setReferenceValue(db, table, id, a.field, a.value);
        } catch (const CatalogueError& e) {
            throw catalogueError(e);
        }
    }
    unit.commit();
    printReference(ctx.out, db, table);
    return 0;
}

std::vector<FieldGroup> catalogueFieldHelp()
{
    std::vector<FieldGroup> out;
    for (auto catalogue : {Catalogue::Natural, Catalogue::Mineral}) {
        const auto& info = catalogueInfo(catalogue);
        FieldGroup group{std::string(info.name) + " (" + info.title + ")", {}};
        for (const auto& f : info.fields)
            group.fields.push_back(
                {f.column, fieldCaption(f.dialogLabel) + (f.kind == FieldKind::Choice ? " (id albo tekst z listy)" : "")});
        out.push_back(std::move(group));
    }
    return out;
}

std::vector<FieldGroup> referenceFieldHelp()
{
    std::vector<FieldGroup> out;
    for (auto table : kAllReferenceTables) {
        const auto& info = referenceTable(table);
        FieldGroup group{std::string(info.name) + " (" + info.title + ")", {}};
        for (const auto& c : info.values)
            group.fields.push_back({c.column, fieldCaption(c.label)});
        out.push_back(std::move(group));
    }
    return out;
}

const Registration reg_catalogue("catalogue",
                                 "catalogue natural|mineral|groups [--search TEKST]  katalog nawozów lub grup zwierząt",
                                 catalogueList, {}, "catalogue natural --search obornik");
const Registration reg_catalogue_add("catalogue-add",
                                     "catalogue-add natural|mineral POLE=WARTOŚĆ ...  dodaje nawóz do katalogu (drukuje id)",
                                     catalogueAdd, {}, "catalogue-add mineral Name=\"SALETRA TEST\" N=34 P2O5=0 K20=0 Mg=0 CaO=0", catalogueFieldHelp);
const Registration reg_catalogue_edit("catalogue-edit",
                                      "catalogue-edit natural|mineral ID POLE=WARTOŚĆ ...  zmienia nawóz w katalogu",
                                      catalogueEdit, {}, "catalogue-edit mineral 2 N=34", catalogueFieldHelp);
const Registration reg_catalogue_delete(
    "catalogue-delete", "catalogue-delete natural|mineral ID [--yes]  usuwa nawóz z katalogu (--yes potwierdza)",
    catalogueDelete, {kYesFlag}, "catalogue-delete mineral 1 --yes");
const Registration reg_group_kind("group-kind",
                                  "group-kind GRUPA 0|1           rodzaj nawozu grupy zwierząt (1 odchody stałe, 0 gnojowica)",
                                  groupKind, {}, "group-kind 12 1");
const Registration reg_reference("reference",
                                 "reference TABELA              tabela współczynników planu (t_culture, t_soil_category, "
                                 "t_content_comp, t_type_acidity, t_type_plant, t_group_culture_all, t_group_ob_przed)",
                                 reference, {}, "reference t_culture");
const Registration reg_reference_set("reference-set",
                                     "reference-set TABELA ID POLE=WARTOŚĆ ...  zmienia współczynniki (puste czyści)",
                                     referenceSet, {}, "reference-set t_culture 1 redukcja=0", referenceFieldHelp);

} // namespace

} // namespace zentrix::cli
