#pragma once

// "Katalogi → Zapisz współczynniki do pliku…" and "Wczytaj współczynniki z pliku…": the coefficient
// set written to or read from a file. Reading shows what the file changes (old → new, how many)
// and asks; it stores all or nothing; afterwards it offers to recalculate the herd turnover and the
// fertilization register of every client's current year.

#include "store/database.h"

#include <QString>

class QWidget;

namespace zentrix::gui {

// Writes the set under `name` and `vintage`; a failure is shown. True when written.
bool exportCoefficientSet(store::Database& db, QWidget* parent, const QString& path, const QString& name,
                          const QString& vintage);
// Reads the file, shows its changes and asks; true when the set was stored. A refused file is
// shown with its line and changes nothing.
bool importCoefficientSet(store::Database& db, QWidget* parent, const QString& path);
// The recalculation of every client with a progress bar; the outcome is shown.
void recalculateAllClients(store::Database& db, QWidget* parent);

// The menu commands: the file dialog (and for saving the set's name and vintage), then the above.
void saveCoefficientSetCommand(store::Database& db, QWidget* parent);
// True when a set was stored.
bool loadCoefficientSetCommand(store::Database& db, QWidget* parent);

} // namespace zentrix::gui
