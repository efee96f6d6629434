#include "plan/RecalcReportMessage.h"

#include "catalogues/CatalogueDialogs.h"
#include "common/Questions.h"
#include "common/Text.h"
#include "common/WarningOffer.h"

#include <QString>

namespace zentrix::gui {

void showRecalcReport(QWidget* parent, store::Database& db, const plan::RecalcReport& report)
{
    if (report.complete())
        return;
    const QString text = qs(plan::recalcReportText(report));
    const auto* place = plan::firstCataloguePlace(report);
    if (!place) {
        Questions::warning(parent, text);
        return;
    }
    if (!WarningOffer::show(parent, text, QStringLiteral("Otwórz katalog")))
        return;
    const bool crops = catalogues::referenceTableByName(place->table) == catalogues::ReferenceTable::Culture;
    auto dialog = crops ? ReferenceCatalogueDialog::crops(db, nullptr, {}, parent)
                        : ReferenceCatalogueDialog::soils(db, nullptr, {}, parent);
    dialog->showReference(qs(place->table), place->rowId);
    dialog->exec();
}

} // namespace zentrix::gui
