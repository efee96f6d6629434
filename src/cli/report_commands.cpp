// Printed documents on the command line.
//
// `report NAZWA KLIENT [--pdf PLIK] [--yes]` runs the pair reports/NAZWA.sql + NAZWA.html for the
// client's farm-year as the window's print commands do: the statement-kind test and the read-only
// guard ("Błąd żądania"), "Raport jest pusty" on stderr with status 1, and before the register
// (Rejestr) the register check, whose question is answered by --yes (without it nothing is
// written). The PDF goes to PLIK or to export/ under the print window's file name; its path is
// printed.
// `print KLIENT [--only title,herd,plan,register,pzs,storage,contracts] [--merge] [--dir DIR]`
// is the print window in PDF mode: the chosen documents (by default those "Wybierz wszystko"
// ticks) in the window's order, one file per document and per contract, or with --merge the one
// file "Plan Nawozowy"; one path per written file on stdout, the empty messages on stderr.
// `print-all [--dir DIR]` does the same for every visible client, each client's files in a
// folder of its own ("<id> <number> <name>"), progress on stderr; a client that fails is reported
// and the others go on, and the failures are listed again at the end (status 1).
// Every PDF is written to a temporary file beside it and renamed over the old one only when
// whole: a write that fails (a full disk) keeps the old file, names the file and the cause, and
// ends with a non-zero status. Names too long for a folder are shortened (reports/print_set.h).

#include "Cli.h"

#include "app/locations.h"
#include "cli_util.h"

#include "app/clients.h"
#include "render/report_renderer.h"
#include "reports/print_set.h"
#include "reports/report_runner.h"

#include <QGuiApplication>
#include <QString>

#include <filesystem>
#include <iostream>
#include <sstream>

namespace zentrix::cli {

namespace fs = std::filesystem;

namespace {

// The working folder's reports/ when there is one, otherwise the shipped definitions.
fs::path reportsDir()
{
    return app::currentLocations().reportsFolder;
}

// export/ below the working folder; for the user's own database, below the documents folder.
fs::path exportDir(const Context& ctx)
{
    const auto where = ctx.locations();
    return where.kind == app::Locations::Kind::UserData ? where.exportFolder : fs::path(reports::kPrintFolder);
}

QString qpath(const fs::path& p)
{
    return QString::fromStdString(p.string());
}

reports::PrintClient printClient(store::Database& db, app::FarmYear fy)
{
    auto client = reports::loadPrintClient(db, fy.clientId);
    if (!client)
        throw CliError{"Nie ma klienta o numerze " + std::to_string(fy.clientId) + ".", 1};
    return *client;
}

int report(Context& ctx)
{
    const std::string name = ctx.arg(0, "NAZWA");
    if (!reports::isReportName(name))
        throw CliError{reports::badReportNameMessage(name), 64};
    auto db = ctx.openDatabase();
    const auto fy = farmYearOfClient(db, ctx.arg(1, "KLIENT"));
    const auto client = printClient(db, fy);
    const auto app = render::ensureGuiApplication();

    const fs::path folder = reportsDir();
    if (name == "Rejestr" && reports::registerHasFaults(db, fy) && !answeredYes(ctx))
        throw CliError{reports::registerFaultQuestion(reports::registerFaults(db, fy)) +
                           "\nBez potwierdzenia (--yes) niczego nie zapisano.",
                       1};
    const auto opened = reports::openReport(db, folder, name, fy);
    if (opened.status != reports::OpenedReport::Status::Ready)
        throw CliError{opened.message, 1};

    const auto rendered = render::prepare(opened.templateText, opened.data, reports::readSharedStyle(folder));
    const auto option = ctx.option("--pdf");
    const fs::path target = option ? fs::path(*option)
                                   : exportDir(ctx) /
                                         reports::pdfFileName(client, reports::documentNameOfPair(name));
    render::writePdf({rendered}, qpath(target));
    ctx.out << target.string() << '\n';
    return 0;
}

std::vector<reports::PrintDocument> chosenDocuments(const Context& ctx)
{
    const auto only = ctx.option("--only");
    if (!only)
        return reports::selectAllDocuments();
    std::vector<reports::PrintDocument> out;
    std::istringstream in(*only);
    std::string key;
    while (std::getline(in, key, ',')) {
        const auto doc = reports::printDocumentByKey(key);
        if (!doc)
            throw CliError{"Nieznany dokument \"" + key +
                               "\" (title, herd, plan, register, register-p, register-k, register-mg, register-lime, pzs, storage, contracts).",
                           64};
        out.push_back(*doc);
    }
    return out;
}

// The print window in PDF mode for one client; each file's path goes to `out` once it is
// written (so that those written before a failure are named too).
void printClientDocuments(store::Database& db, const reports::PrintClient& client,
                          const std::vector<reports::PrintDocument>& docs, bool merge, const fs::path& dir,
                          std::ostream& out, std::ostream& err)
{
    const fs::path folder = reportsDir();
    const std::string style = reports::readSharedStyle(folder);
    std::vector<render::RenderedReport> merged;
    reports::runPrintSet(db, folder, client, docs, [&](reports::PrintStep&& step) {
        if (!step.output) {
            err << step.emptyMessage << '\n';
            return;
        }
        auto rendered = render::prepare(step.output->templateText, step.output->data, style);
        if (merge) {
            merged.push_back(std::move(rendered));
            return;
        }
        const fs::path target = dir / step.output->fileName;
        render::writePdf({rendered}, qpath(target));
        out << target.string() << '\n';
    });
    if (merge && !merged.empty()) {
        const fs::path target = dir / reports::pdfFileName(client, reports::kMergedDocumentName);
        render::writePdf(merged, qpath(target));
        out << target.string() << '\n';
    }
}

fs::path printDir(const Context& ctx)
{
    if (const auto dir = ctx.option("--dir"))
        return fs::path(*dir);
    return exportDir(ctx);
}

int print(Context& ctx)
{
    auto db = ctx.openDatabase();
    const auto fy = farmYearOfClient(db, ctx.arg(0, "KLIENT"));
    const auto client = printClient(db, fy);
    const auto docs = chosenDocuments(ctx);
    const auto app = render::ensureGuiApplication();
    try {
        printClientDocuments(db, client, docs, ctx.flag("--merge"), printDir(ctx), ctx.out, ctx.err);
    } catch (const reports::ReportRefused& e) {
        throw CliError{e.what(), 1};
    }
    return 0;
}

int printAll(Context& ctx)
{
    auto db = ctx.openDatabase();
    const fs::path dir = printDir(ctx);
    const auto app = render::ensureGuiApplication();
    const auto clients = app::listClients(db, app::ClientFilter::visible());
    std::vector<std::string> failures;
    std::size_t k = 0;
    for (const auto& row : clients) {
        ++k;
        const std::string label = row.code + " " + row.name;
        ctx.err << "[" << k << "/" << clients.size() << "] " << label << '\n';
        std::string failure;
        try {
            const auto fy = farmYearOfClient(db, std::to_string(row.id));
            const auto client = printClient(db, fy);
            const fs::path sub = dir / reports::fitFileName(reports::replaceString(std::to_string(row.id) + " " + label), {});
            printClientDocuments(db, client, reports::selectAllDocuments(), false, sub, ctx.out, ctx.err);
        } catch (const CliError& e) {
            failure = e.message;
        } catch (const std::exception& e) {
            failure = e.what();
        }
        if (!failure.empty()) {
            ctx.err << label << ": " << failure << '\n';
            failures.push_back(label + ": " + failure);
        }
    }
    if (!failures.empty()) {
        ctx.err << "Nie wydrukowano dokumentów " << failures.size() << " z " << clients.size() << " klientów:\n";
        for (const auto& f : failures)
            ctx.err << "  " << f << '\n';
        return 1;
    }
    return 0;
}

const Registration reg_report("report",
                              "report NAZWA KLIENT [--pdf PLIK] [--yes]   zapisuje raport NAZWA w PDF",
                              report, {kYesFlag}, "report ObrotStada 1 --pdf obrot-stada.pdf");
const Registration reg_print("print",
                             "print KLIENT [--only title,herd,plan,register,pzs,storage,contracts] [--merge] "
                             "[--dir DIR]   zapisuje wybrane raporty w PDF",
                             print, {"--merge"}, "print 1 --only title,herd --dir wydruki");
const Registration reg_print_all("print-all", "print-all [--dir DIR]   zapisuje raporty wszystkich klientów w PDF",
                                 printAll, {}, "print-all --dir wydruki");

} // namespace

} // namespace zentrix::cli
