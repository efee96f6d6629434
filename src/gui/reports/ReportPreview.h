#pragma once

// Running one printed document from a window command: the report runner's checks with their
// messages, then the preview (QPrintPreviewDialog, which also prints to a printer). The commands of
// every tab call these functions with the pair's name and the ids of their current row.

#include "app/context.h"
#include "render/report_renderer.h"
#include "store/database.h"

#include <QString>

#include <filesystem>
#include <functional>
#include <vector>

class QWidget;

namespace zentrix::gui {

// What the window says when the desktop starts no program to open a folder or an address (%1).
inline constexpr const char* kNothingOpenedText =
    "Nie udało się otworzyć \"%1\": nie uruchomiono żadnego programu do otwierania plików i adresów "
    "(potrzebny jest pakiet xdg-utils i przeglądarka internetowa).";

// How documents are shown and folders opened. The window uses the print preview and the desktop;
// the tests replace both to record what would be shown.
struct Previews {
    // Shows the documents in one preview; `fileName` is the document's PDF file name.
    std::function<void(QWidget* parent, const std::vector<render::RenderedReport>& reports, const QString& fileName)>
        show;
    // Opens a folder or an address with the desktop (QDesktopServices).
    std::function<void(const QString& urlOrPath)> open;

    static Previews& instance();
    // The window's own: the print preview and the desktop.
    static Previews standard();
};

// The reports folder (the working folder's, else the shipped one), and the export folder for PDF
// files (below the working folder; for the user's own database below the documents folder).
std::filesystem::path reportsFolder();
std::filesystem::path exportFolder();

// The host name of the government web calculator in the caption of the plan_int entry.
inline constexpr const char* kNitrogenCalculatorHost = "kalkulator-azotowy.gov.pl";
QString nitrogenCalculatorCaption();

// open_report: the statement-kind test and the read-only guard ("Błąd żądania"), the query for the
// ids ("Raport jest pusty" when it gives no row), then the preview. Ids of a view without a
// current row are 0. True when the preview was shown. A missing file or an SQL error is shown
// with its own text.
bool previewReport(QWidget* parent, store::Database& db, app::FarmYear ids, const QString& name);

// The register report: the register check for the client's farm-year (asks "Wydruk zawiera błąd.
// Nadal wydrukować?" when a parcel is faulty; No ends here), then previewReport("Rejestr") for the
// ids of the current parcel row.
bool previewRegister(QWidget* parent, store::Database& db, app::FarmYear client, app::FarmYear parcelIds);

// The contract print: the pair Umowa for the farm-year restricted to the rows of one contract
// ("Raport jest pusty" when none). The statement-kind test applies from the contract tab
// (kindTest), not from the contract window; the read-only guard always.
bool previewContract(QWidget* parent, store::Database& db, app::FarmYear ids, qint64 contractId, bool kindTest);

} // namespace zentrix::gui
