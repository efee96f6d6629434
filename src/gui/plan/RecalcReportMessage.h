#pragma once

#include "plan/recalculation.h"
#include "store/database.h"

class QWidget;

namespace zentrix::gui {

// Shows what a recalculation could not compute, the missing values named as the adviser finds
// them; when one of them is in "Katalog upraw" or "Katalog gleb i zasobności", the warning offers
// "Otwórz katalog", which opens that catalogue on the value's page and row. Nothing is shown for a
// complete report.
void showRecalcReport(QWidget* parent, store::Database& db, const plan::RecalcReport& report);

} // namespace zentrix::gui
