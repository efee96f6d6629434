#include "reports/ReportPreview.h"

#include "app/locations.h"

#include "common/Questions.h"
#include "common/Text.h"
#include "reports/print_set.h"
#include "reports/report_runner.h"

#include <QApplication>
#include <QDesktopServices>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QUrl>

namespace zentrix::gui {

namespace fs = std::filesystem;

Previews& Previews::instance()
{
    static Previews p = standard();
    return p;
}

Previews Previews::standard()
{
    return Previews{
        [](QWidget* parent, const std::vector<render::RenderedReport>& reports, const QString& fileName) {
            QPrinter printer(QPrinter::HighResolution);
            printer.setResolution(600); // as the PDF files: the templates' pixel sizes look the same
            printer.setDocName(fileName);
            printer.setPageSize(QPageSize(QPageSize::A4));
            QPrintPreviewDialog dialog(&printer, parent);
            dialog.setWindowTitle(reports.empty() ? fileName : reports.front().title);
            QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter* p) {
                try {
                    render::paint(reports, *p);
                } catch (const std::exception& e) {
                    Questions::warning(parent, qs(e.what()));
                }
            });
            dialog.resize(1000, 680); // within 1366×768 with the frame and the task bar
            dialog.exec();
        },
        [](const QString& urlOrPath) {
            const QUrl url = urlOrPath.contains(QLatin1Char(':')) && !urlOrPath.startsWith(QLatin1Char('/'))
                                 ? QUrl(urlOrPath)
                                 : QUrl::fromLocalFile(urlOrPath);
            // F1, the export folder and the addresses rely on the desktop's opener (xdg-open);
            // when nothing starts the user is told so instead of seeing nothing happen.
            if (!QDesktopServices::openUrl(url))
                Questions::warning(QApplication::activeWindow(), QString::fromUtf8(kNothingOpenedText).arg(urlOrPath));
        },
    };
}

fs::path reportsFolder()
{
    return app::currentLocations().reportsFolder;
}

fs::path exportFolder()
{
    return app::currentLocations().exportFolder;
}

QString nitrogenCalculatorCaption()
{
    return QStringLiteral("Plan nawożenia azotem ") + qs(kNitrogenCalculatorHost);
}

namespace {

QString fileNameFor(store::Database& db, app::FarmYear ids, const std::string& document)
{
    if (const auto client = reports::loadPrintClient(db, ids.clientId))
        return qs(reports::pdfFileName(*client, document));
    return qs(reports::replaceString(document) + ".pdf");
}

void show(QWidget* parent, store::Database& db, app::FarmYear ids, const reports::ReportData& data,
          const std::string& templateText, const std::string& document)
{
    const auto rendered = render::prepare(templateText, data, reports::readSharedStyle(reportsFolder()));
    Previews::instance().show(parent, {rendered}, fileNameFor(db, ids, document));
}

} // namespace

bool previewReport(QWidget* parent, store::Database& db, app::FarmYear ids, const QString& name)
{
    try {
        const auto opened = reports::openReport(db, reportsFolder(), ss(name), ids);
        if (opened.status != reports::OpenedReport::Status::Ready) {
            Questions::warning(parent, qs(opened.message));
            return false;
        }
        show(parent, db, ids, opened.data, opened.templateText, reports::documentNameOfPair(ss(name)));
        return true;
    } catch (const std::exception& e) {
        Questions::warning(parent, qs(e.what()));
        return false;
    }
}

bool previewRegister(QWidget* parent, store::Database& db, app::FarmYear client, app::FarmYear parcelIds)
{
    try {
        if (reports::registerHasFaults(db, client) &&
            !Questions::yes(parent, qs(reports::registerFaultQuestion(reports::registerFaults(db, client)))))
            return false;
    } catch (const std::exception& e) {
        Questions::warning(parent, qs(e.what()));
        return false;
    }
    return previewReport(parent, db, parcelIds, QStringLiteral("Rejestr"));
}

bool previewContract(QWidget* parent, store::Database& db, app::FarmYear ids, qint64 contractId, bool kindTest)
{
    try {
        const fs::path folder = reportsFolder();
        const std::string sql = reports::readQuery(folder, "Umowa");
        if (kindTest && reports::failsStatementKindTest(sql)) {
            Questions::warning(parent, qs(std::string(reports::kRequestError)));
            return false;
        }
        const auto data = reports::runQuery(db, sql, ids).filtered("id", contractId);
        if (data.empty()) {
            Questions::warning(parent, qs(std::string(reports::kReportEmpty)));
            return false;
        }
        std::string number;
        if (const auto* v = data.cell(0, "nom_contract"))
            number = reports::replaceString(v->plain());
        show(parent, db, ids, data, reports::readTemplate(folder, "Umowa"),
             std::string(reports::kContractDocumentPrefix) + number);
        return true;
    } catch (const std::exception& e) {
        Questions::warning(parent, qs(e.what()));
        return false;
    }
}

} // namespace zentrix::gui
