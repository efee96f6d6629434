#pragma once

#include "store/database.h"

#include <QList>

class QAction;
class QTabWidget;
class QWidget;

namespace zentrix::gui {

class ContractsPage;
class FarmScope;
class NaturalFertilizerPage;
class StoragePage;
class HerdTab;

// The workspace tabs after "Informacje o gospodarstwie", in their order, each built by its
// subsystem, and the signals that keep one tab's view of the farm-year in step with another's.
struct Workspace {
    struct Pages {
        QTabWidget* fertilizers = nullptr; // "Nawozy w gospodarstwie" and its sub-tabs
        QWidget* registerPage = nullptr;   // "Rejestr nawożenia"
        QList<QAction*> commands;          // the tabs' commands, by caption or hint
        StoragePage* storage = nullptr;    // "Składowanie nawozów naturalnych"
        HerdTab* herd = nullptr;           // "Obrót stada"
        NaturalFertilizerPage* natural = nullptr;  // " Nawozy naturalne "
        ContractsPage* contracts = nullptr;        // "Umowy zbycia nawozów naturalnych"
    };

    static Pages build(store::Database& db, FarmScope& scope, QTabWidget* tabs);

    // Gives the keyboard focus to the main grid of a tab.
    static void focusMainGrid(QWidget* page);
};

} // namespace zentrix::gui
